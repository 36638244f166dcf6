/*
 * Feeds arbitrary bytes to FromText as a text form, then serializes and renders back whatever
 * fields it built.
 */
#include "wirepack/qwirepack.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto* m = new wirepack::QWirepack;
    (void)m->FromText(text.data());
    m->Serialize();
    (void)m->ToText();
    m->Release();
    return 0;
}
