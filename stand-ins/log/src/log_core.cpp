/*
 * Formats log lines and carries them to their destinations. A log_object stamps each line with its
 * clock while holding its mutex. It then either hands the line at once to every bound device whose
 * mask holds the level, or keeps it in a bounded list until start or destruction. Each device runs
 * put() behind device::write's own mutex. file_device appends to one handle. daily_file_device
 * picks a file from the line's date and a part number. console_device writes UTF-16 to a console,
 * or raw bytes when the output is redirected.
 */
#include "log_core.h"

#include "text/ansi.h"

#include <cstdio>

namespace logging {

namespace {

std::string date_text(const SYSTEMTIME& t) {
    char buf[16];
    // Sixteen bytes hold the ten characters of YYYY-MM-DD, such as 2024-03-01, and the terminator.
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    return buf;
}

bool same_day(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

HANDLE open_for_append(const std::u16string& path) {
    // OPEN_ALWAYS creates a missing file but not a missing folder. FILE_APPEND_DATA puts each
    // write at the current end, and the share flags let readers and other writers open the file
    // meanwhile.
    return CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void write_all(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    // One WriteFile call per line, so each line goes out as a single write.
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

SYSTEMTIME local_clock() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

std::string format_line(const SYSTEMTIME& at, int level, const char* text, int flags) {
    std::string out;
    if (flags & LOG_STAMP) {
        char head[64];
        // With the stamp, time 2024-05-01 09:08:07.006, level 2 and text hello give "2024-05-01
        // 09:08:07.006 [2] hello" followed by CR LF.
        std::snprintf(head, sizeof head, "%s %02u:%02u:%02u.%03u [%d] ", date_text(at).c_str(), at.wHour,
                      at.wMinute, at.wSecond, at.wMilliseconds, level);
        out = head;
    }
    out += text;
    out += "\r\n";
    return out;
}

file_device* file_device::open(const std::u16string& path, unsigned mask) {
    // An empty path gives null without touching the file system.
    if (path.empty()) return nullptr;
    HANDLE h = open_for_append(path);
    return h == INVALID_HANDLE_VALUE ? nullptr : new file_device(h, mask);
}

file_device::~file_device() { CloseHandle(m_file); }

void file_device::put(const std::string& line, const SYSTEMTIME&) { write_all(m_file, line); }

daily_file_device::daily_file_device(std::u16string pattern, unsigned mask, std::uint32_t max_bytes)
    : device(mask), m_pattern(std::move(pattern)), m_max_bytes(max_bytes) {}

daily_file_device::~daily_file_device() { close(); }

std::u16string daily_file_device::file_name(const SYSTEMTIME& day, unsigned part) const {
    std::string stamp = date_text(day);
    // Part 2 of 2024-03-01 gives the stamp 2024-03-01.2; part 0 adds no suffix.
    if (part > 0) stamp += "." + std::to_string(part);
    // Widening each char is enough here because the stamp holds only digits, dashes and dots.
    const std::u16string wide_stamp(stamp.begin(), stamp.end());
    std::u16string name;
    bool placed = false;
    for (std::size_t i = 0; i < m_pattern.size(); ++i) {
        // Every %t is replaced, so a%t_b%t gets the stamp twice; a % not followed by t is copied
        // as it is.
        if (m_pattern[i] == u'%' && i + 1 < m_pattern.size() && m_pattern[i + 1] == u't') {
            name += wide_stamp;
            placed = true;
            ++i;
        } else {
            name += m_pattern[i];
        }
    }
    if (!placed) {
        // No "%t": the date goes in front of the extension.
        const std::size_t dot = name.find_last_of(u'.');
        const std::size_t slash = name.find_last_of(u"\\/");
        // The dot counts as an extension only when it comes after the last separator. So
        // log\server.log becomes log\server_2024-12-31.log, while log.d\server gets the stamp at
        // its end.
        const std::size_t at = (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
                                   ? dot
                                   : name.size();
        name.insert(at, u"_" + wide_stamp);
    }
    return name;
}

void daily_file_device::close() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    // Resetting the size here means a failed reopen leaves no stale count behind.
    m_size = 0;
}

bool daily_file_device::open_part(const SYSTEMTIME& day, unsigned part) {
    close();
    m_file = open_for_append(file_name(day, part));
    if (m_file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // A file kept from an earlier run counts toward the limit with its existing size; if that size
    // cannot be read, the file is taken as empty.
    m_size = GetFileSizeEx(m_file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    m_day = day;
    m_part = part;
    return true;
}

void daily_file_device::put(const std::string& line, const SYSTEMTIME& at) {
    // A new day starts at its first part; a missing folder is tried again on the next line.
    if (m_file == INVALID_HANDLE_VALUE || !same_day(m_day, at)) {
        // When the open fails, m_file stays invalid and the line is lost, so the next line tries
        // part 0 again.
        if (!open_part(at, 0)) return;
    }
    // Full: continue in the next part, skipping parts already full from an earlier run.
    while (m_max_bytes != 0 && m_size > 0 && m_size + line.size() > m_max_bytes) {
        if (!open_part(at, m_part + 1)) return;
    }
    write_all(m_file, line);
    m_size += line.size();
}

void console_device::put(const std::string& line, const SYSTEMTIME&) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle; output redirected to a file or pipe gets
    // the UTF-8 bytes unchanged.
    if (GetConsoleMode(out, &mode)) {
        const std::u16string wide = text::from_utf8(line);
        DWORD written = 0;
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        write_all(out, line);
    }
}

}  // namespace logging

log_object::~log_object() {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Lines still held are written before the devices go, even if start was never called.
    flush_held();
    // Each drop balances the add_ref in bind; a device whose creator has already released it is
    // deleted here.
    for (auto* d : m_devices) d->drop();
}

void log_object::bind(logging::device* d) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Binding the same device twice is ignored, so it holds one reference and gets each line once.
    for (auto* bound : m_devices)
        if (bound == d) return;
    d->add_ref();
    m_devices.push_back(d);
}

void log_object::start() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_started = true;
    // stop never flushes; lines written after stop wait in m_held for the next start or for
    // destruction.
    flush_held();
}

void log_object::stop() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_started = false;
}

void log_object::write(const char* text, int level, int flags) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Stamped under the lock, so the lines of all threads go out in time order.
    const SYSTEMTIME at = m_clock();
    line l{at, level, logging::format_line(at, level, text, flags)};
    if (m_started) {
        emit(l);
    } else if (m_held.size() < max_held) {
        m_held.push_back(std::move(l));
    } else {
        ++m_dropped;
    }
}

void log_object::emit(const line& l) {
    // Each device takes its own mutex inside write while the log mutex is already held, so the two
    // are always taken log first, then device.
    for (auto* d : m_devices)
        if (d->wants(l.level)) d->write(l.text, l.at);
}

void log_object::flush_held() {
    for (const auto& l : m_held) emit(l);
    m_held.clear();
    if (m_dropped != 0) {
        const SYSTEMTIME now = m_clock();
        const std::string note = "[log] " + std::to_string(m_dropped) + " lines dropped while the log was not started";
        // The note goes out at level 16 with a stamp, so only devices whose mask holds 16 get it.
        // For example, 4101 writes before start leave 4096 held lines and a note saying 5 lines
        // were dropped.
        emit(line{now, 16, logging::format_line(now, 16, note.c_str(), LOG_STAMP)});
        m_dropped = 0;
    }
}
