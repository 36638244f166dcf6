// The log and its devices, with the clock they take the time from.
#pragma once

#include "log.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace logging {

// Local time now; tests put a clock of their own in its place.
using clock_fn = std::function<SYSTEMTIME()>;
SYSTEMTIME local_clock();

// "YYYY-MM-DD hh:mm:ss.mmm [level] text" (flag LOG_STAMP) or the text alone, then CR LF.
std::string format_line(const SYSTEMTIME& at, int level, const char* text, int flags);

class device : public log_device {
public:
    void Release() override { drop(); }
    void add_ref() { ++m_refs; }
    void drop() {
        if (--m_refs == 0) delete this;
    }
    bool wants(int level) const { return (m_mask & static_cast<unsigned>(level)) != 0; }
    // One formatted line, stamped at `at`.
    void write(const std::string& line, const SYSTEMTIME& at) {
        std::lock_guard<std::mutex> guard(m_mutex);
        put(line, at);
    }

protected:
    explicit device(unsigned mask) : m_mask(mask) {}
    virtual ~device() = default;
    virtual void put(const std::string& line, const SYSTEMTIME& at) = 0;

private:
    std::atomic<long> m_refs{1};
    unsigned m_mask;
    std::mutex m_mutex;
};

class file_device : public device {
public:
    // Null when the file cannot be opened.
    static file_device* open(const std::u16string& path, unsigned mask);

private:
    file_device(HANDLE file, unsigned mask) : device(mask), m_file(file) {}
    ~file_device() override;
    void put(const std::string& line, const SYSTEMTIME& at) override;
    HANDLE m_file;
};

class daily_file_device : public device {
public:
    daily_file_device(std::u16string pattern, unsigned mask, std::uint32_t max_bytes);
    // The file name for a day and a part (part 0: the day's first file).
    std::u16string file_name(const SYSTEMTIME& day, unsigned part) const;

private:
    ~daily_file_device() override;
    void put(const std::string& line, const SYSTEMTIME& at) override;
    void close();
    bool open_part(const SYSTEMTIME& day, unsigned part);

    std::u16string m_pattern;
    std::uint32_t m_max_bytes;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::uint64_t m_size = 0;
    SYSTEMTIME m_day{};
    unsigned m_part = 0;
};

class console_device : public device {
public:
    explicit console_device(unsigned mask) : device(mask) {}

private:
    void put(const std::string& line, const SYSTEMTIME& at) override;
};

}  // namespace logging

// A log: its devices, its held lines and its clock.
struct log_object {
public:
    explicit log_object(logging::clock_fn clock = logging::local_clock) : m_clock(std::move(clock)) {}
    ~log_object();
    log_object(const log_object&) = delete;
    log_object& operator=(const log_object&) = delete;

    void bind(logging::device* d);
    void start();
    void stop();
    void write(const char* text, int level, int flags);

    static constexpr std::size_t max_held = 4096;

private:
    struct line {
        SYSTEMTIME at;
        int level;
        std::string text;
    };
    void emit(const line& l);
    void flush_held();

    logging::clock_fn m_clock;
    std::mutex m_mutex;
    std::vector<logging::device*> m_devices;
    std::vector<line> m_held;
    std::size_t m_dropped = 0;
    bool m_started = false;
};
