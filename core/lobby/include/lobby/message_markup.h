// The message pane's small markup: a message text becomes plain parts and
// links. Two forms are known, looked for in this order:
//   "[sign:" LINK TEXT "|" URL "]"   a link showing its text
//   "url:" URL "|"                   a link showing the URL itself
// What follows a form is read again, so one message may hold several.
// There is no markup for colours: every part takes the caller's colour.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

struct MessagePart {
    std::u16string text;
    std::u16string url;      // a link's address; empty for plain text
    bool link = false;
    bool lineBreak = false;  // a line break is asked for before this part
    bool operator==(const MessagePart&) const = default;
};

// Longest message that is read; the rest is dropped.
constexpr std::size_t kMaxMessageChars = 8192;

// The parts of a message; `lineBreak` is the caller's request, given to the
// first part only. Total: any text gives parts (none for an empty text).
std::vector<MessagePart> SplitMessage(std::u16string_view text, bool lineBreak);

}  // namespace lobby
