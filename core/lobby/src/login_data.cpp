/*
 * Parses server-list text into entries, wraps the login cipher, and keeps an AccountBook of saved
 * accounts in step with the UserList section of a profile. LoadAccounts fills the book from a
 * ProfileReader. RememberAccount, SelectAccount and DeleteAccount edit the book in memory, and
 * SaveAccounts writes it back, removing key rows the book no longer has. Passwords are kept in the
 * book and profile only as cipher text, and are deciphered when a row becomes the typed account.
 * The file also reads the web login string into a WebLogin and maps login result codes to string
 * ids.
 */
#include "lobby/login_data.h"

#include "crypto/login_cipher.h"
#include "lobby/config.h"

#include <algorithm>
#include <cstdlib>

namespace lobby {
namespace {

std::string_view TrimNarrow(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Widens each byte to char16_t so LeadingInt's rules apply: leading blanks are skipped, a sign is
// allowed, the result is clamped to the int32 range, and text with no digits gives 0.
int LeadingNarrowInt(std::string_view s) {
    std::u16string wide(s.begin(), s.end());
    return LeadingInt(wide);
}

constexpr std::u16string_view kSection = u"UserList";

// Keys are numbered by row index, so row 0 is stored as User0 and Pwd0, and row 1 as User1 and
// Pwd1.
std::u16string UserKey(std::size_t i) { return u"User" + IntToText(static_cast<std::int32_t>(i)); }
std::u16string PwdKey(std::size_t i) { return u"Pwd" + IntToText(static_cast<std::int32_t>(i)); }

}  // namespace

// Splits one line of the form "first, second : port" and returns nullopt for blank lines and lines
// starting with ';'. For example, "a, b : 8000" gives first "a", second "b" and port 8000, and
// "a:8000,b" gives first "a", second "b" and port 8000.
std::optional<ServerEntry> ParseServerLine(std::string_view line) {
    // The line is cut to kServerLineChars before trimming, so blanks inside the kept part still
    // count toward the limit.
    if (line.size() > kServerLineChars) line = line.substr(0, kServerLineChars);
    line = TrimNarrow(line);
    if (line.empty() || line.front() == ';') return std::nullopt;
    ServerEntry e;
    const std::size_t colon = line.find(':');
    const std::size_t comma = line.find(',');
    // The port is read from whatever follows the colon, up to the first non-digit.
    if (colon != std::string_view::npos) e.port = LeadingNarrowInt(line.substr(colon + 1));
    // When a comma comes before any colon, the second name runs from the comma up to the colon, or
    // to the end of the line.
    if (comma != std::string_view::npos && (colon == std::string_view::npos || comma < colon)) {
        e.first = TrimNarrow(line.substr(0, comma));
        const std::size_t end = colon == std::string_view::npos ? line.size() : colon;
        e.second = TrimNarrow(line.substr(comma + 1, end - comma - 1));
    } else if (colon != std::string_view::npos) {
        // When the colon comes first, any comma after it starts the second name, and everything
        // after that comma is kept.
        e.first = TrimNarrow(line.substr(0, colon));
        if (comma != std::string_view::npos) e.second = TrimNarrow(line.substr(comma + 1));
    } else {
        // With no separator, the whole trimmed line is the first name, and port and second keep
        // their defaults.
        e.first = line;
    }
    return e;
}

std::vector<ServerEntry> ParseServerList(std::string_view text) {
    std::vector<ServerEntry> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line with no newline is taken whole. A '\r' before a newline is removed later by
        // TrimNarrow.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (auto e = ParseServerLine(line)) out.push_back(std::move(*e));
    }
    return out;
}

// A cipher that fails to decrypt yields an empty password rather than an error.
std::u16string DecipherPassword(std::u16string_view cipher) {
    return crypto::DecryptTextFromHex(cipher).value_or(std::u16string());
}

// Encryption failure gives an empty cipher, which the account code treats the same as "no password
// remembered".
std::u16string EncipherPassword(std::u16string_view password) {
    const auto cipher = crypto::EncryptToHex(password);
    return cipher ? *cipher : std::u16string();
}

bool CipherCarries(std::u16string_view password) { return crypto::EncryptToHex(password).has_value(); }

void TakeUserRecord(protocol::PlayerInfo& kept, const protocol::PlayerInfo& received) {
    kept.TakeReceived(received);
    // The password characters are overwritten before the string is emptied, so they are not left
    // behind in its buffer.
    std::fill(kept.guestPassword.begin(), kept.guestPassword.end(), u'\0');
    kept.guestPassword.clear();
}

std::int32_t SavedAccountCount(const ProfileReader& userList) {
    // A missing Count reads as 0 through Int's fallback, and values outside 0..kMaxSavedAccounts
    // are clamped.
    return std::clamp(userList.Int(kSection, u"Count", 0), 0, kMaxSavedAccounts);
}

void LoadAccounts(const ProfileReader& userList, AccountBook& book, bool withPassword) {
    // An account the user has already typed takes priority over the stored LastUser.
    if (book.typedAccount.empty()) book.typedAccount = userList.String(kSection, u"LastUser", u"", kProfileText);
    book.typedPassword.clear();
    book.remember = false;
    book.saved.clear();
    const std::int32_t count = SavedAccountCount(userList);
    for (std::int32_t i = 0; i < count; ++i) {
        SavedAccount a;
        a.account = userList.String(kSection, UserKey(i), u"", kProfileText);
        // Empty rows are skipped, so book.saved is compacted and SaveAccounts renumbers the keys
        // from 0.
        if (a.account.empty()) continue;
        a.cipher = userList.String(kSection, PwdKey(i), u"", kProfileText);
        // Only a row matching the typed account with a non-empty cipher turns remember on. The
        // password is deciphered only when withPassword is set.
        if (a.account == book.typedAccount && !a.cipher.empty()) {
            if (withPassword) book.typedPassword = DecipherPassword(a.cipher);
            book.remember = true;
        }
        book.saved.push_back(std::move(a));
    }
}

void SaveAccounts(const ProfileReader& before, ProfileWriter& userList, const AccountBook& book) {
    // The old Count is read from the profile as it was before writing, to know which
    // higher-numbered keys to delete.
    const std::int32_t oldCount = SavedAccountCount(before);
    userList.Write(kSection, u"LastUser", book.typedAccount);
    for (std::size_t i = 0; i < book.saved.size(); ++i) {
        userList.Write(kSection, UserKey(i), book.saved[i].account);
        userList.Write(kSection, PwdKey(i), book.saved[i].cipher);
    }
    // Rows that are gone take their keys (and their cipher texts) with them.
    for (std::size_t i = book.saved.size(); i < static_cast<std::size_t>(oldCount); ++i) {
        // For example, with Count 5 before and 3 rows now, this removes User3/Pwd3 and User4/Pwd4.
        userList.Remove(kSection, UserKey(i));
        userList.Remove(kSection, PwdKey(i));
    }
    // Count is written last, once the rows it describes are in place.
    userList.Write(kSection, u"Count", IntToText(static_cast<std::int32_t>(book.saved.size())));
}

void RememberAccount(AccountBook& book) {
    if (book.typedAccount.empty()) return;
    const std::u16string cipher =
        book.remember && !book.typedPassword.empty() ? EncipherPassword(book.typedPassword) : std::u16string();
    // An existing row gets the new cipher even when it is empty, so turning remember off clears a
    // stored password.
    for (auto& a : book.saved) {
        if (a.account != book.typedAccount) continue;
        a.cipher = cipher;
        return;
    }
    // New accounts are added only while the book holds fewer than kMaxSavedAccounts rows. Past
    // that, the account is not added.
    if (book.saved.size() < static_cast<std::size_t>(kMaxSavedAccounts)) book.saved.push_back({book.typedAccount, cipher});
}

// Makes a saved row the typed account, deciphering its password when a cipher is stored.
// Out-of-range rows are ignored.
void SelectAccount(AccountBook& book, std::size_t row) {
    if (row >= book.saved.size()) return;
    const SavedAccount& a = book.saved[row];
    book.typedAccount = a.account;
    book.typedPassword.clear();
    book.remember = false;
    if (!a.cipher.empty()) {
        book.typedPassword = DecipherPassword(a.cipher);
        book.remember = true;
    }
}

bool DeleteAccount(AccountBook& book, std::size_t row) {
    if (row >= book.saved.size()) return false;
    // This is evaluated before erase, since the erase removes the row being compared.
    const bool wasTyped = book.saved[row].account == book.typedAccount;
    if (wasTyped) {
        book.typedAccount.clear();
        book.typedPassword.clear();
        book.remember = false;
    }
    book.saved.erase(book.saved.begin() + static_cast<std::ptrdiff_t>(row));
    // When the typed account was deleted, the first remaining row becomes the typed one.
    if (wasTyped && !book.saved.empty()) SelectAccount(book, 0);
    return true;
}

// Accepts text that is "login" followed by the account, password, platform and source markers, in
// that order, each found after the previous one. The fields are the text between the markers.
std::optional<WebLogin> ParseWebLoginText(std::u16string_view text) {
    const std::size_t acc = text.find(u"账号");
    // "login" must make up the whole text before the account marker.
    if (acc == std::u16string_view::npos || text.substr(0, acc) != u"login") return std::nullopt;
    const std::size_t pwd = text.find(u"密码", acc + 2);
    if (pwd == std::u16string_view::npos) return std::nullopt;
    const std::size_t plat = text.find(u"平台", pwd + 2);
    if (plat == std::u16string_view::npos) return std::nullopt;
    const std::size_t src = text.find(u"源", plat + 2);
    if (src == std::u16string_view::npos) return std::nullopt;
    WebLogin w;
    // The offsets skip the markers: 2 characters each for account, password and platform, and 1
    // for source.
    w.account = text.substr(acc + 2, pwd - acc - 2);
    w.password = text.substr(pwd + 2, plat - pwd - 2);
    // Platform and account type become 0 when their text does not start with digits.
    w.platform = LeadingInt(text.substr(plat + 2, src - plat - 2));
    w.accountType = LeadingInt(text.substr(src + 1));
    return w;
}

// For example, codes 1 to 8 map to ids 132 to 139, so code 3 gives 134. Codes 9 and 10 have their
// own ids, and every other code falls back to 140.
int LoginResultStringId(std::int32_t code) {
    if (code >= 1 && code <= 8) return 131 + code;
    if (code == 9) return 156;
    if (code == 10) return 157;
    return 140;
}

}  // namespace lobby
