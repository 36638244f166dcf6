/*
 * Reads the wish service's settings from the scenario's wish sections and answers its
 * request-and-reply protocol: a login checked against tokens and passwords recorded at lobby
 * login, then goal lists, follows, exchanges and task actions. Every entry point locks mutex_, so
 * conns_, users_, issued_, passwords_ and the counters nextToken_ and nextValue_ change under one
 * lock. A connection must log in first; until then OnFrame answers only a login, and afterwards
 * every message must carry the session token as an int64 in field 0. Per-user state is built on
 * first use by UserOf from matching [wishuser] sections and stays in users_ after the connection
 * closes. Every reply passes through Answer, which applies the silent and wrong_type settings
 * before encoding.
 */
#include "platform/wish_service.h"

#include "crypto/login_cipher.h"
#include "text/ansi.h"

#include <algorithm>

namespace platform {

using namespace protocol;
using scenario::Diagnostic;
using scenario::IniSection;

namespace {

// Login results: 1 when the password proof does not match, 2 when no lobby login issued the token;
// kRefused is the refusal result of every other reply.
constexpr std::int32_t kLoginBadProof = 1;
constexpr std::int32_t kLoginNoLobbyLogin = 2;
constexpr std::int32_t kRefused = 1;
// A fourth follow is refused while three goals are followed.
constexpr std::size_t kMaxFollowed = 3;

// Splits on commas, trims spaces, skips empty items and parses each item in 0..2147483647; a bad
// item adds one diagnostic but the good ones are kept, so " 3, ,x,7" gives {3, 7} and one
// diagnostic. An empty value gives an empty list and no diagnostic.
std::vector<std::int64_t> IdList(const std::string& v, int line, const std::string& key, std::vector<Diagnostic>& p) {
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    while (start <= v.size()) {
        const std::size_t comma = v.find(',', start);
        std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An all-space item becomes empty: npos erases everything here, and npos + 1 wraps to 0 on
        // the next line.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) {
            const auto n = scenario::ParseInteger(item, 0, 0x7FFFFFFF);
            if (n)
                out.push_back(*n);
            else
                p.push_back({line, key + ": expected numbers separated by commas"});
        }
        // The last item has no comma after it; without this break the loop would restart at npos +
        // 1.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Trims spaces and parses the full int32 range; on failure it reports and returns 0, so a bad
// value sets the field to 0 rather than keeping its default (a bad "fragments" in [goal] gives 0,
// not 10).
std::int32_t Int(std::string v, int line, const std::string& key, std::vector<Diagnostic>& p) {
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    const auto n = scenario::ParseInteger(v, -0x80000000LL, 0x7FFFFFFF);
    if (!n) p.push_back({line, key + ": expected a number"});
    return std::int32_t(n.value_or(0));
}

// Fills only the token and user fields of a reply; TaskList passes 0, 0 and its callers overwrite
// both.
template <class Msg>
Msg Stamped(std::int64_t token, std::int64_t user) {
    Msg m;
    m.nToken = token;
    m.nUserId = user;
    return m;
}

}  // namespace

// Returns nothing when there is no [wish] section, reporting once at the first section's line if
// other wish sections exist. A [goal] or [wishtask] section without a valid id is skipped whole.
// Several [wish] sections all write into the same settings, later values winning and silent lists
// adding up.
std::optional<WishSettings> ReadWishSettings(const scenario::Scenario& sc, std::vector<Diagnostic>& p) {
    const bool any = std::any_of(sc.wishSections.begin(), sc.wishSections.end(),
                                 [](const IniSection& s) { return s.kind == "wish"; });
    if (!any) {
        if (!sc.wishSections.empty()) p.push_back({sc.wishSections.front().line, "wish sections without [wish]"});
        return std::nullopt;
    }
    WishSettings w;
    for (const IniSection& s : sc.wishSections) {
        // [wish] and [wishuser] take no numeric id, so their name is not parsed; the other kinds
        // need an id in 1..2147483647.
        const auto id = s.kind == "wish" || s.kind == "wishuser" ? std::optional<std::int64_t>(0)
                                                                  : scenario::ParseInteger(s.name, 1, 0x7FFFFFFF);
        if (!id) {
            p.push_back({s.line, "[" + s.kind + " ID] needs an id from 1 to 2147483647"});
            continue;
        }
        WishGoal goal;
        goal.record.goalId = std::int32_t(*id);
        // Default fragment price, kept when the section has no "fragments" key.
        goal.record.fragments = 10;
        WishTaskSetting task;
        task.id = std::int32_t(*id);
        WishUserSetting user;
        // This name is later compared with the account name in UserOf to find the user's settings.
        user.account = text::from_utf8(s.name);
        for (const auto& e : s.entries) {
            const std::string& k = e.key;
            const std::string& v = e.value;
            bool known = true;
            if (s.kind == "wish") {
                if (k == "listen") {
                    if (auto ep = scenario::ParseEndpoint(v)) w.listen = *ep;
                    else p.push_back({e.line, "listen: expected 127.x.x.x:PORT"});
                } else if (k == "refresh_limit") {
                    w.refreshLimit = Int(v, e.line, k, p);
                } else if (k == "silent") {
                    for (auto n : IdList(v, e.line, k, p)) w.silent.insert(int(n));
                } else if (k == "wrong_type") {
                    // Turns the first colon into a comma and reuses IdList: "5:3" becomes "5,3"
                    // and gives {5, 3}. Without a colon, both substrings are the whole value, so
                    // "5" becomes "5,5" and also gives two ids; the colon check on the next line
                    // refuses that case.
                    const auto ids = IdList(v.substr(0, v.find(':')) + "," + v.substr(v.find(':') + 1), e.line, k, p);
                    if (ids.size() == 2 && v.find(':') != std::string::npos)
                        w.wrongType = std::pair<int, int>(int(ids[0]), int(ids[1]));
                    else
                        p.push_back({e.line, "wrong_type: expected REPLY:FIELD"});
                } else {
                    known = false;
                }
            } else if (s.kind == "goal") {
                GoalRecord& g = goal.record;
                if (k == "name") g.name = text::from_utf8(v);
                else if (k == "big") g.bigPicture = text::from_utf8(v);
                else if (k == "small") g.smallPicture = text::from_utf8(v);
                else if (k == "fragments") g.fragments = Int(v, e.line, k, p);
                else if (k == "price") g.couponPrice = Int(v, e.line, k, p);
                else known = false;
            } else if (s.kind == "wishtask") {
                if (k == "name") task.name = text::from_utf8(v);
                else if (k == "goal")
                    for (auto n : IdList(v, e.line, k, p)) task.goals.push_back(std::int32_t(n));
                else if (k == "target") task.target = Int(v, e.line, k, p);
                else if (k == "fragments") task.fragments = Int(v, e.line, k, p);
                else known = false;
            } else {
                if (k == "follow") {
                    for (auto n : IdList(v, e.line, k, p)) user.follow.push_back(std::int32_t(n));
                } else if (k == "accepted") {
                    // TASK or TASK:PROGRESS, separated by commas
                    std::string list = v;
                    // Turning commas into ';' lets this loop cut the items, so the IdList call
                    // below gets one item with no comma; written semicolons separate items too.
                    for (char& ch : list)
                        if (ch == ',') ch = ';';
                    std::size_t at = 0;
                    while (at <= list.size()) {
                        const std::size_t end = list.find(';', at);
                        const std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
                        const std::size_t colon = item.find(':');
                        const auto ids = IdList(colon == std::string::npos ? item : item.substr(0, colon), e.line, k, p);
                        // An empty item or a bad number gives no id and is skipped. Example:
                        // "4:30, 7" accepts tasks 4 and 7 and sets progress 30 for task 4.
                        if (ids.size() == 1) {
                            user.accepted.push_back(std::int32_t(ids[0]));
                            if (colon != std::string::npos)
                                user.progress[std::int32_t(ids[0])] = Int(item.substr(colon + 1), e.line, k, p);
                        }
                        if (end == std::string::npos) break;
                        at = end + 1;
                    }
                } else if (k == "refreshes") {
                    user.refreshes = Int(v, e.line, k, p);
                } else if (k == "silent") {
                    for (auto n : IdList(v, e.line, k, p)) user.silent.insert(int(n));
                } else {
                    known = false;
                }
            }
            // Every unknown key is reported with its own line, and reading goes on.
            if (!known) p.push_back({e.line, "unknown key '" + k + "' in [" + s.kind + "]"});
        }
        // Only the section's own kind is stored; a [wish] section stores nothing in these lists.
        if (s.kind == "goal") w.goals.push_back(goal);
        if (s.kind == "wishtask") w.tasks.push_back(task);
        if (s.kind == "wishuser") w.users.push_back(user);
    }
    return w;
}

WishService::WishService(WishSettings settings, const scenario::Scenario& sc, std::uint32_t proofConstant, LogSink& log)
    : settings_(std::move(settings)), sc_(sc), proofConstant_(proofConstant), log_(log) {}

// Both the session token and the server token become valid wish login tokens; tokens pile up per
// user, while the password is replaced by the latest one.
void WishService::OnLobbyLogin(std::int64_t userId, const std::u16string& password, std::int64_t sessionToken,
                               std::int32_t serverToken) {
    std::lock_guard<std::mutex> lock(mutex_);
    issued_[userId].insert(sessionToken);
    issued_[userId].insert(std::int64_t(serverToken));
    passwords_[userId] = password;
}

void WishService::OnConnect(ConnId conn, const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    Conn& c = conns_[conn];
    // serial_ only grows, so each connection gets a distinct label for the service's lifetime.
    c.label = "#w" + std::to_string(serial_++) + " wish";
    Log(c, "connected from " + peer);
}

void WishService::OnDisconnect(ConnId conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = conns_.find(conn);
    // A disconnect for an unknown connection does nothing.
    if (it == conns_.end()) return;
    Log(it->second, "disconnected");
    conns_.erase(it);
}

void WishService::Log(const Conn& c, const std::string& text) { log_.Line(c.label + " " + text); }

// Linear search; with duplicate goal ids the first section wins. TaskSetting below works the same
// way.
const WishGoal* WishService::Goal(std::int32_t id) const {
    for (const WishGoal& g : settings_.goals)
        if (g.record.goalId == id) return &g;
    return nullptr;
}

const WishTaskSetting* WishService::TaskSetting(std::int32_t id) const {
    for (const WishTaskSetting& t : settings_.tasks)
        if (t.id == id) return &t;
    return nullptr;
}

const scenario::Account* WishService::Account(std::int64_t userId) const { return sc_.FindUser(userId); }

// Adds one task in state 1 with a fresh value for each task setting that lists the goal, unless
// the user already has that task under that goal. Tasks are keyed by task id and goal, so one task
// setting listing two goals gives two tasks.
void WishService::AddGoalTasks(User& u, std::int32_t goal) {
    for (const WishTaskSetting& t : settings_.tasks) {
        if (std::find(t.goals.begin(), t.goals.end(), goal) == t.goals.end()) continue;
        if (std::any_of(u.tasks.begin(), u.tasks.end(), [&](const Task& x) { return x.id == t.id && x.goal == goal; }))
            continue;
        u.tasks.push_back({t.id, goal, 1, nextValue_++, 0});
    }
}

// Built once per user id; later calls return the stored user unchanged. Every [wishuser] section
// whose name equals the account's name applies in order: later sections overwrite refreshes and
// silent, follows are appended. Without an account the user starts empty.
WishService::User& WishService::UserOf(std::int64_t userId) {
    const auto it = users_.find(userId);
    if (it != users_.end()) return it->second;
    User& u = users_[userId];
    const scenario::Account* a = Account(userId);
    for (const WishUserSetting& setting : settings_.users) {
        if (!a || setting.account != a->name) continue;
        u.refreshes = setting.refreshes;
        u.silent = setting.silent;
        for (std::int32_t g : setting.follow) {
            u.follow.push_back(g);
            AddGoalTasks(u, g);
        }
        // Accepted ids only touch tasks already created by the follows applied so far; an accepted
        // task whose goal is not followed is ignored.
        for (std::int32_t t : setting.accepted)
            for (Task& task : u.tasks)
                if (task.id == t) {
                    // State 2 marks an accepted task; TaskList and the task actions rely on these
                    // state numbers.
                    task.state = 2;
                    const auto p = setting.progress.find(t);
                    task.progress = p == setting.progress.end() ? 0 : p->second;
                }
    }
    return u;
}

// Silence is keyed by the request id, checked in the global list and, once logged in, in the
// user's own list; wrong_type is keyed by the reply's id. A silenced reply queues no frame but the
// caller still runs its own steps.
void WishService::Answer(Conn& c, Output& out, int requestId, const CMD_base& reply) {
    const auto user = c.userId ? users_.find(c.userId) : users_.end();
    if (settings_.silent.count(requestId) || (user != users_.end() && user->second.silent.count(requestId))) {
        Log(c, "silent: no answer to id " + std::to_string(requestId));
        return;
    }
    // -1 asks Encode for no retyped field.
    const int retype = settings_.wrongType && settings_.wrongType->first == reply.id ? settings_.wrongType->second : -1;
    Frame f = Encode(reply, retype);
    // A reply that encodes to an empty frame is dropped without a log line.
    if (f.empty()) return;
    Log(c, "-> " + MessageName(reply.id) + (retype >= 0 ? " (field " + std::to_string(retype) + " retyped)" : ""));
    out.frames.push_back(std::move(f));
}

// The token must be one recorded by OnLobbyLogin for this user; the proof is built from the stored
// password and the token's low 32 bits only. On success a fresh token from nextToken_ becomes both
// the session and the service token, and a repeated login replaces the previous one.
void WishService::Login(Conn& c, Output& out, const CMD_LoginReq& req) {
    CMD_Login_Rsp rsp;
    const auto tokens = issued_.find(req.nUserId);
    const auto password = passwords_.find(req.nUserId);
    if (tokens == issued_.end() || password == passwords_.end() || !tokens->second.count(req.nToken64)) {
        rsp.nResult = kLoginNoLobbyLogin;
    } else {
        crypto::CipherSettings cs;
        cs.proof_constant = proofConstant_;
        const std::u16string proof = crypto::MakePasswordProof(password->second, std::uint32_t(req.nToken64), cs);
        rsp.nResult = req.strPassword == proof ? 0 : kLoginBadProof;
    }
    if (rsp.nResult == 0) {
        c.userId = req.nUserId;
        c.token = nextToken_++;
        rsp.nSessionToken = c.token;
        rsp.nServiceToken = c.token;
        rsp.info.userId = req.nUserId;
        rsp.info.account = req.strAccount;
        UserOf(req.nUserId);
        Log(c, "login of user " + std::to_string(req.nUserId));
    } else {
        Log(c, "login refused: " + std::to_string(rsp.nResult));
    }
    Answer(c, out, CMD_LoginReq::kId, rsp);
    // A failed login closes the connection after its reply is queued, or without a reply when
    // silenced.
    if (rsp.nResult != 0) out.close = true;
}

// With accepted true it lists state-2 tasks; otherwise every task that is neither accepted nor
// finished. Finished tasks (state 3) never appear.
CMDTK_TaskListRsp WishService::TaskList(User& u, std::int32_t kind, bool accepted) {
    auto rsp = Stamped<CMDTK_TaskListRsp>(0, 0);
    rsp.nListKind = kind;
    for (const Task& t : u.tasks)
        if ((t.state == 2) == accepted && t.state != 3) rsp.arrTasks.push_back({t.value, t.goal, t.id});
    rsp.nCount = ListCount(rsp.arrTasks);
    return rsp;
}

// An unknown connection or an unparsable frame gives an empty output and keeps the connection
// open.
WishService::Output WishService::OnFrame(ConnId conn, const void* frame, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    Output out;
    const auto found = conns_.find(conn);
    if (found == conns_.end()) return out;
    Conn& c = found->second;
    wirepack::MsgRef<wirepack::IMsgReader> r(wirepack::NewMsgReader());
    if (!r || !FrameLengthOk(frame, length) || !r->Parse(frame)) {
        Log(c, "refused a frame that is no message");
        return out;
    }
    const std::uint16_t id = r->GetId();
    Log(c, "<- " + MessageName(id));
    // A login is handled before the token check, since no session token exists yet.
    if (id == CMD_LoginReq::kId) {
        CMD_LoginReq req;
        if (!req.FromReader(r.get())) {
            Log(c, "refused the login: a field is missing or of the wrong type");
            return out;
        }
        Login(c, out, req);
        return out;
    }
    // Any other request before a login closes the connection.
    if (c.token == 0) {
        Log(c, "refused " + MessageName(id) + ": not logged in");
        out.close = true;
        return out;
    }
    // A wrong token only refuses the message; the connection stays open.
    if (r->GetFieldType(0) != wirepack::FT_INT64 || r->GetInt64(0) != c.token) {
        Log(c, "refused " + MessageName(id) + ": not the session's token");
        return out;
    }
    User& u = UserOf(c.userId);
    const auto decode = [&](auto& msg) {
        if (msg.FromReader(r.get())) return true;
        Log(c, "refused " + MessageName(id) + ": a field is missing or of the wrong type");
        return false;
    };
    switch (id) {
    case CMDGA_Goals_Full_Req::kId: {
        CMDGA_Goals_Full_Req req;
        if (!decode(req)) break;
        auto rsp = Stamped<CMDGA__Goals_full_Rsp>(c.token, c.userId);
        rsp.nGoalId = req.nGoalId;
        // Goal id 0 asks for every goal.
        for (const WishGoal& g : settings_.goals)
            if (req.nGoalId == 0 || g.record.goalId == req.nGoalId) rsp.arrGoals.push_back(g.record);
        rsp.nCount = ListCount(rsp.arrGoals);
        Answer(c, out, id, rsp);
        break;
    }
    case CMDGA_list_goals_Req::kId: {
        CMDGA_list_goals_Req req;  // field 2 is 0 or 1, as clients send it
        if (!decode(req)) break;
        auto rsp = Stamped<CMDGA_list_goals_Rsp>(c.token, c.userId);
        rsp.nStatus = 1;
        // Each followed goal is sent twice, as id and as value.
        for (std::int32_t g : u.follow) {
            rsp.arrGoalIds.push_back(g);
            rsp.arrValues.push_back(g);
        }
        rsp.nCount = ListCount(rsp.arrGoalIds);
        Answer(c, out, id, rsp);
        break;
    }
    case CMDGA_exchange_goal_Req::kId: {
        CMDGA_exchange_goal_Req req;
        if (!decode(req)) break;
        auto rsp = Stamped<CMDGA_exchange_goals_Rsp>(c.token, c.userId);
        const WishGoal* g = Goal(req.nGoalId);
        const scenario::Account* a = Account(c.userId);
        // The amount of the first entry with that currency, or 0 when there is none.
        auto amount = [&](const std::vector<scenario::WalletEntry>& list, std::int32_t currency) {
            for (const auto& e : list)
                if (e.currency == currency) return e.amount;
            return std::int64_t(0);
        };
        bool ok = g && a;
        // Coupons use currency 3 in the wallet and need a non-zero price; fragments use the
        // wallet2 entry whose currency is the goal id. Example: goal 7 costing 10 fragments with
        // wallet2 {7: 12} gives result 0. Nothing is taken from the wallet.
        if (ok && req.nPayment == CMDGA_exchange_goal_Req::kPayCoupons)
            ok = g->record.couponPrice != 0 && amount(a->wallet, 3) >= g->record.couponPrice;
        else if (ok)
            ok = amount(a->wallet2, req.nGoalId) >= g->record.fragments;
        rsp.nResult = ok ? 0 : kRefused;
        Log(c, std::string("exchange of goal ") + std::to_string(req.nGoalId) + " with " +
                   (req.nPayment == CMDGA_exchange_goal_Req::kPayCoupons ? "coupons" : "fragments") + ": " +
                   (ok ? "done" : "refused"));
        Answer(c, out, id, rsp);
        break;
    }
    case CMDGA_interest_act_Req::kId: {
        CMDGA_interest_act_Req req;
        if (!decode(req)) break;
        auto rsp = Stamped<CMDGA_interest_act_Rsp>(c.token, c.userId);
        rsp.nOperation = req.nOperation;
        rsp.nGoalId = req.nGoalId;
        const auto at = std::find(u.follow.begin(), u.follow.end(), req.nGoalId);
        if (req.nOperation == kFollow) {
            // Follow is refused for an unknown goal, a goal already followed, or when three goals
            // are followed.
            rsp.nResult = !Goal(req.nGoalId) || at != u.follow.end() || u.follow.size() >= kMaxFollowed ? kRefused : 0;
            if (rsp.nResult == 0) {
                u.follow.push_back(req.nGoalId);
                AddGoalTasks(u, req.nGoalId);
            }
        } else {
            rsp.nResult = at == u.follow.end() ? kRefused : 0;
            if (rsp.nResult == 0) {
                u.follow.erase(at);
                std::erase_if(u.tasks, [&](const Task& t) { return t.goal == req.nGoalId; });
            }
        }
        Answer(c, out, id, rsp);
        break;
    }
    case CMD_RreshCountReq::kId: {
        // This request has no body to decode; the reply carries the refreshes used so far.
        auto rsp = Stamped<CMD_RreshCountRsp>(c.token, c.userId);
        rsp.nUsed = u.refreshes;
        rsp.nMode = CMD_RreshCountRsp::kModeCount;
        Answer(c, out, id, rsp);
        break;
    }
    case CMD_IDtaskgoodsReq::kId: {
        CMD_IDtaskgoodsReq req;
        if (!decode(req)) break;
        auto rsp = Stamped<CMD_IDtaskgoodsRsp>(c.token, c.userId);
        // One entry per requested goal and task setting listing it; unknown goals add nothing, and
        // a goal asked twice is listed twice.
        for (std::int32_t g : req.arrGoalIds)
            for (const WishTaskSetting& t : settings_.tasks)
                if (std::find(t.goals.begin(), t.goals.end(), g) != t.goals.end())
                    rsp.arrGoods.push_back({g, t.id, t.fragments});
        rsp.nCount = ListCount(rsp.arrGoods);
        Answer(c, out, id, rsp);
        break;
    }
    case CMDTK_TaskListReq::kId: {
        CMDTK_TaskListReq req;
        if (!decode(req)) break;
        // Only kTasksAccepted lists accepted tasks; any other list kind lists the open ones.
        auto rsp = TaskList(u, req.nListKind, req.nListKind == kTasksAccepted);
        rsp.nToken = c.token;
        rsp.nUserId = c.userId;
        Answer(c, out, id, rsp);
        break;
    }
    case CMDTK_TaskFullInfoReq::kId: {
        CMDTK_TaskFullInfoReq req;
        if (!decode(req)) break;
        auto rsp = Stamped<CMDTK_TaskFullInfoRsp>(c.token, c.userId);
        rsp.nTaskId = req.nTaskId;
        rsp.nDetailKind = req.nDetailKind;
        // An unknown task id gets a reply with zero records and zero values.
        if (const WishTaskSetting* t = TaskSetting(req.nTaskId)) {
            TaskDetailRecord d;
            d.taskId = t->id;
            d.name = t->name;
            TaskDetailText text;
            text.target = t->target;
            rsp.arrRecords.push_back(d);
            rsp.arrTexts.push_back(text);
            if (req.nDetailKind == kDetailAccepted) {
                TaskDetailValue v;
                // With the task under several goals, the last one's progress is sent.
                for (const Task& task : u.tasks)
                    if (task.id == t->id) v.progress = task.progress;
                rsp.arrValues.push_back(v);
            }
        }
        rsp.nRecordCount = ListCount(rsp.arrRecords);
        rsp.nValueCount = ListCount(rsp.arrValues);
        Answer(c, out, id, rsp);
        break;
    }
    case CMDTK_TaskActionReq::kId: {
        CMDTK_TaskActionReq req;
        if (!decode(req)) break;
        if (req.nAction == kTaskReplaceAll) {
            // Replace-all is refused once the refreshes used reach refresh_limit; the answer is
            // then an action reply rather than a list.
            if (u.refreshes >= settings_.refreshLimit) {
                auto rsp = Stamped<CMDTK_TaskActionRsp>(c.token, c.userId);
                rsp.nAction = req.nAction;
                rsp.nResult = kRefused;
                Answer(c, out, id, rsp);
                break;
            }
            ++u.refreshes;
            // Only open tasks get new values; accepted and finished ones keep theirs.
            for (Task& t : u.tasks)
                if (t.state == 1) t.value = nextValue_++;
            // The refreshed set is the whole answer.
            auto list = TaskList(u, kTasksRefreshed, false);
            list.nToken = c.token;
            list.nUserId = c.userId;
            Answer(c, out, id, list);
            break;
        }
        auto rsp = Stamped<CMDTK_TaskActionRsp>(c.token, c.userId);
        rsp.nAction = req.nAction;
        rsp.nTaskId = req.nTaskId;
        rsp.nGoalId = req.nGoalId;
        rsp.nResult = kRefused;
        for (Task& t : u.tasks) {
            if (t.id != req.nTaskId || t.goal != req.nGoalId) continue;
            // Accept needs state 1; give up and finish need state 2; any other action is refused.
            // Accept moves 1 to 2 with a new value, give up moves 2 back to 1 and clears progress,
            // finish moves 2 to 3.
            const int want = req.nAction == kTaskAccept ? 1 : 2;
            if (t.state != want || (req.nAction != kTaskAccept && req.nAction != kTaskGiveUp && req.nAction != kTaskFinish))
                break;
            t.state = req.nAction == kTaskAccept ? 2 : req.nAction == kTaskGiveUp ? 1 : 3;
            if (req.nAction == kTaskAccept) t.value = nextValue_++;
            if (req.nAction == kTaskGiveUp) t.progress = 0;
            rsp.nTaskValue = t.value;
            rsp.nResult = 0;
            // Only the first task matching both task and goal is considered.
            break;
        }
        Answer(c, out, id, rsp);
        break;
    }
    default:
        // Unknown requests get no reply and the connection stays open.
        Log(c, "ignored " + MessageName(id) + ": not a wish service request");
        break;
    }
    return out;
}

}  // namespace platform
