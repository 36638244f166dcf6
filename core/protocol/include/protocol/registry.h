// The registry of every message class: id and kind to a factory. The fuzz
// target and tests reach every class through it; each group of classes
// lists itself in src/registry.cpp.
#pragma once

#include "protocol/cmd_base.h"

#include <cstdint>
#include <memory>
#include <span>

namespace protocol {

struct MessageEntry {
    std::uint16_t kind;
    std::uint16_t id;
    const char* name;                      // the class name
    std::unique_ptr<CMD_base> (*make)();   // a default-constructed object
};

template <class C>
std::unique_ptr<CMD_base> MakeMessage() {
    return std::make_unique<C>();
}

// One entry per class; an id may appear more than once (copies of a class
// with different tables, classes of different kinds).
#define PROTOCOL_ENTRY(C) ::protocol::MessageEntry{C::kKind, C::kId, #C, &::protocol::MakeMessage<C>}

// Every registered class, in group order.
std::span<const MessageEntry> AllMessages();

// Calls fn(entry) for every class registered under `id`.
template <class Fn>
void ForEachMessageWithId(std::uint16_t id, Fn&& fn) {
    for (const MessageEntry& e : AllMessages()) {
        if (e.id == id) fn(e);
    }
}

}  // namespace protocol
