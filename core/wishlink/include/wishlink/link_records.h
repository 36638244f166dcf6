// The WM_COPYDATA records between the lobby and the wish program: command
// codes, payload layouts (little-endian, UTF-16 texts), encoders and checked
// decoders. Decoders check sizes in 64-bit arithmetic before reading
// anything and read texts only inside their record; they refuse (none) any
// payload whose size is not exactly what its counts announce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wishlink {

enum WishCode : std::uint32_t {
    WISH_CD_FUND_MONEY = 1,        // L->W money lists
    WISH_CD_TASK_FINISHED = 2,     // L->W five int32
    WISH_CD_LOBBY_WINDOW = 3,      // L->W {lobby window, child window, 0, 0}
    WISH_CD_LOBBY_EXIT = 4,        // L->W
    WISH_CD_WISH_EXIT = 5,         // W->L
    WISH_CD_LOGIN = 6,             // L->W login text
    WISH_CD_HIDE = 7,              // L->W
    WISH_CD_WISH_ITEMS = 8,        // W->L wish list
    WISH_CD_WISH_PROGRESS = 9,     // W->L wish list
    WISH_CD_SHOW_AWARD = 10,       // L->W
    WISH_CD_LOBBY_ACTION = 11,     // W->L {n, 0, 0, 0}
    WISH_CD_EXCHANGE_RECORD = 12,  // L->W {link kind - 2000, token, 0, 0}
    WISH_CD_REDOCK = 13,           // L->W
    WISH_CD_TASK_DETAILS = 14,     // W->L
    WISH_CD_HIDE_ALL = 15,         // L->W {action, 0, 0, 0}
    WISH_CD_QUERY_AWARD = 16,      // L->W
    WISH_CD_AWARD_CENTER = 17,     // W->L
    WISH_CD_MOVE_WINDOW = 18,      // L->W {size type, 0, 0, 0}
    WISH_CD_GUEST_LOGOUT = 19,     // W->L
    WISH_CD_LOBBY_SYSCOMMAND = 20, // L->W {system command, 0, 0, 0}
};
constexpr std::uint32_t kFirstWishCode = 1;
constexpr std::uint32_t kLastWishCode = 20;

// What each code carries.
enum class Payload { Args, Money, TaskFinished, Login, Items };
Payload PayloadOf(std::uint32_t code);
// True for the codes the lobby sends to the wish program.
bool IsLobbyToWish(std::uint32_t code);

constexpr std::size_t kArgsBytes = 16;
constexpr std::size_t kTaskFinishedBytes = 20;
constexpr std::size_t kMoneyRecordBytes = 144;
constexpr std::size_t kItemRecordBytes = 656;
constexpr std::size_t kMoneyNameUnits = 64;    // at offset 16
constexpr std::size_t kItemNameUnits = 64;     // at offset 8
constexpr std::size_t kItemPictureUnits = 256; // at offset 136

// Four 32-bit words: every code without a record of its own.
struct WishCopyArgs {
    std::array<std::uint32_t, 4> words{};
};

// One money list entry (WishMoneyRecord).
struct WishMoney {
    std::int32_t currency = 0;
    std::int64_t amount = 0;
    std::u16string name;  // at most 63 units travel
};

struct WishMoneyLists {
    std::vector<WishMoney> first;   // platform currencies; 3 = coupons
    std::vector<WishMoney> second;  // fragments: currency = goal id
};

// One wish (WishItemRecord).
struct WishItem {
    std::uint32_t goalId = 0;
    std::uint32_t total = 0;
    std::u16string name;     // at most 63 units travel
    std::u16string picture;  // at most 255 units travel
    std::uint32_t state = 0;
    std::uint32_t done = 0;
};

// The five values of a finished task, in record order.
struct WishTaskFinished {
    std::int32_t taskId = 0;
    std::int32_t goalId = 0;
    std::int32_t finished = 0;
    std::int32_t progress = 0;
    std::int32_t finalValue = 0;
};

using Bytes = std::vector<std::uint8_t>;

Bytes EncodeArgs(const WishCopyArgs& args);
Bytes EncodeMoney(const WishMoneyLists& lists);
Bytes EncodeTaskFinished(const WishTaskFinished& t);
Bytes EncodeItems(const std::vector<WishItem>& items);
// The text with its terminating zero, as UTF-16LE bytes.
Bytes EncodeText(std::u16string_view text);

std::optional<WishCopyArgs> DecodeArgs(std::span<const std::uint8_t> data);
std::optional<WishMoneyLists> DecodeMoney(std::span<const std::uint8_t> data);
std::optional<WishTaskFinished> DecodeTaskFinished(std::span<const std::uint8_t> data);
std::optional<std::vector<WishItem>> DecodeItems(std::span<const std::uint8_t> data);
// A UTF-16 text that ends with its zero inside the payload; an even size.
std::optional<std::u16string> DecodeText(std::span<const std::uint8_t> data);

// The login text of WISH_CD_LOGIN.
struct WishLogin {
    std::int64_t userId = 0;
    std::u16string password;   // the cipher text as sent
    std::int64_t token = 0;
    std::u16string account;
    std::int32_t netType = 0;
    std::int32_t platform = 0;
    std::int32_t loginType = 0;
};

std::u16string FormatLoginText(const WishLogin& login);

// Reads the seven keys in order, letter case ignored. `found` counts the
// keys read; the values before a mismatch stay in `out`. True when all
// seven were found.
bool ParseLoginText(std::u16string_view text, WishLogin& out, int* found = nullptr);

// Handle words: a window handle travels in 32 bits (Windows keeps handle
// values within them); the reader sign-extends as HandleToLong does.
std::uint32_t HandleWord(std::uintptr_t handle);
std::uintptr_t WordHandle(std::uint32_t word);

}  // namespace wishlink
