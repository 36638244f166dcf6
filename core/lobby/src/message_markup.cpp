/*
 * Splits a chat message into plain-text and link parts. It recognises two forms:
 * "[sign:text|url]", and "url:address|", where the address also serves as the shown text.
 * SplitMessage repeatedly finds one form, emits its prefix and link, and continues on the suffix
 * until no form remains.
 */
#include "lobby/message_markup.h"

namespace lobby {
namespace {

constexpr std::u16string_view kSign = u"[sign:";
constexpr std::u16string_view kUrl = u"url:";
constexpr auto npos = std::u16string_view::npos;

// One form found in a text: what comes before it, the link, what follows.
struct Form {
    std::u16string_view prefix, linkText, url, suffix;
};

bool FindSign(std::u16string_view text, Form& form) {
    const std::size_t start = text.find(kSign);
    if (start == npos) return false;
    // Both the bar and the closing bracket must be found after the tag, or the form is not
    // recognised.
    const std::size_t bar = text.find(u'|', start + kSign.size());
    if (bar == npos) return false;
    const std::size_t close = text.find(u']', bar + 1);
    if (close == npos) return false;
    form.prefix = text.substr(0, start);
    form.linkText = text.substr(start + kSign.size(), bar - start - kSign.size());
    form.url = text.substr(bar + 1, close - bar - 1);
    form.suffix = text.substr(close + 1);
    // A link without text would not show: it shows its address.
    if (form.linkText.empty()) form.linkText = form.url;
    return true;
}

// The url form has no closing bracket: it ends at the first '|', so "see url:abc|now" gives prefix
// "see ", link "abc" and suffix "now".
bool FindUrl(std::u16string_view text, Form& form) {
    const std::size_t start = text.find(kUrl);
    if (start == npos) return false;
    const std::size_t bar = text.find(u'|', start + kUrl.size());
    if (bar == npos) return false;
    const std::u16string_view inner = text.substr(start + kUrl.size(), bar - start - kUrl.size());
    // An empty address means the form is not recognised.
    if (inner.empty()) return false;
    form.prefix = text.substr(0, start);
    form.linkText = inner;
    form.url = inner;
    form.suffix = text.substr(bar + 1);
    return true;
}

}  // namespace

// Only the first part emitted carries the caller's lineBreak flag. For example, "a[sign:b|c]d"
// gives plain "a" with the flag, link "b" to "c", then plain "d" without it.
std::vector<MessagePart> SplitMessage(std::u16string_view text, bool lineBreak) {
    std::vector<MessagePart> parts;
    if (text.size() > kMaxMessageChars) text = text.substr(0, kMaxMessageChars);
    while (!text.empty()) {
        Form form;
        // A sign form that is not closed leaves the text plain.
        const bool sign = text.find(kSign) != npos;
        // When "[sign:" appears anywhere, only the sign form is tried, even if a "url:" comes
        // earlier.
        if (!(sign ? FindSign(text, form) : FindUrl(text, form))) {
            parts.push_back({std::u16string(text), {}, false, lineBreak});
            break;
        }
        if (!form.prefix.empty()) {
            parts.push_back({std::u16string(form.prefix), {}, false, lineBreak});
            lineBreak = false;
        }
        // "[sign:|]" has nothing to show.
        if (!form.linkText.empty()) {
            parts.push_back({std::u16string(form.linkText), std::u16string(form.url), true, lineBreak});
            lineBreak = false;
        }
        text = form.suffix;
    }
    return parts;
}

}  // namespace lobby
