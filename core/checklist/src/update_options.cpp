/*
 * Parses the updater's command-line options and checks its two folders before anything is touched.
 * ParseUpdateOptions takes each argument that begins with "-" or "/". It matches the three value
 * options by prefix and the two flags exactly, and passes values through CleanOptionValue.
 * CheckFolders relies on IsRootFolder and FolderContains, which both ignore trailing separators.
 */
#include "checklist/update_options.h"

#include "checklist/checklist.h"

namespace checklist {
namespace {

std::u16string_view TrimSeparators(std::u16string_view s) {
    while (!s.empty() && (s.back() == u'\\' || s.back() == u'/')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::u16string CleanOptionValue(std::u16string_view value) {
    std::u16string v(value);
    // Example: the argument "C:\Game\" with its quotes loses both quotes, then its trailing
    // backslash, and leaves C:\Game. A lone quote stays as it is, and no value is lengthened.
    if (v.size() >= 2 && v.front() == u'"') {
        v.erase(0, 1);
        if (!v.empty() && v.back() == u'"') v.pop_back();
    }
    if (!v.empty() && v.back() == u'\\') v.pop_back();
    return v;
}

UpdateOptions ParseUpdateOptions(std::span<const std::u16string> args) {
    UpdateOptions o;
    for (const std::u16string& arg : args) {
        if (arg.empty() || (arg[0] != u'-' && arg[0] != u'/')) continue;
        const std::u16string_view rest = std::u16string_view(arg).substr(1);
        // Called only after a prefix test has matched, so rest has two units to skip; matching is
        // case-sensitive.
        const auto value = [&] { return CleanOptionValue(rest.substr(2)); };
        if (rest.starts_with(u"d:")) o.install = value();
        else if (rest.starts_with(u"s:")) o.staging = value();
        else if (rest.starts_with(u"l:")) o.launch = value();
        else if (rest == u"quiet") o.quiet = true;
        else if (rest == u"waitparentexit") o.wait = true;
    }
    return o;
}

bool IsRootFolder(std::u16string_view full) {
    const std::u16string_view s = TrimSeparators(full);
    if (s.empty()) return true;
    if (s.size() == 2 && s[1] == u':') return true;
    // "\\server\share" has two parts and is a root; "\\server\share\x" has three and is not.
    if (full.starts_with(u"\\\\") || full.starts_with(u"//")) {
        // \\server\share, \\?\C: : at most two parts after the leading pair.
        std::u16string_view rest = s.substr(2);
        int parts = 0;
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t end = rest.find_first_of(u"\\/", start);
            const std::u16string_view part = rest.substr(start, end == rest.npos ? rest.npos : end - start);
            if (!part.empty()) ++parts;
            if (end == rest.npos) break;
            start = end + 1;
        }
        return parts <= 2;
    }
    return false;
}

bool FolderContains(std::u16string_view outer, std::u16string_view inner) {
    const std::u16string_view o = TrimSeparators(outer);
    const std::u16string_view i = TrimSeparators(inner);
    if (i.size() < o.size()) return false;
    // SamePath also equates "/" and "\"; the boundary test below keeps "C:\Game" from containing
    // "C:\Games" while containing "C:\Game\x".
    if (!SamePath(i.substr(0, o.size()), o)) return false;
    return i.size() == o.size() || i[o.size()] == u'\\' || i[o.size()] == u'/';
}

FolderVerdict CheckFolders(std::u16string_view installFull, std::u16string_view stagingFull) {
    // Tested first, so a root staging folder reports staging_is_root even when it also holds the
    // installation.
    if (IsRootFolder(stagingFull)) return FolderVerdict::staging_is_root;
    if (FolderContains(stagingFull, installFull)) return FolderVerdict::staging_holds_install;
    return FolderVerdict::ok;
}

}  // namespace checklist
