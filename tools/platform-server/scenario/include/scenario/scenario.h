// The scenario of the local platform server: who may log in, which zones,
// matches and plans exist, what the wallets and salaries hold, what the
// server pushes by itself and which faults it injects. Read from an INI
// text (see LoadScenario); every value is checked, every problem reported
// with its line.
#pragma once

#include "scenario/ini.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// A loopback listening address; port 0 lets the server choose a free port.
struct Endpoint {
    std::string host;  // dotted IPv4 address inside 127.0.0.0/8
    std::uint16_t port = 0;
};

struct ServerSettings {
    Endpoint line1{"127.0.0.1", 0};
    Endpoint line2{"127.0.0.2", 0};
    std::optional<Endpoint> http;           // no web server when absent
    std::string httpRoot = "www";           // relative to the scenario file's folder
    std::optional<std::uint32_t> proofConstant;  // the suite's default when absent
    std::int32_t firstToken = 1000;         // each token request takes the next
    std::int32_t minVersion = 0;            // login field 17 below it: result 11
    std::int32_t maxPlayers = 0;            // 0: no limit; beyond it: result 6
    std::int32_t maxPerAddress = 0;         // 0: no limit; beyond it: result 4
    bool initialising = false;              // every login: result 8
};

struct GuestSettings {
    bool allowed = true;                    // false: result 7
    std::u16string password = u"guest";
    std::u16string nickname = u"游客";       // the user id is appended
    std::int64_t firstUserId = 900000;
    std::int32_t head = 1;
};

struct WalletEntry {
    std::int32_t currency = 0;
    std::int64_t amount = 0;
};

// The eight figures of the salary reply, in field order.
struct Salary {
    std::int64_t lastFirst = 0;
    std::int64_t lastSecond = 0;
    std::int64_t week = 0;        // 0: no claimable week
    std::int64_t lastBeans = 0;   // 0: nothing to claim
    std::int32_t claimState = 0;  // 2: already claimed
    std::int64_t expTotal = 0;
    std::int64_t expWeek = 0;
    std::int64_t extra = 0;
};

struct Account {
    int line = 0;
    std::u16string name;  // the section's name
    std::u16string password;
    std::int64_t userId = 0;
    std::u16string nickname;  // the name when not given
    std::int32_t head = 1;
    std::int32_t flags = 0;   // 4: real-name registered
    std::int32_t birth = 0;   // YYYYMMDD
    // The record's remaining values, by the reply field that carries them.
    std::int32_t value15 = 0, value16 = 0, value18 = 0, value20 = 0;
    std::int64_t value19 = 0;
    std::int32_t value22 = 0, value23 = 1;
    std::u16string text43;
    bool locked = false;           // result 3
    std::int32_t loginResult = 0;  // non-zero: every login of the account gets it
    std::int32_t onlineSeconds = 0;
    std::vector<WalletEntry> wallet;
    std::vector<WalletEntry> wallet2;  // forwarded to the wish program
    std::int32_t walletResult = 0;     // 2: subsidy granted
    Salary salary;
    std::int64_t returnPlan = 0;  // plan the player may return to; 0 none
    std::vector<std::int64_t> signups;
};

struct Zone {
    int line = 0;
    std::int32_t id = 0;
    std::u16string name;
    std::int32_t order = 0;  // the id when not given
    std::int32_t expCurrency = 4;
    std::int32_t rankGame = 0;
};

struct TableEntry {
    std::int64_t id = 0;
    std::array<std::int32_t, 3> values{};
};

// A match of the match list, or a room (kind 4) of the free-room list.
struct Match {
    int line = 0;
    std::int64_t id = 0;
    std::int32_t zone = 0;
    std::u16string name;
    std::int32_t game = 4105;
    std::int32_t kind = 2;  // 2 timed, 3 starts when full, 4 room
    std::optional<Endpoint> server;  // its own server (status and return right)
    std::int32_t order = 0;
    std::int32_t node = 0;
    std::u16string category;
    std::int32_t tag = 0;  // rooms: the level
    std::u16string page;
    std::u16string rules;
    std::int32_t players = 0;
    std::int32_t value32 = 0;
    std::int32_t feeCurrency = 0, fee = 0;
    std::int32_t fee2Currency = 0, fee2 = 0;
    std::int32_t conditionCurrency = 0, condition = 0;
    std::int32_t minPlayers = 0, maxPlayers = 0;
    std::int32_t base = 0, life = 0, exchange = 10;  // rooms
    // The status service's answer: fields 0 to 2 and 4, and the tables.
    std::array<std::int32_t, 3> status{};
    std::int32_t seats = 0;
    std::vector<TableEntry> tables;
    // The match list sends this match's add twice, or adds it and then
    // removes it again before the end of the list.
    bool repeated = false;
    bool removed = false;
};

struct Plan {
    int line = 0;
    std::int64_t id = 0;
    std::int64_t match = 0;
    std::int64_t start = 0;                // YYYYMMDDhhmmss
    std::optional<std::int64_t> startIn;   // seconds after the server starts
    std::int32_t signedUp = 0;
    bool active = true;
    std::int32_t state = 1;
};

enum class PushKind { MatchStart, Broadcast, Text, TaskFinished, PlayerInfo, Wallet, PlanCount };
enum class PushFrom { Start, Login, Signup };

struct Push {
    int line = 0;
    std::string name;
    PushKind kind = PushKind::Broadcast;
    PushFrom from = PushFrom::Start;
    std::int64_t afterMs = 0;
    std::int64_t everyMs = 0;  // 0: once
    std::optional<std::u16string> account;  // only this account's sessions
    std::int64_t plan = 0;     // match start: the plan; from=signup: only sign-ups to it
    std::u16string text;
    std::array<std::int32_t, 5> values{};  // task finished
    std::int32_t op = 1;       // match start: the operation type
    int wrongType = -1;        // this field goes out with a wrong type
};

enum class FaultAction { Delay, Drop, Silent, WrongType, Result, Refuse };

constexpr int kOnAccept = -1;

struct Fault {
    int line = 0;
    std::string name;
    int on = 0;  // request id, or kOnAccept
    FaultAction action = FaultAction::Delay;
    std::int64_t argument = 0;  // milliseconds, field id or result code
    std::optional<std::u16string> account;
    std::string listener;  // on accept: "line1", "line2" or "match ID"
    int times = 0;         // 0: every time
    // On accept: refuse keeps the listener closed (connections are refused);
    // drop closes each accepted connection at once.
    int reply = 0;         // only replies with this id; 0 every reply
};

struct Scenario {
    ServerSettings server;
    GuestSettings guest;
    std::vector<Account> accounts;
    std::vector<Zone> zones;
    std::vector<Match> matches;
    std::vector<Plan> plans;
    std::vector<Push> pushes;
    std::vector<Fault> faults;
    // [wish], [goal ID], [wishtask ID] and [wishuser NAME] as written: the
    // platform server's wish service reads them.
    std::vector<IniSection> wishSections;

    const Account* FindAccount(std::u16string_view name) const;
    const Account* FindUser(std::int64_t userId) const;
    const Match* FindMatch(std::int64_t id) const;
    const Plan* FindPlan(std::int64_t id) const;
};

struct LoadResult {
    Scenario scenario;
    std::vector<Diagnostic> errors;
    bool ok() const { return errors.empty(); }
};

// Reads a scenario from its INI text (UTF-8).
LoadResult LoadScenario(std::string_view text);

// Value readers shared with the server's own settings.
std::optional<std::int64_t> ParseInteger(std::string_view s, std::int64_t min, std::int64_t max);
std::optional<bool> ParseYesNo(std::string_view s);
std::optional<Endpoint> ParseEndpoint(std::string_view s);

}  // namespace scenario
