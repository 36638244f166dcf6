// A packet for a registered class, then FromReader of every class
// registered under its id. The first input byte picks the class (so every
// class is reached at once); the rest is the body of field records.
#include "protocol/registry.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto all = protocol::AllMessages();
    if (size < 1 || size > (1u << 20) || all.empty()) return 0;
    const protocol::MessageEntry& pick = all[data[0] % all.size()];
    const std::uint32_t length = std::uint32_t(12 + size - 1);
    std::vector<std::uint8_t> packet = {
        std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length),
        0x63, 0x68, 0, 0,
        std::uint8_t(pick.kind >> 8), std::uint8_t(pick.kind), std::uint8_t(pick.id >> 8), std::uint8_t(pick.id),
        0, 0, 0, 0};
    packet.insert(packet.end(), data + 1, data + size);

    wirepack::MsgRef<wirepack::IMsgReader> msg(wirepack::NewMsgReader());
    if (!msg || !msg->Parse(packet.data())) return 0;
    protocol::ForEachMessageWithId(msg->GetId(), [&](const protocol::MessageEntry& e) {
        auto obj = e.make();
        if (!obj->FromReader(msg.get())) return;
        wirepack::MsgRef<wirepack::IMsgWriter> out(wirepack::NewMsgWriter());
        obj->ToWriter(out.get());
        out->Serialize();
        wirepack::MsgRef<wirepack::IMsgReader> again(wirepack::NewMsgReader());
        if (!again->Parse(out->GetBuffer())) __builtin_trap();  // what a class writes always parses
    });
    return 0;
}
