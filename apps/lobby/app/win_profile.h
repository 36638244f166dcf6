// An INI file through the system's profile-string functions.
#pragma once

#include "lobby/profile.h"

#include <string>

class WinProfile : public lobby::ProfileReader, public lobby::ProfileWriter {
public:
    explicit WinProfile(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& path() const { return path_; }

    std::u16string String(std::u16string_view section, std::u16string_view key, std::u16string_view fallback,
                          std::size_t maxChars) const override;
    void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) override;
    void Remove(std::u16string_view section, std::u16string_view key) override;

private:
    std::wstring path_;
};

// Conversions at the boundary between the portable core and Windows.
inline std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
