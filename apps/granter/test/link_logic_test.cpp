/*
 * Checks four small pieces of the link window's logic against fixed inputs: which window may send
 * each link code, how the record-exchange address is built, how a jump address is normalized, and
 * how hide-all remembers and restores windows.
 */
#include "link_logic.h"

#include "wishlink/link_records.h"

#include <gtest/gtest.h>

namespace {

// Each row gives the code, the sender, the dock parent, the known lobby (0 while unknown) and the
// window the message names. Code 3 passes only when the sender is both the parent and the named
// window. Code 6 passes only once the lobby is known and the lobby is the sender. Codes 8, 21 and
// 1 are refused.
TEST(LinkSender, CodeThreeOnlyFromTheDockParentAndLaterOnlyFromTheLobby) {
    constexpr std::uintptr_t lobby = 0x100, other = 0x200;
    struct Case {
        std::uint32_t code;
        std::uintptr_t sender, parent, known, named;
        bool allowed;
    };
    const Case cases[] = {
        {3, lobby, lobby, 0, lobby, true},
        {3, other, lobby, 0, other, false},      // not the window it was docked into
        {3, lobby, lobby, 0, other, false},      // names another window
        {6, lobby, lobby, lobby, 0, true},
        {6, other, lobby, lobby, 0, false},      // wrong sender
        {6, lobby, lobby, 0, 0, false},          // before the lobby is known
        {8, lobby, lobby, lobby, 0, false},      // the program's own direction
        {21, lobby, lobby, lobby, 0, false},
        {1, 0, 0, 0, 0, false},
    };
    // Streaming the code into the failure message tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(LinkSenderAllowed(c.code, c.sender, c.parent, c.known, c.named), c.allowed) << c.code;
}

TEST(ExchangeRecordAddress, ValuesArePercentEncoded) {
    // The gourl value is percent-encoded, including its reserved characters and the UTF-8 bytes of
    // its non-ASCII character.
    EXPECT_EQ(ExchangeRecordAddress(L"http://web/jump", 10001, 50000, L"0a1b", L"http://web/rec?a=1&b=二"),
              L"http://web/jump?userid=10001&token=50000&pwd=0a1b&flag=1&gourl="
              L"http%3A%2F%2Fweb%2Frec%3Fa%3D1%26b%3D%E4%BA%8C");
    EXPECT_EQ(ExchangeRecordAddress(L"about:blank", 1, 1, L"x", L"y"), L"");
    EXPECT_EQ(ExchangeRecordAddress(L"file:///c:/x", 1, 1, L"x", L"y"), L"");
}

TEST(UrlJump, BlankBecomesAboutBlank) {
    // Empty and whitespace-only input both become about:blank, and other input is trimmed.
    EXPECT_EQ(NormalizeUrlJump(L"   "), L"about:blank");
    EXPECT_EQ(NormalizeUrlJump(L""), L"about:blank");
    EXPECT_EQ(NormalizeUrlJump(L" http://a/ "), L"http://a/");
}

// Apply(0) hides what is visible and records indices 2 and 3. Apply(5) shows only those, so index
// 4 stays hidden. The record is then used up, so a repeated Apply(5) shows nothing, and after
// Apply(7) nothing is recorded.
TEST(HideAll, RemembersWhatItHidAndShowsExactlyThat) {
    bool visible[5] = {false, false, true, true, false};
    auto isVisible = [&](int i) { return visible[i]; };
    auto show = [&](int i, bool on) { visible[i] = on; };
    HideAllMemory memory;
    memory.Apply(0, isVisible, show);
    EXPECT_EQ(memory.Hidden(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(visible[2] || visible[3]);
    memory.Apply(5, isVisible, show);
    EXPECT_TRUE(visible[2] && visible[3]);
    EXPECT_FALSE(visible[4]);
    visible[2] = visible[3] = false;
    memory.Apply(5, isVisible, show);  // the second time shows nothing
    EXPECT_FALSE(visible[2] || visible[3]);
    memory.Apply(7, isVisible, show);
    EXPECT_TRUE(memory.Hidden().empty());
}

}  // namespace
