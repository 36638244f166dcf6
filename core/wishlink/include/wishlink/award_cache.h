// Names of the award picture cache. A picture address's last path part is
// used as it is only when it is a plain file name; any other address is
// cached under the MD5 digest of the whole address, with the last part's
// extension when it has a plain one. So no address can name a file outside
// the cache folder, and the name looked up is the name saved.
#pragma once

#include <string>
#include <string_view>

namespace wishlink {

constexpr std::size_t kMaxPlainNameUnits = 64;

// True for 1 to 64 characters of A-Z a-z 0-9 . _ - that do not start with
// a dot.
bool IsPlainFileName(std::u16string_view name);

// The cache file name for a picture address (never empty, never a path).
std::u16string AwardCacheName(std::u16string_view address);

}  // namespace wishlink
