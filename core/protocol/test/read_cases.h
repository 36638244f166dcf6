// Whole messages that a class's reader takes or refuses.
#pragma once

#include "wire.h"

#include "protocol/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>

namespace wiretest {

struct ReadCase {
    const char* what;
    std::unique_ptr<protocol::CMD_base> (*make)();  // protocol::MakeMessage<C>
    Bytes packet;
    bool taken;
};

inline void CheckReads(std::span<const ReadCase> cases) {
    for (const ReadCase& c : cases) {
        auto m = c.make();
        EXPECT_EQ(Read(*m, c.packet), c.taken) << c.what;
    }
}

// Reads a packet that must be taken.
template <class C>
C Taken(const Bytes& packet) {
    C m;
    EXPECT_TRUE(Read(m, packet));
    return m;
}

}  // namespace wiretest
