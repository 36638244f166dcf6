// The stream reader over any bytes: each get reads inside the buffer or refuses.
#include "wirepack/wirepack.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    wirepack::IBuffer4Read* in = wirepack::NewReadBuffer();
    in->Attach(bytes.data(), std::uint32_t(bytes.size()));
    // Each step tries the getters in turn and continues after any success; the loop ends when all
    // of them refuse, or after 10000 steps.
    for (int steps = 0; steps < 10000; ++steps) {
        std::int32_t i;
        std::int64_t l;
        const char* s;
        char16_t* w;
        const void* b;
        std::uint32_t n;
        // The first success skips the rest, so only one value is consumed per step.
        if (in->GetInt32(&i) == 0 || in->GetInt64(&l) == 0) continue;
        if (in->GetText(&s) == 0) { (void)std::strlen(s); continue; }
        if (in->GetWText(&w) == 0) { while (*w) ++w; continue; }
        if (in->GetBinary(&b, &n) == 0) continue;
        // No getter could read, so the input is exhausted or malformed at the cursor.
        break;
    }
    in->Release();
    return 0;
}
