// Any payload of any code decodes or is refused; what decodes encodes back
// to the same bytes where the layout keeps every byte.
#include "wishlink/award_cache.h"
#include "wishlink/link_records.h"

#include <cstdlib>

// Byte 0 chooses a code from 0 to 21, covering codes 1 to 20 and one value past each end. The
// remaining bytes are the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t code = data[0] % 22;
    const std::span<const std::uint8_t> payload(data + 1, size - 1);
    using namespace wishlink;
    switch (PayloadOf(code)) {
    case Payload::Args:
        // Args must re-encode to exactly the payload's bytes.
        if (auto a = DecodeArgs(payload); a && EncodeArgs(*a) != Bytes(payload.begin(), payload.end())) std::abort();
        break;
    case Payload::TaskFinished:
        // For the record layouts, re-encoding need only give the same size.
        if (auto t = DecodeTaskFinished(payload); t && EncodeTaskFinished(*t).size() != payload.size()) std::abort();
        break;
    case Payload::Money:
        if (auto m = DecodeMoney(payload); m && EncodeMoney(*m).size() != payload.size()) std::abort();
        break;
    case Payload::Items:
        if (auto i = DecodeItems(payload); i && EncodeItems(*i).size() != payload.size()) std::abort();
        break;
    case Payload::Login:
        if (auto text = DecodeText(payload)) {
            WishLogin login;
            if (ParseLoginText(*text, login)) (void)FormatLoginText(login);
            const std::u16string name = AwardCacheName(*text);
            if (name.empty() || name.find_first_of(u"/\\:") != std::u16string::npos || name[0] == u'.') std::abort();
        }
        break;
    }
    return 0;
}
