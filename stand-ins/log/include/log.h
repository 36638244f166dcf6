// The logging library: a log stamps each line and hands it to the devices
// bound to it whose level mask holds the line's level. Levels are single
// bits: 1, 2, 4, 8, 16. Texts are narrow and files keep them as given, so a
// program gives all the lines of a log in one encoding: the table frame, the
// lobby and the wish program (with the client library) the ANSI code page.
// The console takes UTF-8 (the server library's lines).
// Every function may be called from any thread; a null handle does nothing.
#pragma once

#ifdef LOG_BUILD_DLL
#define LOG_API extern "C" __declspec(dllexport)
#else
#define LOG_API extern "C" __declspec(dllimport)
#endif

// A place lines go to. The creator owns one reference and gives it back with
// Release(); a log keeps its own reference to each device bound to it, so the
// two may be released in either order.
struct log_device {
    virtual void Release() = 0;

protected:
    ~log_device() = default;
};

typedef struct log_object* log_handle;

// log_write flags: LOG_STAMP puts the local time and the level in front of the text.
enum { LOG_STAMP = 1 };

LOG_API log_handle log_create();
// A file (path in the ANSI code page), opened for appending and shared for
// reading; null when it cannot be opened.
LOG_API log_device* log_create_dev_file(const char* path, unsigned level_mask);
// One file per day: every "%t" in the pattern (ANSI code page) becomes the
// line's date, YYYY-MM-DD; the next day's lines go to the next day's file.
// A file that would grow past max_file_bytes (0: no limit) is continued in
// the same name with ".1", ".2", ... after the date. flags: pass 0.
LOG_API log_device* log_create_dev_daily_file(const char* pattern, unsigned level_mask,
                                              unsigned max_file_bytes, unsigned flags);
// The process's standard output (a console gets the text as UTF-16).
LOG_API log_device* log_create_dev_console(unsigned level_mask);
LOG_API bool log_bind_dev(log_handle log, log_device* device);
// Lines written while a log is not started are held (up to 4096) and written
// when it starts, or when it is released.
LOG_API bool log_start(log_handle log);
LOG_API void log_stop(log_handle log);
// One line; CR LF is added. flags: LOG_STAMP or 0.
LOG_API void log_write(log_handle log, const char* text, int level, int flags);
LOG_API void log_release(log_handle log);
