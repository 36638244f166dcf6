// The lobby's INI files as the profile-string functions see them: a reader
// and a writer by section and key. The program binds them to the system's
// functions; tests and fuzz targets use MemoryProfile, which reads an INI
// text by the same rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

class ProfileReader {
public:
    virtual ~ProfileReader() = default;
    // The key's value, trimmed, at most maxChars characters; the default
    // when the file, section or key is missing.
    virtual std::u16string String(std::u16string_view section, std::u16string_view key,
                                  std::u16string_view fallback, std::size_t maxChars) const = 0;
    // The leading decimal number of the value (blanks and a sign allowed,
    // 0 when it has none); the default when the key is missing.
    virtual std::int32_t Int(std::u16string_view section, std::u16string_view key, std::int32_t fallback) const;
};

class ProfileWriter {
public:
    virtual ~ProfileWriter() = default;
    virtual void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) = 0;
    virtual void Remove(std::u16string_view section, std::u16string_view key) = 0;
};

// The number a profile integer reads from a text: leading blanks, a sign,
// then decimal digits; 0 without digits; saturates at the int32 limits.
std::int32_t LeadingInt(std::u16string_view text);

// Blanks (space, tab, CR, LF) removed at both ends.
std::u16string TrimBlanks(std::u16string_view text);

// An INI file in memory. Section and key names compare without regard to
// case, as the system's functions do; a value keeps what follows the first
// "=", trimmed, with one pair of enclosing double quotes removed. Lines
// longer than kMaxLine characters and texts larger than kMaxText are cut.
class MemoryProfile : public ProfileReader, public ProfileWriter {
public:
    static constexpr std::size_t kMaxLine = 4096;
    static constexpr std::size_t kMaxText = 1u << 20;

    MemoryProfile() = default;
    explicit MemoryProfile(std::u16string_view text) { Load(text); }
    void Load(std::u16string_view text);
    // The file as the system would write it.
    std::u16string Text() const;

    std::u16string String(std::u16string_view section, std::u16string_view key, std::u16string_view fallback,
                          std::size_t maxChars) const override;
    void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) override;
    void Remove(std::u16string_view section, std::u16string_view key) override;
    bool Has(std::u16string_view section, std::u16string_view key) const;

private:
    struct Entry {
        std::u16string key;
        std::u16string value;
    };
    struct Section {
        std::u16string name;
        std::vector<Entry> entries;
    };
    const Entry* Find(std::u16string_view section, std::u16string_view key) const;
    std::vector<Section> sections_;
};

}  // namespace lobby
