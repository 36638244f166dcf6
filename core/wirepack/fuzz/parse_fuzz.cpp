// Any byte string whose length word matches its size parses or is refused.
#include "wirepack/qwirepack.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // At least the four bytes of the length word are needed, and inputs are capped at 1 MiB.
    if (size < 4 || size > (1u << 20)) return 0;
    std::vector<std::uint8_t> packet(data, data + size);
    // The length word is rewritten to count exactly the bytes after it, so Parse sees the
    // agreement that FrameLengthAgrees requires.
    const std::uint32_t length = std::uint32_t(size - 4);
    packet[0] = std::uint8_t(length >> 24);
    packet[1] = std::uint8_t(length >> 16);
    packet[2] = std::uint8_t(length >> 8);
    packet[3] = std::uint8_t(length);
    if (size < 16) packet.resize(16);  // the length word then refuses it
    auto* m = new wirepack::QWirepack;
    // Every one of the 256 ids is queried; strlen and the unit walk show that each text getter
    // returns a terminator inside readable memory.
    if (m->Parse(packet.data())) {
        for (int id = 0; id < 256; ++id) {
            const auto f = std::uint8_t(id);
            (void)m->GetInt32(f);
            (void)m->GetInt64(f);
            (void)std::strlen(m->GetText(f));
            const char16_t* w = m->GetWText(f);
            while (*w) ++w;
        }
        m->Serialize();
        (void)m->ToText();
    }
    m->Release();
    return 0;
}
