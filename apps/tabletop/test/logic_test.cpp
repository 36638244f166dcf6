/*
 * Tests the frame's window-free logic: the lobby's launch switch parsed into LaunchArgs, the
 * password cipher read back, the three configuration readers and the settings writer, seat
 * arithmetic, the receive serial, the panel's digit tables, sound switching, table rank and chat
 * flood control. Most tests run a table of cases through one call each and print the case on
 * failure. ConfigFiles gives the file tests a scratch folder under the temporary folder, wiped
 * before every case so only that case's file exists.
 */
#include "config.h"
#include "crypto/login_cipher.h"
#include "launch_args.h"
#include "table_logic.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>

namespace tabletop {
namespace {

// The ip value is a 32-bit word whose low byte is the first octet: 16777343 is 0x0100007F, read as
// 127.0.0.1. No gamename key is given, so the default "bullrush" stays.
TEST(LaunchSwitch, TheLobbysLineAndItsVariants) {
    LaunchArgs a;
    ParseLaunchSwitch(L"uid:10001/pwd:0a556373e4333dd4/ip:16777343/port:5001/nettype:1/matchid:-7/matchtype:1/"
                      L"signup:1/feetype:2/feecnt:300",
                      a);
    EXPECT_EQ(a.myID, 10001);
    EXPECT_EQ(a.password, L"0a556373e4333dd4");
    EXPECT_EQ(a.serverAddress, "127.0.0.1");
    EXPECT_EQ(a.port, 5001);
    EXPECT_EQ(a.netType, 1);
    EXPECT_EQ(a.matchId, -7);  // sign-extended
    EXPECT_EQ(a.matchType, 1);
    EXPECT_EQ(a.signUp, 1);
    EXPECT_EQ(a.feeType, 2);
    EXPECT_EQ(a.feeCount, 300);  // the last value runs to the end
    EXPECT_EQ(a.gameName, L"bullrush");
}

TEST(LaunchSwitch, TableOfSingleKeys) {
    struct Case {
        const wchar_t* token;
        std::int64_t uid;
        std::int32_t port;
        const wchar_t* game;
        // 8589934592 is 2^33, so that row shows the id keeps all 64 bits rather than being cut to
        // 32.
        std::int64_t lookOnId;
    } cases[] = {
        {L"", 0, 0, L"bullrush", 0},                               // nothing: defaults
        {L"gamename:poker", 0, 0, L"poker", 0},                    // a name without a following "/"
        {L"gamename:..\\..\\x", 0, 0, L"bullrush", 0},             // a path: the default stays
        {L"gamename:a/b", 0, 0, L"a", 0},                          // the value ends at "/"
        {L"gamename:", 0, 0, L"bullrush", 0},                      // empty: the default stays
        {L"uid:  -12x/port:abc", -12, 0, L"bullrush", 0},          // blanks, sign, stop at a non-digit
        {L"uid:99999999999999999999999", INT64_MAX, 0, L"bullrush", 0},  // clamped
        {L"port:99999999999", 0, INT32_MAX, L"bullrush", 0},
        {L"lookonid:8589934592/blookon:1", 0, 0, L"bullrush", 8589934592},
        {L"gamename:ship/port:1/port:2", 0, 1, L"ship", 0},        // the first occurrence wins
    };
    // Each row parses into a fresh LaunchArgs, so fields the token lacks show their defaults: 0
    // for numbers and "bullrush" for the name.
    for (const auto& c : cases) {
        LaunchArgs a;
        ParseLaunchSwitch(c.token, a);
        // The wide token is narrowed one unit per char for the trace, which holds for these ASCII
        // tokens.
        SCOPED_TRACE(testing::Message() << std::string(c.token, c.token + wcslen(c.token)).c_str());
        EXPECT_EQ(a.myID, c.uid);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.gameName, c.game);
        EXPECT_EQ(a.lookOnId, c.lookOnId);
    }
}

// A key is found as the first "ip:" anywhere in the line, so the "ip:" inside "zip:5" wins; its
// value runs to the next "/", and the word 5 has only its low byte set, giving 5.0.0.0.
TEST(LaunchSwitch, KeyInsideAnotherValueIsTaken) {
    LaunchArgs a;
    ParseLaunchSwitch(L"pwd:zip:5/ip:16777343", a);  // "ip:" first found inside pwd's value
    EXPECT_EQ(a.serverAddress, "5.0.0.0");
}

// A second call sets only the keys its token holds; port keeps the 3 from the first call.
TEST(LaunchSwitch, LaterTokensOverwrite) {
    LaunchArgs a;
    ParseLaunchSwitch(L"uid:1/port:3", a);
    ParseLaunchSwitch(L"uid:2", a);
    EXPECT_EQ(a.myID, 2);
    EXPECT_EQ(a.port, 3);
}

// The lobby's cipher text of a password reads back as that password. Also
// run under a code page other than 936 (tabletop_logic_test.western), where
// the Chinese passwords cannot be enciphered at all.
TEST(PasswordCipher, TheLobbysCipherTextReadsBack) {
    for (const std::u16string password : {u"secret", u"Zürich", u"密码", u"牌王Ab1"}) {
        const auto hex = crypto::EncryptToHex(password);
        // An empty result means the password cannot be enciphered under the current code page; the
        // test accepts that only off 936 and never for "Zürich".
        if (!hex) {
            EXPECT_NE(::GetACP(), 936u);
            EXPECT_NE(password, u"Zürich");  // both code pages tested here hold it
            continue;
        }
        // The hex digits are ASCII, so widening each char16_t to wchar_t keeps the text.
        EXPECT_EQ(DecipherPassword(std::wstring(hex->begin(), hex->end())), password) << ::GetACP();
    }
    EXPECT_EQ(DecipherPassword(L""), u"");
}

// A folder of its own under the temporary folder, emptied before and after.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        dir_ = std::wstring(temp) + L"tabletop_config_test";
        // Wiping first lets a folder left by an aborted run start empty.
        Wipe();
        ::CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void TearDown() override { Wipe(); }
    // Only these three files are deleted; RemoveDirectoryW fails on a folder that is not empty, so
    // any other file keeps the folder.
    void Wipe() {
        for (const wchar_t* f : {L"PlatForm.ini", L"bullrush.cfg", L"setting.ini"}) ::DeleteFileW(Path(f).c_str());
        ::RemoveDirectoryW(dir_.c_str());
    }
    std::wstring Path(const wchar_t* name) const { return dir_ + L"\\" + name; }
    // Binary mode keeps "\n" as written; the temporary stream closes, and so flushes, at the end
    // of the statement.
    void Write(const wchar_t* name, const std::string& text) const { std::ofstream(Path(name).c_str(), std::ios::binary) << text; }

    std::wstring dir_;
};

// Each file as the frame reads it: the value a key ends as.
TEST_F(ConfigFiles, WhatTheReadersMakeOfTheFiles) {
    const auto platform = [&] { return ReadPlatformIni(Path(L"PlatForm.ini")); };
    // With platIdx 1 a [bullrush1] section overrides [bullrush] key by key; with 0 the [bullrush0]
    // section is not read, as the cases below show.
    const auto game = [&](int platIdx) { return ReadGameConfig(Path(L"bullrush.cfg"), L"bullrush", platIdx); };
    const auto user = [&] { return ReadUserSettingsIn(dir_); };
    // Narrows each wide char to one byte; the values compared here are ASCII.
    const auto text = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    struct Case {
        const wchar_t* file;
        std::string contents;
        std::function<std::string()> read;
        // Compared as text: out-of-range values read as defaults (PlatIdx -3 as 1, LastStartX -5
        // as 0), blank URLs as about:blank, and blanks around a URL are trimmed.
        std::string expected;
    } cases[] = {
        {L"PlatForm.ini", "", [&] { return std::to_string(platform().platIdx); }, "1"},
        {L"PlatForm.ini", "[platform]\nPlatIdx=-3\n", [&] { return std::to_string(platform().platIdx); }, "1"},
        {L"PlatForm.ini", "[platform]\nPlatCnt=3\nSrcToPlat0=3,Corvalo\nSrcToPlat1=plain\nSrcToPlat2=7,a,b\n",
         [&] {
             std::string all;
             // An entry splits at its first comma into a key and a text, so "7,a,b" gives 7 =
             // "a,b", and "plain" has no number and lands at 0; the map lists keys in order.
             for (const auto& [key, value] : platform().srcToPlat) all += std::to_string(key) + "=" + text(value) + ";";
             return all;
         },
         "0=plain;3=Corvalo;7=a,b;"},
        {L"PlatForm.ini", "[platform]\nPlatCnt=5000\nSrcToPlat999=5,far\nSrcToPlat1000=6,beyond\n",
         [&] {  // a huge count reads the first thousand entries, as the lobby does
             // Only SrcToPlat0 to SrcToPlat999 are read, so index 999 gives 5=far and index 1000
             // is skipped; absent entries come back empty at key 0.
             std::string all;
             for (const auto& [key, value] : platform().srcToPlat) all += std::to_string(key) + "=" + text(value) + ";";
             return all;
         },
         "0=;5=far;"},
        {L"bullrush.cfg", "[bullrush]\nUrlGameRule=   \n", [&] { return text(game(1).urlGameRule); }, "about:blank"},
        {L"bullrush.cfg", "[bullrush]\nUrlJump=  http://a.example/j  \n", [&] { return text(game(1).urlJump); },
         "http://a.example/j"},
        {L"bullrush.cfg", "[bullrush]\nUrlJump=http://a/\n[bullrush1]\nUrlJump=http://b/\nUrlMyInfo=  \n",
         [&] { return text(game(1).urlJump) + " " + text(game(1).urlMyInfo); }, "http://b/ about:blank"},
        {L"bullrush.cfg", "[bullrush]\nUrlJump=http://a/\n[bullrush0]\nUrlJump=http://b/\n",
         [&] { return text(game(0).urlJump); }, "http://a/"},
        {L"bullrush.cfg", "[bullrush]\nLastStartX=-5\nLastStartY=12\n",
         [&] { return std::to_string(game(1).lastStartX) + "," + std::to_string(game(1).lastStartY); }, "0,12"},
        {L"setting.ini", "[Setting]\nEnableSound=0\nPlayMusic=1\nGameSnd=1\n",
         [&] {
             // EnableSound=0 turns music and game sound off as well, though the file sets both to
             // 1.
             const UserSettings s = user();
             return std::to_string(s.enableSound) + std::to_string(s.playMusic) + std::to_string(s.gameSnd);
         },
         "000"},
        {L"setting.ini", "[Setting]\nEnableSound=0\nPlayMusic=1\nGameSnd=1\nCtrlMode=7\n",
         [&] {  // written back as read
             // The default 9 would show a key the writer left out; CtrlMode 7 passes through
             // unchanged.
             WriteUserSettingsIn(dir_, user());
             const std::wstring f = Path(L"setting.ini");
             return std::to_string(::GetPrivateProfileIntW(L"Setting", L"PlayMusic", 9, f.c_str())) +
                    std::to_string(::GetPrivateProfileIntW(L"Setting", L"GameSnd", 9, f.c_str())) +
                    std::to_string(::GetPrivateProfileIntW(L"Setting", L"CtrlMode", 9, f.c_str()));
         },
         "007"},
    };
    // Each case wipes and recreates the folder, so a reader never sees another case's file.
    for (const Case& c : cases) {
        Wipe();
        ::CreateDirectoryW(dir_.c_str(), nullptr);
        Write(c.file, c.contents);
        EXPECT_EQ(c.read(), c.expected) << text(c.file) << ": " << c.contents;
    }
}

// Without a user folder the settings are the defaults: nothing is read
// from, or written to, the root of the current drive.
TEST_F(ConfigFiles, NoUserFolderMeansDefaults) {
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    // Moving into the scratch folder makes "\setting.ini" resolve to the root of its drive, where
    // the file below is placed.
    ASSERT_TRUE(::SetCurrentDirectoryW(dir_.c_str()));
    wchar_t root[MAX_PATH] = {};
    ::GetFullPathNameW(L"\\setting.ini", MAX_PATH, root, nullptr);
    // These values differ from the defaults, so any read of this root file would show in s.
    std::ofstream(root, std::ios::binary) << "[Setting]\nEnableSound=0\nMaximized=1\n";
    const UserSettings s = ReadUserSettingsIn(L"");
    EXPECT_FALSE(WriteUserSettingsIn(L"", s));
    ::DeleteFileW(root);
    ::SetCurrentDirectoryW(before);
    EXPECT_EQ(s.enableSound, 1);
    EXPECT_EQ(s.playMusic, 1);
    EXPECT_EQ(s.maximized, 0);
}

// A seat 1 to 6 becomes a view slot counted from one's own seat: seat 1 seen from 4 is (1 - 4 + 6)
// % 6 = 3. An own seat of 0 or -1 counts as seat 1, and seats outside 1 to 6 give -1.
TEST(Seats, ViewPositionsAndRoundTheTable) {
    struct Case {
        int seat, mine, view;
    } cases[] = {{1, 1, 0}, {6, 1, 5}, {1, 4, 3}, {4, 4, 0}, {3, 0, 2}, {3, -1, 2}, {0, 4, -1}, {7, 4, -1}, {-3, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(ViewSeat(c.seat, c.mine), c.view) << c.seat << " from " << c.mine;
    EXPECT_EQ(SeatsFromOwn(4), (std::array<int, 6>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(SeatsFromOwn(0), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SeatsFromOwn(9), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));  // out of range: as without a seat
}

// The counter expects one more than its last value and always takes the server's serial; only a
// mismatch reports true. After 4 the next expected is 5, so 2 differs.
TEST(ReceiveSerial, FollowsTheServerAndLogsOnlyDifferences) {
    std::uint32_t counter = 0;
    struct Case {
        std::uint32_t serial;
        bool differs;
        std::uint32_t after;
    } cases[] = {{1, false, 1}, {3, true, 3}, {4, false, 4}, {2, true, 2}, {0, true, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(FollowReceiveSerial(counter, c.serial), c.differs) << c.serial;
        EXPECT_EQ(counter, c.after);
    }
}

TEST(PanelDigits, ClockRanksAndShift) {
    // 3725 s is 1 h 2 min 5 s, read as the digit pairs 01 02 05.
    EXPECT_EQ(ClockDigits(3725), (std::array<int, 6>{0, 1, 0, 2, 0, 5}));
    // 400000 s is 111 h 6 min 40 s; the hours show as 99.
    EXPECT_EQ(ClockDigits(400000), (std::array<int, 6>{9, 9, 0, 6, 4, 0}));  // hours clamped to 99
    EXPECT_EQ(RankItems(0), (std::array<int, 4>{110, 110, 110, 110}));
    EXPECT_EQ(RankItems(0, kNoTotalItem), (std::array<int, 4>{111, 111, 111, 111}));
    // Each of the four digits d shows as item 100 + d, so 37 reads as 0037. Zero shows 110 on
    // every digit, or 111 with kNoTotalItem.
    EXPECT_EQ(RankItems(37), (std::array<int, 4>{100, 100, 103, 107}));
    EXPECT_EQ(RankItems(123456), (std::array<int, 4>{109, 109, 109, 109}));  // clamped to 9999
    struct Case {
        std::int64_t value;
        int shift;
    } shifts[] = {{0, 30}, {999, 30}, {1000, 25}, {12345, 20}, {-12345, 30}, {1234567, 10}, {12345678, 0}};
    // Up to three digits the shift is 30, and it drops by 5 for each further digit (1000 → 25,
    // 12345678 → 0); negative values stay at 30.
    for (const auto& c : shifts) EXPECT_EQ(ValueShift(c.value), c.shift) << c.value;
}

TEST(Sound, ReadyEventTable) {
    struct Case {
        int enable, music, effects, type;
        bool open;
    } cases[] = {{0, 1, 1, 0, false}, {1, 1, 1, 0, true}, {1, 1, 0, 1, true}, {1, 0, 1, 2, true}, {1, 0, 0, 0, false}};
    for (const auto& c : cases) {
        const SoundEvent e = ReadySoundEvent(c.enable, c.music, c.effects);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.open, c.open);
    }
}

TEST(Sound, MenuSwitches) {
    SoundState s = InitialSound(1, 1, 0);
    // The state starts with music on and effects off, so turning music off leaves nothing on.
    SoundEvent e = ToggleSound(s, 161);  // music off while effects are off: all off
    EXPECT_TRUE(s.allOff);
    EXPECT_EQ(e.type, 1);
    EXPECT_FALSE(e.open);
    e = ToggleSound(s, 160);  // all sound from all off: both on
    EXPECT_FALSE(s.allOff);
    EXPECT_TRUE(s.music && s.effects);
    EXPECT_TRUE(e.open);
    EXPECT_TRUE(InitialSound(0, 1, 1).allOff);
}

TEST(TableRankOfGame, SharedPlacesTakeTheBetter) {
    const std::vector<std::int64_t> points{30, 50, 50, 10};
    // Tied points share the better place: both 50s rank first, so 30 is third.
    EXPECT_EQ(TableRank(points, true, 50), 1);
    EXPECT_EQ(TableRank(points, true, 30), 3);
    EXPECT_EQ(TableRank(points, true, 10), 4);
    EXPECT_EQ(TableRank(points, false, 10), 0);
}

TEST(Flood, RateAndRepeats) {
    using V = ChatFlood::Verdict;
    ChatFlood f;
    ChatFlood::Timers t;
    EXPECT_EQ(f.Enter("a", &t), V::Send);
    EXPECT_TRUE(t.startRate);
    // The timers are cleared so each Enter's requests show alone.
    t = {};
    EXPECT_EQ(f.Enter("b", &t), V::TooFast);  // a different line within 2 s

    ChatFlood g;
    const V expected[] = {V::Send, V::TooFast, V::TooFast, V::TooFast, V::Spam};
    for (int i = 0; i < 5; ++i) {
        t = {};
        EXPECT_EQ(g.Enter("same", &t), expected[i]) << i;
        // Four copies of one line are refused as too fast, and the fifth is flagged as spam.
        EXPECT_EQ(t.startRepeat, i == 1);  // the first repeat starts the window
    }
    g.RepeatTick();
    g.RateTick();
    EXPECT_EQ(g.Enter("same", &t), V::Send);  // the window ran out: repeats pass again
    EXPECT_EQ(g.Enter("", &t), V::Empty);
    // Spaces and the CR LF around a line are stripped.
    EXPECT_EQ(TrimBlank("  hi \r\n"), "hi");
}

}  // namespace
}  // namespace tabletop
