// PlayerInfo: the account record of one user, carried by the login reply
// and the player-information reply, and kept by every program for its user.
#pragma once

#include "protocol/field_table.h"

#include <cstdint>
#include <string>

namespace protocol {

// Members in record order; the comment names the field that carries each.
// The meanings of the value and text members belong to the server; the
// programs carry them as they are.
struct PlayerInfo {
    std::int64_t userId = 0;        // 12
    std::u16string account;         // 13
    std::u16string guestPassword;   // 21 (if present): a guest login's password
    std::u16string nickname;        // 14
    std::int32_t value1 = 0;        // 16
    std::int32_t headImage = 1;     // 17: head picture number
    std::int32_t value2 = 0;        // 18
    std::int32_t value3 = 0;        // 15
    std::int32_t value4 = 0;        // 20
    std::int64_t value5 = 0;        // 19
    std::u16string text2;           // 43
    std::int32_t flags = 0;         // 46: kRealNameFlag set once registered by real name
    std::int32_t value6 = 0;        // kept locally, never on the wire
    std::int32_t birthDate = 0;     // 26: YYYYMMDD, 0 when not given
    std::int32_t value7 = 0;        // 22 (login reply only, if present)
    std::int32_t value8 = 1;        // 23 (login reply only, if present)

    static constexpr std::int32_t kRealNameFlag = 4;

    // Takes a received record as the own one: every member carried by the
    // messages except fields 22 and 23; the local member stays too.
    void TakeReceived(const PlayerInfo& received) {
        const std::int32_t keep6 = value6, keep7 = value7, keep8 = value8;
        *this = received;
        value6 = keep6;
        value7 = keep7;
        value8 = keep8;
    }

    // Fields 12 to 21 in table order (both replies carry them).
    static auto HeadFields() {
        using P = PlayerInfo;
        return fields(field(12, &P::userId), field(13, &P::account), field(14, &P::nickname),
                      field(15, &P::value3), field(16, &P::value1), field(17, &P::headImage),
                      field(18, &P::value2), field(19, &P::value5), field(20, &P::value4),
                      field(21, &P::guestPassword).if_present());
    }
    // Fields 22 and 23, which only the login reply carries.
    static auto LoginFields() {
        using P = PlayerInfo;
        return fields(field(22, &P::value7).if_present_checked(), field(23, &P::value8).if_present_checked());
    }
    // Fields 26, 43 and 46.
    static auto TailFields() {
        using P = PlayerInfo;
        return fields(field(26, &P::birthDate), field(43, &P::text2), field(46, &P::flags));
    }
};

}  // namespace protocol
