/*
 * Builds a Scenario from INI text and collects every problem as a line-numbered diagnostic rather
 * than stopping at the first. LoadScenario runs ParseIni, passes each section to Builder::Section,
 * then runs Builder::CrossCheck, and finally sorts the errors by line. Each section kind has a
 * static table of KeyRule entries, and each rule's Setter checks one value and writes it into the
 * target struct, returning an error text or an empty string. ApplyRules matches entries to rules,
 * rejects unknown or repeated keys and reports missing required keys. CrossCheck runs after every
 * section is read; it checks that names and ids are unique and that references between sections
 * resolve. ParseInteger, ParseYesNo and ParseEndpoint are shared by the setters and are also
 * public.
 */
#include "scenario/scenario.h"

#include "text/ansi.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace scenario {
namespace {

// Every range is stated in int64 so that one ParseInteger call covers 32-bit and 64-bit members
// alike.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
// Upper bound in milliseconds for delays and repeat intervals: 600000 ms is ten minutes.
constexpr std::int64_t kMaxDelayMs = 600000;

// Only spaces and tabs are stripped; lines from ParseIni are already trimmed of carriage returns.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Blank input yields no items, so a list key set to nothing clears its list. Otherwise n
// separators give n + 1 trimmed items, and empty items are kept: "1,,2" gives "1", "" and "2", and
// "1," gives "1" and "". Callers then reject the empty items through ParseInteger.
std::vector<std::string_view> SplitList(std::string_view s, char sep) {
    std::vector<std::string_view> items;
    s = Trim(s);
    if (s.empty()) return items;
    for (;;) {
        const std::size_t at = s.find(sep);
        items.push_back(Trim(s.substr(0, at)));
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return items;
}

std::string Range(std::int64_t min, std::int64_t max) {
    return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// A setter checks one value and stores it; it answers an error text or "".
template <class T>
using Setter = std::function<std::string(T&, std::string_view)>;

// When required is set, ApplyRules reports a section that never gives this key.
template <class T>
struct KeyRule {
    std::string_view key;
    Setter<T> set;
    bool required = false;
};

// The value is range-checked in int64 and then cast to the member's type, so the min and max
// passed in decide which values survive the cast unchanged.
template <class T, class M>
Setter<T> Number(M T::*member, std::int64_t min, std::int64_t max) {
    return [=](T& t, std::string_view v) -> std::string {
        const auto n = ParseInteger(v, min, max);
        if (!n) return Range(min, max);
        t.*member = static_cast<M>(*n);
        return {};
    };
}

// A text value: "\n" stands for a line feed and "\\" for a backslash.
std::u16string TextValue(std::string_view v) {
    // A backslash before n becomes a line feed, and two backslashes become one; any other
    // backslash stays. Pairs are consumed left to right, so backslash, backslash, n gives a single
    // backslash followed by a literal n.
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size() && (v[i + 1] == 'n' || v[i + 1] == '\\')) {
            out += v[++i] == 'n' ? '\n' : '\\';
            continue;
        }
        out += v[i];
    }
    return text::from_utf8(out);
}

template <class T>
Setter<T> Text(std::u16string T::*member) {
    // Text never fails; any value, including an empty one, is accepted.
    return [=](T& t, std::string_view v) -> std::string {
        t.*member = TextValue(v);
        return {};
    };
}

// Passwords are taken exactly as written.
template <class T>
Setter<T> Password(std::u16string T::*member) {
    // Unlike Text, no escapes are processed, so a backslash followed by n stays as two characters.
    return [=](T& t, std::string_view v) -> std::string {
        t.*member = text::from_utf8(v);
        return {};
    };
}

template <class T>
Setter<T> YesNo(bool T::*member) {
    return [=](T& t, std::string_view v) -> std::string {
        const auto b = ParseYesNo(v);
        if (!b) return "expected yes or no";
        t.*member = *b;
        return {};
    };
}

template <class T, class E>
Setter<T> EndpointOf(E T::*member) {
    return [=](T& t, std::string_view v) -> std::string {
        const auto e = ParseEndpoint(v);
        // ParseEndpoint accepts only addresses whose first octet is 127.
        if (!e) return "expected a loopback address and port, 127.x.x.x:PORT";
        t.*member = *e;
        return {};
    };
}

template <class T>
Setter<T> OptionalText(std::optional<std::u16string> T::*member) {
    return [=](T& t, std::string_view v) -> std::string {
        // An empty value is an error and leaves the optional as it was.
        if (v.empty()) return "expected a name";
        t.*member = text::from_utf8(v);
        return {};
    };
}

template <class T>
Setter<T> Wallet(std::vector<WalletEntry> T::*member) {
    return [=](T& t, std::string_view v) -> std::string {
        // The list is built in full before it is assigned, so one bad item leaves the member
        // unchanged. For example, "1:5000, 2:300" gives currency 1 with 5000 and currency 2 with
        // 300. Repeated currencies are kept as separate entries.
        std::vector<WalletEntry> list;
        for (const auto item : SplitList(v, ',')) {
            const auto parts = SplitList(item, ':');
            const auto currency = parts.size() == 2 ? ParseInteger(parts[0], kI32Min, kI32Max) : std::nullopt;
            const auto amount = parts.size() == 2 ? ParseInteger(parts[1], kI64Min, kI64Max) : std::nullopt;
            if (!currency || !amount) return "expected a list of CURRENCY:AMOUNT, e.g. 1:5000, 2:300";
            list.push_back({std::int32_t(*currency), *amount});
        }
        t.*member = std::move(list);
        return {};
    };
}

template <class T>
Setter<T> Ids(std::vector<std::int64_t> T::*member) {
    return [=](T& t, std::string_view v) -> std::string {
        std::vector<std::int64_t> list;
        for (const auto item : SplitList(v, ',')) {
            // Ids must be 1 or more; an empty value clears the list.
            const auto id = ParseInteger(item, 1, kI64Max);
            if (!id) return "expected a list of ids, e.g. 7001, 7002";
            list.push_back(*id);
        }
        t.*member = std::move(list);
        return {};
    };
}

// Reads a fixed count of comma-separated numbers.
std::optional<std::vector<std::int64_t>> Numbers(std::string_view v, std::size_t count, std::int64_t min,
                                                 std::int64_t max) {
    // The count must match exactly: asking for three numbers from "1,2" or from "1,2,3,4" both
    // fail.
    const auto items = SplitList(v, ',');
    if (items.size() != count) return std::nullopt;
    std::vector<std::int64_t> out;
    for (const auto item : items) {
        const auto n = ParseInteger(item, min, max);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

template <class T>
void ApplyRules(const IniSection& section, const std::vector<KeyRule<T>>& rules, T& target,
                std::vector<Diagnostic>& errors) {
    // The set holds views of the rule keys, which live in static tables, so the views stay valid
    // for the whole loop.
    std::set<std::string_view> seen;
    for (const auto& entry : section.entries) {
        // Keys are looked up by exact, case-sensitive comparison in a linear scan of the table.
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const KeyRule<T>& r) { return r.key == entry.key; });
        if (rule == rules.end()) {
            errors.push_back({entry.line, "unknown key '" + entry.key + "' in [" + section.kind + "]"});
            continue;
        }
        // The first occurrence of a key wins; later repeats are reported and not applied.
        if (!seen.insert(rule->key).second) {
            errors.push_back({entry.line, "'" + entry.key + "' given twice in one section"});
            continue;
        }
        // A key whose value fails still counts as seen, so a required key that was given with a
        // bad value gets only the setter's error and no "needs" error.
        const std::string problem = rule->set(target, entry.value);
        if (!problem.empty()) errors.push_back({entry.line, entry.key + ": " + problem});
    }
    for (const auto& rule : rules) {
        if (rule.required && !seen.count(rule.key))
            errors.push_back({section.line, "[" + section.kind + "] needs '" + std::string(rule.key) + "'"});
    }
}

const std::vector<KeyRule<ServerSettings>>& ServerRules() {
    using S = ServerSettings;
    // Each rule table is a function-local static, built on the first call and shared by every
    // later call.
    static const std::vector<KeyRule<S>> rules = {
        {"line1", EndpointOf(&S::line1)},
        {"line2", EndpointOf(&S::line2)},
        {"http", EndpointOf(&S::http)},
        {"http_root", [](S& s, std::string_view v) -> std::string {
             if (v.empty()) return "expected a folder";
             s.httpRoot = std::string(v);
             return {};
         }},
        {"proof_constant", [](S& s, std::string_view v) -> std::string {
             // The full unsigned 32-bit range is allowed, and ParseInteger also accepts
             // hexadecimal, so 0xFFFFFFFF is the largest value.
             const auto n = ParseInteger(v, 0, 0xFFFFFFFFll);
             if (!n) return Range(0, 0xFFFFFFFFll);
             s.proofConstant = std::uint32_t(*n);
             return {};
         }},
        {"first_token", Number(&S::firstToken, kI32Min, kI32Max)},
        {"min_version", Number(&S::minVersion, 0, kI32Max)},
        {"max_players", Number(&S::maxPlayers, 0, kI32Max)},
        {"max_per_address", Number(&S::maxPerAddress, 0, kI32Max)},
        {"initialising", YesNo(&S::initialising)},
    };
    return rules;
}

const std::vector<KeyRule<GuestSettings>>& GuestRules() {
    using G = GuestSettings;
    static const std::vector<KeyRule<G>> rules = {
        {"allowed", YesNo(&G::allowed)},
        {"password", Password(&G::password)},
        {"nickname", Text(&G::nickname)},
        {"first_user_id", Number(&G::firstUserId, 1, kI64Max)},
        {"head", Number(&G::head, kI32Min, kI32Max)},
    };
    return rules;
}

const std::vector<KeyRule<Account>>& AccountRules() {
    using A = Account;
    // An account cannot be used without a password and a user id, so both are required.
    static const std::vector<KeyRule<A>> rules = {
        {"password", Password(&A::password), true},
        {"user_id", Number(&A::userId, 1, kI64Max), true},
        {"nickname", Text(&A::nickname)},
        {"head", Number(&A::head, kI32Min, kI32Max)},
        {"flags", Number(&A::flags, kI32Min, kI32Max)},
        {"birth", Number(&A::birth, 0, 99991231)},
        {"value15", Number(&A::value15, kI32Min, kI32Max)},
        {"value16", Number(&A::value16, kI32Min, kI32Max)},
        {"value18", Number(&A::value18, kI32Min, kI32Max)},
        {"value19", Number(&A::value19, kI64Min, kI64Max)},
        {"value20", Number(&A::value20, kI32Min, kI32Max)},
        {"value22", Number(&A::value22, kI32Min, kI32Max)},
        {"value23", Number(&A::value23, kI32Min, kI32Max)},
        {"text43", Text(&A::text43)},
        {"locked", YesNo(&A::locked)},
        {"login_result", Number(&A::loginResult, kI32Min, kI32Max)},
        {"online_seconds", Number(&A::onlineSeconds, 0, kI32Max)},
        {"wallet", Wallet(&A::wallet)},
        {"wallet2", Wallet(&A::wallet2)},
        {"wallet_result", Number(&A::walletResult, kI32Min, kI32Max)},
        {"salary", [](A& a, std::string_view v) -> std::string {
             const auto n = Numbers(v, 8, kI64Min, kI64Max);
             // All eight values are read as int64, but the fifth is stored as int32, so it gets an
             // extra 32-bit range check.
             if (!n || (*n)[4] < kI32Min || (*n)[4] > kI32Max)
                 return "expected eight numbers: last-first, last-second, week, last-beans, "
                        "claim-state, exp-total, exp-week, extra";
             const auto& f = *n;
             a.salary = {f[0], f[1], f[2], f[3], std::int32_t(f[4]), f[5], f[6], f[7]};
             return {};
         }},
        {"return_plan", Number(&A::returnPlan, 0, kI64Max)},
        {"signups", Ids(&A::signups)},
    };
    return rules;
}

const std::vector<KeyRule<Zone>>& ZoneRules() {
    using Z = Zone;
    static const std::vector<KeyRule<Z>> rules = {
        {"name", Text(&Z::name), true},
        {"order", Number(&Z::order, kI32Min, kI32Max)},
        {"exp_currency", Number(&Z::expCurrency, kI32Min, kI32Max)},
        {"rank_game", Number(&Z::rankGame, kI32Min, kI32Max)},
    };
    return rules;
}

const std::vector<KeyRule<Match>>& MatchRules() {
    using M = Match;
    static const std::vector<KeyRule<M>> rules = {
        {"zone", Number(&M::zone, 1, kI32Max), true},
        {"name", Text(&M::name), true},
        {"game", Number(&M::game, kI32Min, kI32Max)},
        {"kind", Number(&M::kind, 2, 4)},
        {"server", EndpointOf(&M::server)},
        {"order", Number(&M::order, kI32Min, kI32Max)},
        {"node", Number(&M::node, kI32Min, kI32Max)},
        {"category", Text(&M::category)},
        {"tag", Number(&M::tag, kI32Min, kI32Max)},
        {"page", Text(&M::page)},
        {"rules", Text(&M::rules)},
        {"players", Number(&M::players, kI32Min, kI32Max)},
        {"value32", Number(&M::value32, kI32Min, kI32Max)},
        {"fee_currency", Number(&M::feeCurrency, kI32Min, kI32Max)},
        {"fee", Number(&M::fee, 0, kI32Max)},
        {"fee2_currency", Number(&M::fee2Currency, kI32Min, kI32Max)},
        {"fee2", Number(&M::fee2, 0, kI32Max)},
        {"condition_currency", Number(&M::conditionCurrency, kI32Min, kI32Max)},
        {"condition", Number(&M::condition, 0, kI32Max)},
        {"min_players", Number(&M::minPlayers, 0, kI32Max)},
        {"max_players", Number(&M::maxPlayers, 0, kI32Max)},
        {"base", Number(&M::base, kI32Min, kI32Max)},
        {"life", Number(&M::life, kI32Min, kI32Max)},
        {"exchange", Number(&M::exchange, kI32Min, kI32Max)},
        {"status", [](M& m, std::string_view v) -> std::string {
             const auto n = Numbers(v, 3, kI32Min, kI32Max);
             if (!n) return "expected three numbers";
             for (int i = 0; i < 3; ++i) m.status[i] = std::int32_t((*n)[i]);
             return {};
         }},
        {"seats", Number(&M::seats, kI32Min, kI32Max)},
        {"tables", [](M& m, std::string_view v) -> std::string {
             // Each item is TABLE:A:B:C, with a 64-bit table id and three 32-bit values; the whole
             // list replaces any earlier tables.
             std::vector<TableEntry> list;
             for (const auto item : SplitList(v, ',')) {
                 const auto parts = SplitList(item, ':');
                 TableEntry t;
                 bool good = parts.size() == 4;
                 if (good) {
                     const auto id = ParseInteger(parts[0], kI64Min, kI64Max);
                     good = id.has_value();
                     t.id = id.value_or(0);
                 }
                 for (int i = 0; good && i < 3; ++i) {
                     const auto n = ParseInteger(parts[i + 1], kI32Min, kI32Max);
                     good = n.has_value();
                     t.values[i] = std::int32_t(n.value_or(0));
                 }
                 if (!good) return "expected a list of TABLE:A:B:C, e.g. 1:0:3:0";
                 list.push_back(t);
             }
             m.tables = std::move(list);
             return {};
         }},
        // N generated tables: ids 1 to N, players 0 to 6 in turn.
        {"table_count", [](M& m, std::string_view v) -> std::string {
             // For example, 3 gives tables 1, 2 and 3 with middle values 0, 1 and 2; table 8 wraps
             // back to 0. Both this key and "tables" overwrite m.tables, so whichever appears
             // later in the section wins.
             const auto n = ParseInteger(v, 0, 5000);
             if (!n) return Range(0, 5000);
             m.tables.clear();
             for (std::int64_t i = 0; i < *n; ++i) m.tables.push_back({i + 1, {0, std::int32_t(i % 7), 0}});
             return {};
         }},
        {"repeated", YesNo(&M::repeated)},
        {"removed", YesNo(&M::removed)},
    };
    return rules;
}

const std::vector<KeyRule<Plan>>& PlanRules() {
    using P = Plan;
    static const std::vector<KeyRule<P>> rules = {
        {"match", Number(&P::match, 1, kI64Max), true},
        {"start", [](P& p, std::string_view v) -> std::string {
             // "+90" sets a start 90 seconds ahead, up to 100 years of 366 days; this branch
             // leaves an earlier absolute start in place.
             if (!v.empty() && v.front() == '+') {
                 const auto n = ParseInteger(v.substr(1), 0, 100ll * 366 * 86400);
                 if (!n) return "expected +SECONDS or YYYYMMDDhhmmss";
                 p.startIn = *n;
                 return {};
             }
             // An absolute start is checked only against the 14-digit bound, and it clears any
             // relative start given before it.
             const auto n = ParseInteger(v, 0, 99991231235959ll);
             if (!n) return "expected +SECONDS or YYYYMMDDhhmmss";
             p.start = *n;
             p.startIn.reset();
             return {};
         }},
        {"signed", Number(&P::signedUp, 0, kI32Max)},
        {"active", YesNo(&P::active)},
        {"state", Number(&P::state, kI32Min, kI32Max)},
    };
    return rules;
}

const std::vector<KeyRule<Push>>& PushRules() {
    // Lookups are exact and case-sensitive; std::less<> lets find take the string_view directly.
    static const std::map<std::string_view, PushKind, std::less<>> kinds = {
        {"match-start", PushKind::MatchStart}, {"broadcast", PushKind::Broadcast},
        {"text", PushKind::Text},              {"task-finished", PushKind::TaskFinished},
        {"player-info", PushKind::PlayerInfo}, {"wallet", PushKind::Wallet},
        {"plan-count", PushKind::PlanCount},
    };
    static const std::map<std::string_view, PushFrom, std::less<>> froms = {
        {"start", PushFrom::Start}, {"login", PushFrom::Login}, {"signup", PushFrom::Signup}};
    using P = Push;
    static const std::vector<KeyRule<P>> rules = {
        {"kind", [](P& p, std::string_view v) -> std::string {
             const auto it = kinds.find(v);
             if (it == kinds.end())
                 return "expected match-start, broadcast, text, task-finished, player-info, wallet or plan-count";
             p.kind = it->second;
             return {};
         }, true},
        {"from", [](P& p, std::string_view v) -> std::string {
             const auto it = froms.find(v);
             if (it == froms.end()) return "expected start, login or signup";
             p.from = it->second;
             return {};
         }},
        {"after", Number(&P::afterMs, 0, kMaxDelayMs)},
        {"every", [](P& p, std::string_view v) -> std::string {
             const auto n = ParseInteger(v, 0, kMaxDelayMs);
             // Zero is accepted as well as 100 to 600000, so 50 is rejected but 0 passes.
             if (!n || (*n != 0 && *n < 100)) return "expected 0 or milliseconds from 100 to 600000";
             p.everyMs = *n;
             return {};
         }},
        {"account", OptionalText(&P::account)},
        {"plan", Number(&P::plan, 0, kI64Max)},
        {"text", Text(&P::text)},
        {"values", [](P& p, std::string_view v) -> std::string {
             const auto n = Numbers(v, 5, kI32Min, kI32Max);
             if (!n) return "expected five numbers";
             for (int i = 0; i < 5; ++i) p.values[i] = std::int32_t((*n)[i]);
             return {};
         }},
        {"op", Number(&P::op, kI32Min, kI32Max)},
        {"wrong_type", Number(&P::wrongType, 0, 255)},
    };
    return rules;
}

const std::vector<KeyRule<Fault>>& FaultRules() {
    using F = Fault;
    static const std::vector<KeyRule<F>> rules = {
        {"on", [](F& f, std::string_view v) -> std::string {
             // The word "accept" selects kOnAccept; anything else must be a request id from 1 to
             // 65535.
             if (v == "accept") {
                 f.on = kOnAccept;
                 return {};
             }
             const auto n = ParseInteger(v, 1, 65535);
             if (!n) return "expected a request id from 1 to 65535, or accept";
             f.on = int(*n);
             return {};
         }, true},
        {"action", [](F& f, std::string_view v) -> std::string {
             // Empty words are dropped, so extra spaces between words are harmless. The first word
             // picks the form, and the word count must fit that form: "delay 250" gives Delay with
             // 250, while "drop 5" fails with "drop takes no argument".
             const auto words = SplitList(v, ' ');
             std::vector<std::string_view> parts;
             for (auto w : words)
                 if (!w.empty()) parts.push_back(w);
             struct Form { std::string_view word; FaultAction action; std::int64_t min, max; bool argument; };
             static const Form forms[] = {
                 {"delay", FaultAction::Delay, 0, kMaxDelayMs, true},
                 {"drop", FaultAction::Drop, 0, 0, false},
                 {"silent", FaultAction::Silent, 0, 0, false},
                 {"wrong-type", FaultAction::WrongType, 0, 255, true},
                 {"result", FaultAction::Result, kI32Min, kI32Max, true},
                 {"refuse", FaultAction::Refuse, 0, 0, false},
             };
             for (const auto& form : forms) {
                 if (parts.empty() || parts[0] != form.word) continue;
                 if (parts.size() != (form.argument ? 2u : 1u))
                     return std::string(form.word) + (form.argument ? " takes one number" : " takes no argument");
                 f.action = form.action;
                 // The argument is reset first, so forms that take no argument always leave 0
                 // behind.
                 f.argument = 0;
                 if (form.argument) {
                     const auto n = ParseInteger(parts[1], form.min, form.max);
                     if (!n) return std::string(form.word) + ": " + Range(form.min, form.max);
                     f.argument = *n;
                 }
                 return {};
             }
             return "expected delay MS, drop, silent, wrong-type FIELD, result CODE or refuse";
         }, true},
        {"account", OptionalText(&F::account)},
        {"listener", [](F& f, std::string_view v) -> std::string {
             // Only emptiness is checked here; CheckFault later checks the listener against the
             // whole scenario.
             if (v.empty()) return "expected line1, line2 or match ID";
             f.listener = std::string(v);
             return {};
         }},
        {"times", Number(&F::times, 0, kI32Max)},
        {"reply", Number(&F::reply, 1, 65535)},
    };
    return rules;
}

// Reads the section's name as an id; reports and answers nullopt when bad.
std::optional<std::int64_t> SectionId(const IniSection& s, std::int64_t max, std::vector<Diagnostic>& errors) {
    // A missing or bad id reports an error and returns nullopt; callers then store 0 and keep the
    // section so that its other keys are still checked.
    const auto id = ParseInteger(s.name, 1, max);
    if (!id) errors.push_back({s.line, "[" + s.kind + " ID] needs an id from 1 to " + std::to_string(max)});
    return id;
}

// Holds a reference to the caller's error list, which must outlive the Builder. singles_ records
// which single-instance sections have already been seen.
class Builder {
public:
    explicit Builder(std::vector<Diagnostic>& errors) : errors_(errors) {}

    // Sections are applied in file order; a section of unknown kind is reported and otherwise
    // ignored.
    void Section(const IniSection& s, Scenario& sc) {
        if (s.kind == "server") {
            Single(s, "server", &sc.server, ServerRules());
        } else if (s.kind == "guest") {
            Single(s, "guest", &sc.guest, GuestRules());
        } else if (s.kind == "account") {
            Account a;
            a.line = s.line;
            // An account with no name is still added, so that its keys and cross-checks are
            // reported too.
            if (s.name.empty()) errors_.push_back({s.line, "[account NAME] needs a name"});
            a.name = text::from_utf8(s.name);
            ApplyRules(s, AccountRules(), a, errors_);
            // The nickname falls back to the account name only after the rules run, so an explicit
            // nickname always wins.
            if (a.nickname.empty()) a.nickname = a.name;
            sc.accounts.push_back(std::move(a));
        } else if (s.kind == "zone") {
            Zone z;
            z.line = s.line;
            const auto id = SectionId(s, kI32Max, errors_);
            z.id = std::int32_t(id.value_or(0));
            // The order defaults to the zone id before the rules run, so an "order" key overrides
            // it.
            z.order = z.id;
            ApplyRules(s, ZoneRules(), z, errors_);
            sc.zones.push_back(std::move(z));
        } else if (s.kind == "match") {
            Match m;
            m.line = s.line;
            m.id = SectionId(s, kI64Max, errors_).value_or(0);
            ApplyRules(s, MatchRules(), m, errors_);
            sc.matches.push_back(std::move(m));
        } else if (s.kind == "plan") {
            Plan p;
            p.line = s.line;
            p.id = SectionId(s, kI64Max, errors_).value_or(0);
            ApplyRules(s, PlanRules(), p, errors_);
            sc.plans.push_back(std::move(p));
        } else if (s.kind == "push") {
            Push p;
            p.line = s.line;
            // The push name may be empty; Unique treats the empty name like any other, so two
            // unnamed pushes collide.
            p.name = s.name;
            ApplyRules(s, PushRules(), p, errors_);
            sc.pushes.push_back(std::move(p));
        } else if (s.kind == "fault") {
            Fault f;
            f.line = s.line;
            f.name = s.name;
            ApplyRules(s, FaultRules(), f, errors_);
            sc.faults.push_back(std::move(f));
        } else if (s.kind == "wish" || s.kind == "goal" || s.kind == "wishtask" || s.kind == "wishuser") {
            // These four kinds are stored whole, without any key checks here.
            sc.wishSections.push_back(s);
        } else {
            errors_.push_back({s.line, "unknown section [" + s.kind +
                                           "]; expected server, guest, account, zone, match, plan, push or fault"});
        }
    }

    // This must run after every section is in the scenario, because the references it checks may
    // point forward in the file.
    void CrossCheck(const Scenario& sc) {
        Unique(sc.accounts, [](const Account& a) { return text::to_utf8(a.name); }, "account");
        Unique(sc.accounts, [](const Account& a) { return std::to_string(a.userId); }, "user id");
        Unique(sc.zones, [](const Zone& z) { return std::to_string(z.id); }, "zone");
        Unique(sc.matches, [](const Match& m) { return std::to_string(m.id); }, "match");
        Unique(sc.plans, [](const Plan& p) { return std::to_string(p.id); }, "plan");
        Unique(sc.pushes, [](const Push& p) { return p.name; }, "push");
        Unique(sc.faults, [](const Fault& f) { return f.name; }, "fault");

        for (const auto& a : sc.accounts) {
            for (const auto plan : a.signups)
                if (!sc.FindPlan(plan)) errors_.push_back({a.line, "signups: no [plan " + std::to_string(plan) + "]"});
            // A zero return_plan means none was given, so only nonzero values are looked up; the
            // same zero test guards the zone, match and plan references below.
            if (a.returnPlan && !sc.FindPlan(a.returnPlan))
                errors_.push_back({a.line, "return_plan: no [plan " + std::to_string(a.returnPlan) + "]"});
        }
        for (const auto& m : sc.matches) {
            if (m.zone && !std::any_of(sc.zones.begin(), sc.zones.end(), [&](const Zone& z) { return z.id == m.zone; }))
                errors_.push_back({m.line, "zone: no [zone " + std::to_string(m.zone) + "]"});
        }
        for (const auto& p : sc.plans) {
            if (p.match && !sc.FindMatch(p.match))
                errors_.push_back({p.line, "match: no [match " + std::to_string(p.match) + "]"});
        }
        for (const auto& p : sc.pushes) {
            if (p.account && !sc.FindAccount(*p.account))
                errors_.push_back({p.line, "account: no [account " + text::to_utf8(*p.account) + "]"});
            if (p.plan && !sc.FindPlan(p.plan))
                errors_.push_back({p.line, "plan: no [plan " + std::to_string(p.plan) + "]"});
            // A plan-count push always needs a plan, and a match-start push needs one unless it
            // comes from a signup.
            const bool needsPlan = p.kind == PushKind::PlanCount ||
                                   (p.kind == PushKind::MatchStart && p.from != PushFrom::Signup);
            if (needsPlan && !p.plan) errors_.push_back({p.line, "this push needs 'plan'"});
        }
        for (const auto& f : sc.faults) CheckFault(sc, f);
    }

private:
    template <class T>
    void Single(const IniSection& s, const std::string& kind, T* target, const std::vector<KeyRule<T>>& rules) {
        if (!s.name.empty()) errors_.push_back({s.line, "[" + kind + "] takes no name"});
        if (!singles_.insert(kind).second) errors_.push_back({s.line, "[" + kind + "] given twice"});
        ApplyRules(s, rules, *target, errors_);
    }

    template <class T, class KeyOf>
    void Unique(const std::vector<T>& items, KeyOf keyOf, const std::string& what) {
        std::set<std::string> seen;
        for (const auto& item : items) {
            const std::string key = keyOf(item);
            if (!seen.insert(key).second) errors_.push_back({item.line, what + " '" + key + "' given twice"});
        }
    }

    void CheckFault(const Scenario& sc, const Fault& f) {
        if (f.account && !sc.FindAccount(*f.account))
            errors_.push_back({f.line, "account: no [account " + text::to_utf8(*f.account) + "]"});
        if (f.on == kOnAccept && f.listener.empty()) errors_.push_back({f.line, "on accept needs 'listener'"});
        // Apart from line1 and line2, the listener must be "match ID" naming an existing match
        // whose server is set.
        if (!f.listener.empty() && f.listener != "line1" && f.listener != "line2") {
            const auto parts = SplitList(f.listener, ' ');
            const auto id = parts.size() == 2 && parts[0] == "match" ? ParseInteger(parts[1], 1, kI64Max) : std::nullopt;
            const Match* m = id ? sc.FindMatch(*id) : nullptr;
            if (!m || !m->server)
                errors_.push_back({f.line, "listener: expected line1, line2 or match ID of a match with a server"});
        }
        // Accept faults allow only refuse or drop and no account; every other fault must not use
        // refuse.
        if (f.on == kOnAccept) {
            if (f.action != FaultAction::Refuse && f.action != FaultAction::Drop)
                errors_.push_back({f.line, "on accept takes refuse or drop"});
            if (f.account) errors_.push_back({f.line, "on accept takes no account"});
        } else {
            if (f.action == FaultAction::Refuse) errors_.push_back({f.line, "refuse is for on = accept"});
        }
    }

    std::vector<Diagnostic>& errors_;
    std::set<std::string> singles_;
};

}  // namespace

std::optional<std::int64_t> ParseInteger(std::string_view s, std::int64_t min, std::int64_t max) {
    // Blanks around the number, one sign and a 0x prefix are allowed. "0x" on its own is read as
    // decimal and fails at the x, and "-" on its own fails as empty.
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate the magnitude as unsigned so that the most negative value fits.
    std::uint64_t magnitude = 0;
    // The negative limit is one higher than the positive one, so "-9223372036854775808" fits while
    // "9223372036854775808" without a sign fails.
    const std::uint64_t limit = negative ? std::uint64_t(kI64Max) + 1 : std::uint64_t(kI64Max);
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // This is the overflow test rearranged: magnitude * base + digit <= limit exactly when
        // magnitude <= (limit - digit) / base, so the multiply never wraps.
        if (magnitude > (limit - std::uint64_t(digit)) / std::uint64_t(base)) return std::nullopt;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
    }
    // Negating in unsigned arithmetic and then casting maps a magnitude of 2^63 to the most
    // negative int64 without signed overflow.
    const std::int64_t value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<bool> ParseYesNo(std::string_view s) {
    s = Trim(s);
    // Matching is case-sensitive: "Yes" or "TRUE" is rejected.
    if (s == "yes" || s == "true" || s == "on" || s == "1") return true;
    if (s == "no" || s == "false" || s == "off" || s == "0") return false;
    return std::nullopt;
}

std::optional<Endpoint> ParseEndpoint(std::string_view s) {
    // Plain decimal digits only: no sign, no hexadecimal, no blanks inside.
    const auto decimal = [](std::string_view d, std::int64_t max) -> std::optional<std::int64_t> {
        // The five-digit cap rejects long digit strings before ParseInteger sees them.
        if (d.empty() || d.size() > 5) return std::nullopt;
        for (char c : d)
            if (c < '0' || c > '9') return std::nullopt;
        return ParseInteger(d, 0, max);
    };
    s = Trim(s);
    // The last colon splits host from port. Blanks around the dots are tolerated because SplitList
    // trims each octet, but a blank after the colon makes the port fail.
    const std::size_t colon = s.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto octets = SplitList(s.substr(0, colon), '.');
    const auto port = decimal(s.substr(colon + 1), 65535);
    if (octets.size() != 4 || !port) return std::nullopt;
    Endpoint e;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto octet = decimal(octets[i], 255);
        if (!octet || (i == 0 && *octet != 127)) return std::nullopt;  // loopback only
        e.host += (i ? "." : "") + std::to_string(*octet);
    }
    e.port = std::uint16_t(*port);
    return e;
}

namespace {

template <class T, class Pred>
const T* FindIn(const std::vector<T>& items, Pred pred) {
    const auto it = std::find_if(items.begin(), items.end(), pred);
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

// Names are compared exactly, with no case folding.
const Account* Scenario::FindAccount(std::u16string_view name) const {
    return FindIn(accounts, [&](const Account& a) { return a.name == name; });
}

const Account* Scenario::FindUser(std::int64_t userId) const {
    return FindIn(accounts, [&](const Account& a) { return a.userId == userId; });
}

const Match* Scenario::FindMatch(std::int64_t id) const {
    return FindIn(matches, [&](const Match& m) { return m.id == id; });
}

const Plan* Scenario::FindPlan(std::int64_t id) const {
    return FindIn(plans, [&](const Plan& p) { return p.id == id; });
}

LoadResult LoadScenario(std::string_view text) {
    LoadResult result;
    const auto sections = ParseIni(text, result.errors);
    Builder builder(result.errors);
    for (const auto& s : sections) builder.Section(s, result.scenario);
    builder.CrossCheck(result.scenario);
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return result;
}

}  // namespace scenario
