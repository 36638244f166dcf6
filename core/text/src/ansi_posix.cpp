// Off Windows the narrow text of the system is UTF-8.
#include "text/ansi.h"

namespace text {

std::string to_ansi(std::u16string_view s) { return to_utf8(s); }
std::u16string from_ansi(std::string_view s) { return from_utf8(s); }

}  // namespace text
