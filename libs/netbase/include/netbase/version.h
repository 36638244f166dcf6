// File versions from version resources, and their dotted text.
#pragma once

#include <cstdint>
#include <string>

namespace netbase {

// The file version of the file at path (ANSI code page; null: the process's
// executable), major and minor in the high 32 bits, build and revision in
// the low; 0 when the file has no version resource.
std::uint64_t module_version(const char* path);
// The same for a wide path (null: the process's executable).
std::uint64_t module_version(const wchar_t* path);

// The top `parts` 16-bit parts of a version (1 to 4) in decimal, joined by ".".
std::string version_string(std::uint64_t version, int parts);

}  // namespace netbase
