/*
 * Fills win_exception descriptions with the system's message text, and formats the log line for
 * any my_exception.
 */
#include "netbase/exception.h"

#include "text/ansi.h"

#include <winsock2.h>
#include <windows.h>

namespace netbase {

std::string system_message(int code) {
    wchar_t* buffer = nullptr;
    // FormatMessageW allocates the buffer itself. It is freed with LocalFree whether or not text
    // came back. A code the system has no message for leaves text empty.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n != 0 && buffer != nullptr)
        text = text::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

win_exception::win_exception(std::string location, int code)
    : my_exception(std::move(location), system_message(code)), m_code(code) {}

std::string exception_text(const my_exception& e) {
    return "exception at: " + e.location() + "\r\n" + "description: " + e.description();
}

}  // namespace netbase
