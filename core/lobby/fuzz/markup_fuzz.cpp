// Message pane texts as the server sends them: the markup and its links.
#include "lobby/message_markup.h"
#include "lobby/web.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::size_t total = 0;
    for (const auto& part : lobby::SplitMessage(text, size % 2 != 0)) {
        total += part.text.size();
        if (part.link && part.text.empty()) std::abort();  // every link shows something
        lobby::IsWebAddress(part.url);
    }
    if (total > text.size()) std::abort();  // markup only ever takes characters away
    return 0;
}
