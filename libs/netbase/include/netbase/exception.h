// The networking libraries' failure type: where it failed and why.
#pragma once

#include <string>

namespace netbase {

class my_exception {
public:
    my_exception(std::string location, std::string description)
        : m_location(std::move(location)), m_description(std::move(description)) {}
    my_exception(const my_exception&) = default;
    virtual ~my_exception() = default;

    const std::string& location() const { return m_location; }
    const std::string& description() const { return m_description; }

private:
    std::string m_location;
    std::string m_description;
};

// A failed Windows or Winsock call; the description is the system's
// message text for the code (UTF-8, empty when the system has none).
class win_exception : public my_exception {
public:
    win_exception(std::string location, int code);
    win_exception(const win_exception&) = default;

    int code() const { return m_code; }

private:
    int m_code;
};

// The system's message text for a Windows or Winsock error code, in UTF-8;
// empty when the system has none.
std::string system_message(int code);

// The line the libraries log for an exception caught at their boundary:
// "exception at: " + location + "\r\n" + "description: " + description.
std::string exception_text(const my_exception& e);

}  // namespace netbase
