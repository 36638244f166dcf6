// Start-up rules of the lobby: its command-line switches, the updater's
// command line, the updater's leftover files, the crash dump's file name.
#pragma once

#include <string>
#include <string_view>

namespace lobby {

enum class LobbySwitch { None, Restart, RenewNow };
// A switch parameter (the text after "/" or "-"), compared without case.
LobbySwitch ParseLobbySwitch(std::u16string_view param);

// The updater's parameters: /d:, /s: (and /l:, /waitparentexit when
// `lobbyPath` is given), each value between three double quotes.
std::u16string RenewerParameters(std::u16string_view programDir, std::u16string_view stagingDir,
                                 std::u16string_view lobbyPath = {});

// A file the updater could not remove: its name ends in ".del" and one more
// character (compared exactly).
bool IsLeftoverName(std::u16string_view name);

// What the start-up clean-up does with a file the updater left.
enum class LeftoverStep { keep, remove, put_back };
// The file that a leftover ("<file>.delN") stands for; empty for any other
// name. (What the updater set aside its own record names: checklist/aside.h.)
std::u16string LeftoverOriginal(std::u16string_view name);
// A leftover is removed beside its file only (else it may be that file's
// only copy).
LeftoverStep StepForLeftover(std::u16string_view name, bool originalExists);

}  // namespace lobby
