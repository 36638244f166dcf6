/*
 * Tests the login data helpers: server-list lines, remembered accounts, the signed-in user record,
 * web-login text and login result string ids. The account tests move an AccountBook through a
 * MemoryProfile. LoadAccounts fills the book, RememberAccount, SelectAccount and DeleteAccount
 * change it, and SaveAccounts writes it back against an earlier profile. Keys for rows that are
 * gone must then be absent from the output.
 */
#include "lobby/login_data.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

// The port may follow either address and is 17034 when absent. Spaces and a trailing \r around
// each part are dropped. A line starting with ';' or holding only blanks gives no entry.
TEST(ServerList, Lines) {
    struct Case {
        const char* line;
        bool entry;
        ServerEntry expected;
    } cases[] = {
        {"1.2.3.4,5.6.7.8:17040", true, {"1.2.3.4", "5.6.7.8", 17040}},
        {"1.2.3.4:17040,5.6.7.8", true, {"1.2.3.4", "5.6.7.8", 17040}},
        {"1.2.3.4,5.6.7.8", true, {"1.2.3.4", "5.6.7.8", 17034}},
        {"1.2.3.4", true, {"1.2.3.4", "", 17034}},
        {"  1.2.3.4 , 5.6.7.8 : 9100 \r", true, {"1.2.3.4", "5.6.7.8", 9100}},
        {";1.2.3.4", false, {}},
        {"   ", false, {}},
    };
    for (const auto& c : cases) {
        const auto e = ParseServerLine(c.line);
        ASSERT_EQ(e.has_value(), c.entry) << c.line;
        if (!e) continue;
        EXPECT_EQ(*e, c.expected) << c.line;
    }
    // Of the four lines, the comment line and the empty line are skipped, which leaves two
    // entries.
    EXPECT_EQ(ParseServerList("; comment\n127.0.0.1,127.0.0.2:9100\n\n10.0.0.1\n").size(), 2u);
}


TEST(Accounts, LoadSkipsEmptyRowsAndDeciphersTheTypedOne) {
    const std::u16string cipher = EncipherPassword(u"secret");
    ASSERT_FALSE(cipher.empty());
    // Count says 3, but User0 is empty, so only alice and bob load. bob is LastUser and has Pwd2,
    // so his cipher is deciphered into the typed password and remember is set.
    MemoryProfile ini(u"[UserList]\nLastUser=bob\nCount=3\nUser0=\nUser1=alice\nUser2=bob\nPwd2=" + cipher + u"\n");
    AccountBook book;
    LoadAccounts(ini, book);
    ASSERT_EQ(book.saved.size(), 2u);
    EXPECT_EQ(book.typedAccount, u"bob");
    EXPECT_EQ(book.typedPassword, u"secret");
    EXPECT_TRUE(book.remember);

    AccountBook quiet;
    LoadAccounts(ini, quiet, false);  // the remember flag without the plain text
    EXPECT_TRUE(quiet.typedPassword.empty());
    EXPECT_TRUE(quiet.remember);

    MemoryProfile out = ini;
    // The rows are rewritten packed from index 0: alice moves to User0 and bob to User1. The User2
    // and Pwd2 keys that ini held must be absent from out.
    SaveAccounts(ini, out, book);
    EXPECT_EQ(out.String(u"UserList", u"Count", u"", 255), u"2");
    EXPECT_EQ(out.String(u"UserList", u"User0", u"", 255), u"alice");
    EXPECT_EQ(out.String(u"UserList", u"User1", u"", 255), u"bob");
    EXPECT_FALSE(out.Has(u"UserList", u"User2"));  // the row that moved up leaves no copy
    EXPECT_FALSE(out.Has(u"UserList", u"Pwd2"));
}

TEST(Accounts, DeletingForgetsKeysAndCipher) {
    AccountBook book;
    book.typedAccount = u"bob";
    book.typedPassword = u"pw";
    book.remember = true;
    // bob is remembered with a password, so his row gets cipher text. carol is added with remember
    // off, so her row keeps an empty cipher.
    RememberAccount(book);
    book.typedAccount = u"carol";
    book.typedPassword = u"x";
    book.remember = false;
    RememberAccount(book);
    ASSERT_EQ(book.saved.size(), 2u);
    EXPECT_FALSE(book.saved[0].cipher.empty());
    EXPECT_TRUE(book.saved[1].cipher.empty());

    MemoryProfile ini;
    // The same profile is both the source and the target here.
    SaveAccounts(ini, ini, book);
    const MemoryProfile before = ini;
    book.typedAccount = u"bob";
    ASSERT_TRUE(DeleteAccount(book, 0));
    EXPECT_EQ(book.typedAccount, u"carol");  // the first remaining row is taken
    // Saving against the snapshot from before the delete leaves carol as User0 and drops User1 and
    // Pwd1. No text of bob is left anywhere in the profile.
    SaveAccounts(before, ini, book);
    EXPECT_EQ(ini.String(u"UserList", u"User0", u"", 255), u"carol");
    EXPECT_FALSE(ini.Has(u"UserList", u"User1"));
    EXPECT_FALSE(ini.Has(u"UserList", u"Pwd1"));
    EXPECT_EQ(ini.Text().find(u"bob"), std::u16string::npos);

    // Index 5 is past the one remaining row, so the call returns false. Deleting that last row
    // clears both typed fields.
    EXPECT_FALSE(DeleteAccount(book, 5));
    ASSERT_TRUE(DeleteAccount(book, 0));
    EXPECT_TRUE(book.typedAccount.empty());
    EXPECT_TRUE(book.typedPassword.empty());
}

TEST(Accounts, SelectTakesRowAndItsPassword) {
    AccountBook book;
    // Row a has no cipher and row b holds "pw" enciphered, so selecting each row shows whether a
    // password is restored.
    book.saved = {{u"a", u""}, {u"b", EncipherPassword(u"pw")}};
    SelectAccount(book, 1);
    EXPECT_EQ(book.typedAccount, u"b");
    EXPECT_EQ(book.typedPassword, u"pw");
    EXPECT_TRUE(book.remember);
    SelectAccount(book, 0);
    EXPECT_TRUE(book.typedPassword.empty());
    EXPECT_FALSE(book.remember);
    SelectAccount(book, 7);  // out of range: unchanged
    EXPECT_EQ(book.typedAccount, u"a");
}

// The signed-in user's record: every received member but the guest
// password, which the lobby keeps only as cipher text.
TEST(UserRecord, KeepsNoGuestPassword) {
    // kept's value7 is preset to 5, and the received 9 must not replace it.
    protocol::PlayerInfo kept;
    kept.value7 = 5;  // field 22 stays
    protocol::PlayerInfo received;
    received.userId = 20001;
    received.nickname = u"游客甲";
    received.guestPassword = u"guest8888";
    received.value7 = 9;
    TakeUserRecord(kept, received);
    EXPECT_EQ(kept.userId, 20001);
    EXPECT_EQ(kept.nickname, u"游客甲");
    EXPECT_EQ(kept.value7, 5);
    EXPECT_TRUE(kept.guestPassword.empty());
}

// The text must begin exactly with "login" and carry the 账号, 密码, 平台 and 源 labels in that order. A
// missing label, an extra prefix or missing trailing fields give no result.
TEST(WebLogin, Texts) {
    const auto w = ParseWebLoginText(u"login账号bob密码pw平台3源7");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->account, u"bob");
    EXPECT_EQ(w->password, u"pw");
    EXPECT_EQ(w->platform, 3);
    EXPECT_EQ(w->accountType, 7);
    EXPECT_FALSE(ParseWebLoginText(u"loginbob密码pw平台3源7"));
    EXPECT_FALSE(ParseWebLoginText(u"xlogin账号bob密码pw平台3源7"));
    EXPECT_FALSE(ParseWebLoginText(u"login账号bob密码pw"));
}

TEST(LoginResult, Texts) {
    // Each pair is a result code and the string id it must map to. Both 12 and -1 give 140.
    const std::pair<int, int> table[] = {{1, 132}, {2, 133}, {3, 134}, {4, 135}, {8, 139},
                                         {9, 156}, {10, 157}, {12, 140}, {-1, 140}};
    for (auto [code, id] : table) EXPECT_EQ(LoginResultStringId(code), id) << code;
}

}  // namespace
}  // namespace lobby
