/*
 * Checks LoadScenario and its value parsers. A text using every section kind must load into the
 * Scenario fields. The default scenario file and an empty text must both load. Each bad entry,
 * missing key, duplicate or dangling reference must give one diagnostic at the expected line.
 * ParseInteger, ParseYesNo and ParseEndpoint are checked on their boundary cases.
 */
#include "scenario/scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

using namespace scenario;

namespace {

// The raw literal keeps backslashes as written. References to sections do not depend on order: the
// account's signups and return_plan name a plan written after it. [fault closed] names a match
// whose section sets server.
const char kFull[] = R"(# every section once
[server]
line1 = 127.0.0.1:6001
line2 = 127.0.0.2:6001
http = 127.0.0.1:0
http_root = pages
proof_constant = 0xDEADBEEF
first_token = 77
min_version = 20130308
max_players = 10
max_per_address = 3
initialising = no

[guest]
allowed = no
password = gp
nickname = 客人
first_user_id = 500

[account 张三]
password = 密码\n1
user_id = 10001
head = 3
flags = 4
birth = 19900102
value19 = -5
text43 = 签名
locked = yes
login_result = 9
online_seconds = 60
wallet = 1:5000, 2:-1
wallet2 =
wallet_result = 2
salary = 1, 2, 202401, 800, 2, 12000, 1600, 9
return_plan = 7001
signups = 7001

[zone 1]
name = 牛牛赛区
exp_currency = 6

[zone 2]
name = a\nb\\n\x\

[match 5001]
zone = 1
name = 快速赛
kind = 4
server = 127.0.0.1:0
fee_currency = 2
fee = 100
status = 1, 2, 3
seats = 6
tables = 11:0:3:0, 12:1:6:-1

[plan 7001]
match = 5001
start = +600
signed = 3
active = no

[plan 7002]
match = 5001
start = 20240101120000

[push go]
kind = match-start
from = signup
after = 1500
account = 张三

[push news]
kind = task-finished
values = 1, 2, 3, 4, 5
every = 1000

[fault slow]
on = 1287
action = delay  250
times = 2
reply = 1288

[fault closed]
on = accept
listener = match 5001
action = refuse
)";

}  // namespace

// The loaded values follow the text above. Accounts, matches and plans are reached through the
// Find lookups, and zones, pushes and faults by their position in file order.
TEST(Scenario, LoadsEveryKind) {
    const auto r = LoadScenario(kFull);
    ASSERT_TRUE(r.ok()) << FormatDiagnostic(r.errors[0]);
    const Scenario& s = r.scenario;

    EXPECT_EQ(s.server.line1.host, "127.0.0.1");
    EXPECT_EQ(s.server.line1.port, 6001);
    EXPECT_EQ(s.server.line2.host, "127.0.0.2");
    ASSERT_TRUE(s.server.http);
    EXPECT_EQ(s.server.http->port, 0);
    EXPECT_EQ(s.server.httpRoot, "pages");
    // Hexadecimal is accepted for proof_constant up to the unsigned 32-bit limit.
    EXPECT_EQ(s.server.proofConstant, 0xDEADBEEFu);
    EXPECT_EQ(s.server.firstToken, 77);
    EXPECT_EQ(s.server.minVersion, 20130308);
    EXPECT_EQ(s.server.maxPlayers, 10);
    EXPECT_EQ(s.server.maxPerAddress, 3);
    EXPECT_FALSE(s.guest.allowed);
    EXPECT_EQ(s.guest.password, u"gp");
    EXPECT_EQ(s.guest.nickname, u"客人");
    EXPECT_EQ(s.guest.firstUserId, 500);

    // The account is found both by its section name and by its user_id, and both lookups must
    // return the same element.
    const Account* a = s.FindAccount(u"张三");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, s.FindUser(10001));
    EXPECT_EQ(a->password, u"密码\\n1");  // as written
    EXPECT_EQ(a->nickname, u"张三");  // the name when not given
    EXPECT_EQ(a->head, 3);
    EXPECT_EQ(a->flags, 4);
    EXPECT_EQ(a->birth, 19900102);
    EXPECT_EQ(a->value19, -5);
    // value23 is not written in the section, so this is the loader's default.
    EXPECT_EQ(a->value23, 1);  // default
    EXPECT_EQ(a->text43, u"签名");
    EXPECT_TRUE(a->locked);
    EXPECT_EQ(a->loginResult, 9);
    EXPECT_EQ(a->onlineSeconds, 60);
    ASSERT_EQ(a->wallet.size(), 2u);
    EXPECT_EQ(a->wallet[1].currency, 2);
    EXPECT_EQ(a->wallet[1].amount, -1);
    EXPECT_TRUE(a->wallet2.empty());
    EXPECT_EQ(a->walletResult, 2);
    EXPECT_EQ(a->salary.week, 202401);
    EXPECT_EQ(a->salary.claimState, 2);
    EXPECT_EQ(a->salary.extra, 9);
    EXPECT_EQ(a->returnPlan, 7001);
    // signups holds plan ids; 7001 resolves to the [plan 7001] section.
    EXPECT_EQ(a->signups, std::vector<std::int64_t>{7001});

    ASSERT_EQ(s.zones.size(), 2u);
    EXPECT_EQ(s.zones[1].name, u"a\nb\\n\\x\\");  // escapes: line feed and backslash only
    EXPECT_EQ(s.zones[0].order, 1);  // the id when not given
    EXPECT_EQ(s.zones[0].expCurrency, 6);

    const Match* m = s.FindMatch(5001);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, 4);
    // game and exchange are not written in [match 5001]; these are the numbers the loader
    // supplies.
    EXPECT_EQ(m->game, 4105);
    EXPECT_EQ(m->exchange, 10);
    ASSERT_TRUE(m->server);
    EXPECT_EQ(m->status[2], 3);
    EXPECT_EQ(m->seats, 6);
    ASSERT_EQ(m->tables.size(), 2u);
    EXPECT_EQ(m->tables[1].id, 12);
    EXPECT_EQ(m->tables[1].values[2], -1);

    const Plan* p1 = s.FindPlan(7001);
    ASSERT_NE(p1, nullptr);
    // "+600" is relative and goes to startIn as 600 seconds. Plan 7002's absolute start goes to
    // start and leaves startIn empty.
    EXPECT_EQ(p1->startIn, 600);
    EXPECT_FALSE(p1->active);
    EXPECT_EQ(p1->signedUp, 3);
    EXPECT_EQ(s.FindPlan(7002)->start, 20240101120000);
    EXPECT_FALSE(s.FindPlan(7002)->startIn);

    ASSERT_EQ(s.pushes.size(), 2u);
    EXPECT_EQ(s.pushes[0].kind, PushKind::MatchStart);
    EXPECT_EQ(s.pushes[0].from, PushFrom::Signup);
    EXPECT_EQ(s.pushes[0].afterMs, 1500);
    EXPECT_EQ(s.pushes[0].account, u"张三");
    EXPECT_EQ(s.pushes[1].values[4], 5);
    EXPECT_EQ(s.pushes[1].everyMs, 1000);

    ASSERT_EQ(s.faults.size(), 2u);
    EXPECT_EQ(s.faults[0].on, 1287);
    EXPECT_EQ(s.faults[0].action, FaultAction::Delay);
    // "delay  250" still splits into the action and its argument despite the two spaces.
    EXPECT_EQ(s.faults[0].argument, 250);
    EXPECT_EQ(s.faults[0].times, 2);
    EXPECT_EQ(s.faults[0].reply, 1288);
    // on = accept is stored as kOnAccept instead of a message number, and listener keeps its text
    // as written.
    EXPECT_EQ(s.faults[1].on, kOnAccept);
    EXPECT_EQ(s.faults[1].action, FaultAction::Refuse);
    EXPECT_EQ(s.faults[1].listener, "match 5001");
}

TEST(Scenario, TheDefaultScenarioLoads) {
    std::string path = DEFAULT_SCENARIO;
#ifdef _WIN32
    path = "Z:" + path;  // Wine's drive for the file system root
#endif
    // Read in binary so the loader sees the file's own line endings and bytes.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto r = LoadScenario(text);
    // Every diagnostic is reported, so a broken default file shows all of its problems at once.
    for (const auto& e : r.errors) ADD_FAILURE() << FormatDiagnostic(e);
    EXPECT_FALSE(r.scenario.accounts.empty());
    EXPECT_FALSE(r.scenario.matches.empty());
    // The default file must give line1 and line2 the same port number.
    EXPECT_EQ(r.scenario.server.line1.port, r.scenario.server.line2.port);
}

TEST(Scenario, EmptyTextGivesTheDefaults) {
    // With no sections at all, the defaults apply: two loopback hosts for the lines, no web server
    // and guests allowed.
    const auto r = LoadScenario("");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.scenario.server.line1.host, "127.0.0.1");
    EXPECT_EQ(r.scenario.server.line2.host, "127.0.0.2");
    EXPECT_FALSE(r.scenario.server.http);
    EXPECT_TRUE(r.scenario.guest.allowed);
}

TEST(Scenario, ReportsEachProblemWithItsLine) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    // Value errors point at the entry's line. Missing keys, missing names and unknown references
    // point at the section header. Duplicates point at the second occurrence. The five endpoint
    // cases fail on a non-127 host, a missing port, port 65536, octet 256 and a negative port.
    // 4294967295 is the largest unsigned 32-bit value.
    const Case cases[] = {
        {"[planet]\n", 1, "unknown section"},
        {"[server]\ncolour = red\n", 2, "unknown key 'colour'"},
        {"[server]\nline1 = 127.0.0.1:1\nline1 = 127.0.0.1:2\n", 3, "given twice in one section"},
        {"[server]\n[server]\n", 2, "[server] given twice"},
        {"[server x]\n", 1, "takes no name"},
        {"[server]\nline1 = 10.0.0.1:80\n", 2, "loopback"},
        {"[server]\nline1 = 127.0.0.1\n", 2, "loopback"},
        {"[server]\nline1 = 127.0.0.1:65536\n", 2, "loopback"},
        {"[server]\nline1 = 127.0.0.256:1\n", 2, "loopback"},
        {"[server]\nline1 = 127.0.0.1:-1\n", 2, "loopback"},
        {"[server]\ninitialising = maybe\n", 2, "yes or no"},
        {"[server]\nmax_players = -1\n", 2, "from 0 to"},
        {"[server]\nproof_constant = 0x100000000\n", 2, "from 0 to 4294967295"},
        {"[account a]\nuser_id = 1\n", 1, "needs 'password'"},
        {"[account]\npassword = x\nuser_id = 1\n", 1, "needs a name"},
        {"[account a]\npassword = x\nuser_id = 0\n", 3, "from 1 to"},
        {"[account a]\npassword = x\nuser_id = 1\nwallet = 1:2:3\n", 4, "CURRENCY:AMOUNT"},
        {"[account a]\npassword = x\nuser_id = 1\nsalary = 1,2,3\n", 4, "eight numbers"},
        {"[account a]\npassword = x\nuser_id = 1\nsignups = 9\n", 1, "no [plan 9]"},
        {"[account a]\npassword = x\nuser_id = 1\n[account b]\npassword = y\nuser_id = 1\n", 4,
         "user id '1' given twice"},
        {"[account a]\npassword = x\nuser_id = 1\n[account a]\npassword = y\nuser_id = 2\n", 4,
         "account 'a' given twice"},
        {"[zone x]\nname = z\n", 1, "needs an id"},
        {"[zone 1]\nname = z\n[zone 1]\nname = y\n", 3, "zone '1' given twice"},
        {"[match 1]\nzone = 2\nname = m\n", 1, "no [zone 2]"},
        {"[zone 1]\nname = z\n[match 1]\nzone = 1\nname = m\nkind = 5\n", 6, "from 2 to 4"},
        {"[zone 1]\nname = z\n[match 1]\nzone = 1\nname = m\ntables = 1:2:3\n", 6, "TABLE:A:B:C"},
        {"[plan 1]\nmatch = 3\n", 1, "no [match 3]"},
        {"[zone 1]\nname = z\n[match 1]\nzone = 1\nname = m\n[plan 1]\nmatch = 1\nstart = soon\n", 8, "+SECONDS"},
        {"[push p]\nkind = fireworks\n", 2, "expected match-start"},
        {"[push p]\nkind = broadcast\nfrom = later\n", 3, "start, login or signup"},
        {"[push p]\nkind = broadcast\nevery = 50\n", 3, "from 100"},
        {"[push p]\nkind = match-start\n", 1, "needs 'plan'"},
        {"[push p]\nkind = text\naccount = nobody\n", 1, "no [account nobody]"},
        {"[push p]\nkind = text\nvalues = 1,2\n", 3, "five numbers"},
        {"[fault f]\naction = drop\n", 1, "needs 'on'"},
        {"[fault f]\non = 0\naction = drop\n", 2, "from 1 to 65535"},
        {"[fault f]\non = 259\naction = explode\n", 3, "expected delay MS"},
        {"[fault f]\non = 259\naction = delay\n", 3, "takes one number"},
        {"[fault f]\non = 259\naction = drop 5\n", 3, "takes no argument"},
        {"[fault f]\non = 259\naction = delay 600001\n", 3, "from 0 to 600000"},
        {"[fault f]\non = 259\naction = refuse\n", 1, "refuse is for on = accept"},
        {"[fault f]\non = accept\naction = refuse\n", 1, "needs 'listener'"},
        {"[fault f]\non = accept\naction = result 1\nlistener = line1\n", 1, "takes refuse or drop"},
        {"[fault f]\non = accept\naction = refuse\nlistener = match 9\n", 1, "match ID of a match with a server"},
        {"[fault f]\non = 259\naction = drop\nlistener = line9\n", 1, "expected line1, line2 or match ID"},
    };
    for (const auto& c : cases) {
        const auto r = LoadScenario(c.text);
        // When the count is two or more, the second diagnostic, the unexpected one, is printed as
        // well.
        ASSERT_EQ(r.errors.size(), 1u) << c.text << (r.errors.empty() ? "" : "\n" + FormatDiagnostic(r.errors[1]));
        EXPECT_EQ(r.errors[0].line, c.line) << c.text;
        EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << c.text << "\n" << r.errors[0].message;
    }
}

TEST(Scenario, ReportsEveryProblemNotOnlyTheFirst) {
    // x and y fail as endpoints and [nothing] as a section. Loading carries on after each problem,
    // so all three come back in line order.
    const auto r = LoadScenario("[server]\nline1 = x\nline2 = y\n[nothing]\n");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].line, 2);
    EXPECT_EQ(r.errors[1].line, 3);
    EXPECT_EQ(r.errors[2].line, 4);
}

TEST(Values, Integers) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* text;
        std::int64_t min, max;
        std::optional<std::int64_t> value;
    };
    // Bounds are inclusive. The int64 extremes parse exactly and one past either is refused. Hex
    // beyond the int64 maximum does not wrap to a negative value. Spaces around the number are
    // allowed but not inside it, and signs, prefixes or fractions without digits are refused.
    const Case cases[] = {
        {"0", 0, 10, 0},
        {" 42 ", 0, 100, 42},
        {"-7", -10, 10, -7},
        {"+7", -10, 10, 7},
        {"0x1F", 0, 100, 31},
        {"0XfF", 0, 1000, 255},
        {"9223372036854775807", kMin, kMax, kMax},
        {"-9223372036854775808", kMin, kMax, kMin},
        {"9223372036854775808", kMin, kMax, std::nullopt},
        {"-9223372036854775809", kMin, kMax, std::nullopt},
        {"0x8000000000000000", kMin, kMax, std::nullopt},
        {"11", 0, 10, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"-", 0, 10, std::nullopt},
        {"0x", 0, 10, std::nullopt},
        {"1 2", 0, 100, std::nullopt},
        {"12a", 0, 1000, std::nullopt},
        {"1.5", 0, 10, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text, c.min, c.max), c.value) << c.text;
}

TEST(Values, YesNo) {
    // Only these exact lowercase words and digits count; "Yes", "y" and "2" give no value.
    for (const char* t : {"yes", "true", "on", "1"}) EXPECT_EQ(ParseYesNo(t), true) << t;
    for (const char* t : {"no", "false", "off", "0"}) EXPECT_EQ(ParseYesNo(t), false) << t;
    for (const char* t : {"", "Yes", "2", "y"}) EXPECT_EQ(ParseYesNo(t), std::nullopt) << t;
}

TEST(Values, LoopbackEndpoints) {
    struct Case {
        const char* text;
        const char* host;  // null: refused
        std::uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:6001", "127.0.0.1", 6001},
        {"127.0.0.2:0", "127.0.0.2", 0},
        {"127.255.255.255:65535", "127.255.255.255", 65535},
        {"127.000.0.01:80", "127.0.0.1", 80},
        {"128.0.0.1:80", nullptr, 0},
        {"0.0.0.0:80", nullptr, 0},
        {"localhost:80", nullptr, 0},
        {"127.0.0:80", nullptr, 0},
        {"127.0.0.1.1:80", nullptr, 0},
        {"127.0.0.1:0x50", nullptr, 0},
        {"127.0.0.1:+80", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.-1:80", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto e = ParseEndpoint(c.text);
        if (!c.host) {
            EXPECT_FALSE(e) << c.text;
            continue;
        }
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, c.port);
    }
}
