// What the login window keeps and reads: the server lines of svrlist.cfg,
// the saved accounts of userlist.ini, the text a login page sends, and the
// texts of the login results.
#pragma once

#include "lobby/profile.h"
#include "protocol/player_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lobby {

// ---- server lines ---------------------------------------------------------

constexpr int kDefaultLobbyPort = 17034;
constexpr std::size_t kServerLineChars = 255;

struct ServerEntry {
    std::string first;   // line 1 (narrow, as the client library takes it)
    std::string second;  // line 2; may be empty
    int port = kDefaultLobbyPort;
    bool operator==(const ServerEntry&) const = default;
};

// One line "first[,second][:port]"; none for blank and ";" lines.
std::optional<ServerEntry> ParseServerLine(std::string_view line);
// Every line of a narrow svrlist.cfg text (each cut to 255 characters).
std::vector<ServerEntry> ParseServerList(std::string_view text);

// ---- saved accounts (LobbyDate\userlist.ini, section [UserList]) -----------

struct SavedAccount {
    std::u16string account;
    std::u16string cipher;  // the password through EncryptToHex; empty when not remembered
};

// The login window's account values.
struct AccountBook {
    std::u16string typedAccount;
    std::u16string typedPassword;
    bool remember = false;
    std::vector<SavedAccount> saved;
};

// Longest Count that is read: rows past it are ignored.
constexpr std::int32_t kMaxSavedAccounts = 100;

// Count of userlist.ini (rows past kMaxSavedAccounts are not read).
std::int32_t SavedAccountCount(const ProfileReader& userList);
// Fills the book from userlist.ini: LastUser when the typed account is
// empty, then every non-empty User%d with its Pwd%d; the typed account's
// remembered password is deciphered into the typed password when
// `withPassword` is set.
void LoadAccounts(const ProfileReader& userList, AccountBook& book, bool withPassword = true);
// Writes LastUser, User%d and Pwd%d in list order and Count, and removes the
// User%d and Pwd%d keys of rows that are gone.
void SaveAccounts(const ProfileReader& before, ProfileWriter& userList, const AccountBook& book);
// After a successful own-account login: remember the typed account (with
// its cipher text when the remember flag is set).
void RememberAccount(AccountBook& book);
// The row becomes the typed account, its password deciphered when remembered.
void SelectAccount(AccountBook& book, std::size_t row);
// Removes the row; when it was the typed account the first remaining row is
// taken instead. False for a row out of range.
bool DeleteAccount(AccountBook& book, std::size_t row);

// The plain password of a cipher text (ANSI code page to UTF-16).
std::u16string DecipherPassword(std::u16string_view cipher);
// The cipher text of a password; empty when it cannot be enciphered.
std::u16string EncipherPassword(std::u16string_view password);
// Whether the login cipher carries the password (EncipherPassword gives
// empty text for one it cannot).
bool CipherCarries(std::u16string_view password);

// Takes a received user record as the signed-in user's (PlayerInfo's own
// rule), without the guest password of field 21: the lobby keeps that only
// as cipher text, never in the record.
void TakeUserRecord(protocol::PlayerInfo& kept, const protocol::PlayerInfo& received);

// ---- web login text: login账号<account>密码<password>平台<platform>源<type> --

struct WebLogin {
    std::u16string account;
    std::u16string password;
    std::int32_t platform = 0;
    std::int32_t accountType = 0;
};
std::optional<WebLogin> ParseWebLoginText(std::u16string_view text);

// ---- login results ------------------------------------------------------------

constexpr std::int32_t kLoginOk = 0;
constexpr std::int32_t kLoginVersionTooOld = 11;
// The string-table id of a refused login's text (140 "系统出错" for codes
// the table does not know).
int LoginResultStringId(std::int32_t code);

}  // namespace lobby
