// The word the lobby passes as the wish program's only argument; the wish
// program runs only when its last argument is exactly this word.
#pragma once

// 18 ASCII characters, compared case-sensitively.
#define WISH_LAUNCH_MARKER L"QnGrantLaunch7Xk2P"

static_assert(sizeof(WISH_LAUNCH_MARKER) / sizeof(wchar_t) == 18 + 1, "the marker is 18 characters");
