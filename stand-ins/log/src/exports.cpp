/*
 * Wraps the C interface of log.h around log_object and the logging devices. Each entry point
 * checks its pointers, converts ANSI paths to UTF-16, and turns any exception into a null or false
 * result or a line not written.
 */
#include "log_core.h"

#include "text/ansi.h"

#include <new>

// Nothing here lets an exception out: a failure is a null result or a line not written.

log_handle log_create() { return new (std::nothrow) log_object(); }

log_device* log_create_dev_file(const char* path, unsigned level_mask) {
    if (path == nullptr) return nullptr;
    try {
        // Both from_ansi and the open can throw; the catch turns that into the documented null.
        return logging::file_device::open(text::from_ansi(path), level_mask);
    } catch (...) {
        return nullptr;
    }
}

log_device* log_create_dev_daily_file(const char* pattern, unsigned level_mask, unsigned max_file_bytes,
                                      unsigned) {
    if (pattern == nullptr || *pattern == '\0') return nullptr;
    try {
        // The flags argument is never read, and max_file_bytes becomes the device's per-part
        // limit.
        return new logging::daily_file_device(text::from_ansi(pattern), level_mask, max_file_bytes);
    } catch (...) {
        return nullptr;
    }
}

log_device* log_create_dev_console(unsigned level_mask) {
    return new (std::nothrow) logging::console_device(level_mask);
}

bool log_bind_dev(log_handle log, log_device* device) {
    if (log == nullptr || device == nullptr) return false;
    try {
        // The cast relies on every log_device this library hands out being a logging::device; bind
        // adds the log's own reference.
        log->bind(static_cast<logging::device*>(device));
        return true;
    } catch (...) {
        return false;
    }
}

bool log_start(log_handle log) {
    if (log == nullptr) return false;
    try {
        log->start();
        return true;
    } catch (...) {
        return false;
    }
}

void log_stop(log_handle log) {
    if (log != nullptr) log->stop();
}

void log_write(log_handle log, const char* text, int level, int flags) {
    if (log == nullptr) return;
    try {
        log->write(text, level, flags);
    } catch (...) {
    }
}

void log_release(log_handle log) {
    try {
        // Deleting a null handle does nothing. The destructor writes any held lines before it
        // drops the devices.
        delete log;
    } catch (...) {
    }
}
