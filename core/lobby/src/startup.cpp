/*
 * Handles the lobby's startup chores. It parses the lobby switch, builds the parameter line for
 * the renewer with quoted directories, and recognises leftover file names, ending in ".del" plus
 * one character, whose original file may be removed.
 */
#include "lobby/startup.h"

namespace lobby {
namespace {

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    // Only ASCII letters are folded.
    const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Wraps the value in three double quotes on each side, so C:\x becomes """C:\x""".
std::u16string Quoted(std::u16string_view value) { return u"\"\"\"" + std::u16string(value) + u"\"\"\""; }

}  // namespace

LobbySwitch ParseLobbySwitch(std::u16string_view param) {
    if (EqualsNoCase(param, u"Restart")) return LobbySwitch::Restart;
    if (EqualsNoCase(param, u"RenewNow")) return LobbySwitch::RenewNow;
    return LobbySwitch::None;
}

std::u16string RenewerParameters(std::u16string_view programDir, std::u16string_view stagingDir,
                                 std::u16string_view lobbyPath) {
    std::u16string p = u"/d:" + Quoted(programDir) + u" /s:" + Quoted(stagingDir);
    // The lobby path and the wait-for-parent switch are added only together, and only when a lobby
    // path is given.
    if (!lobbyPath.empty()) p += u" /l:" + Quoted(lobbyPath) + u" /waitparentexit";
    return p;
}

bool IsLeftoverName(std::u16string_view name) {
    // The name must end in ".del" followed by exactly one character. "a.exe.del1" matches, while
    // "a.exe.del" does not.
    return name.size() >= 5 && name.substr(name.size() - 5, 4) == u".del";
}

std::u16string LeftoverOriginal(std::u16string_view name) {
    // Drops the last five characters, so "a.exe.del1" gives "a.exe".
    if (IsLeftoverName(name)) return std::u16string(name.substr(0, name.size() - 5));
    return {};
}

LeftoverStep StepForLeftover(std::u16string_view name, bool originalExists) {
    // A name that is not a leftover, or whose original part is empty, is kept. Otherwise the
    // leftover is removed only when its original exists.
    if (LeftoverOriginal(name).empty()) return LeftoverStep::keep;
    return originalExists ? LeftoverStep::remove : LeftoverStep::keep;
}

}  // namespace lobby
