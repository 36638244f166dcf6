// Pages the page control shows, and the addresses it navigates to.
#include "lobby/web.h"
#include "text/ansi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const lobby::PageText page = lobby::ParsePage(bytes);
    for (const auto& link : page.links) {
        const std::u16string url = lobby::ResolveLink(u"http://127.0.0.1/a/b.html", link.href);
        lobby::ClassifyNavigation(url);
        lobby::IsWebAddress(url);
    }
    return 0;
}
