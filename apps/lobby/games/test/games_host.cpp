/*
 * Hosts the games pane and the match logic in a top-level window, and answers the logic's calls to
 * the lobby with fixed settings and records. Each protocol object given to Feed is written to
 * bytes and parsed back before the logic reads it. Every message the logic sends, each tip shown,
 * each log line and each window message the views post here is recorded under one mutex, so a test
 * on another thread can read copies. Run moves a function onto the window's thread by a sent
 * private message, while Pump and Drive handle queued messages through the framework's
 * pre-translation. FeedSampleLobby builds the zones, matches, plans and rooms that the window
 * tests and the preview read back.
 */
#include "games_host.h"

#include "lobby_messages.h"
#include "res/resource.h"
#include "testkit/window_test.h"
#include "tipsdlg.h"
#include "wide.h"
#include "windriver/windriver.h"
#include "wirepack/qwirepack.h"


using namespace protocol;

namespace {
// Private message whose lParam is the address of a std::function to call on the window's thread;
// Run sends it and OnRun calls it.
constexpr UINT WM_HOST_RUN = WM_APP + 1;
}

using Map = afx::MessageMap<GamesHost>;
// The views' four match messages and the private run message go to their handlers; every other
// message falls through to the base window's map.
const Map GamesHost::messageMap{&afx::CWnd::messageMap, {
    Map::On(WM_MATCH_SIGNUP, &GamesHost::OnMatchSignUp),
    Map::On(WM_MATCH_DETAILS, &GamesHost::OnMatchDetails),
    Map::On(WM_MATCH_OPER, &GamesHost::OnMatchOper),
    Map::On(WM_QUICK_SIGNUP, &GamesHost::OnQuickSignUp),
    Map::On(WM_HOST_RUN, &GamesHost::OnRun),
}};

// The logic takes references to this host, the pane and the process starter, which are declared
// before logic_ and so are built first. The pane then gets a pointer back to the logic.
GamesHost::GamesHost() : logic_(*this, pane_, starter_) { pane_.SetLogic(&logic_); }

// Ends the game programs the logic started, so a test leaves no child process running, and stops
// naming this window as the main window once it is gone.
GamesHost::~GamesHost() {
    logic_.TerminateGameProcesses();
    if (afx::MainWnd() == this) afx::SetMainWnd(nullptr);
}

bool GamesHost::Create(int width, int height) {
    // A function-local static runs the registration once per process, on the first Create; every
    // later host reuses the returned class name.
    static const wchar_t* cls = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"GamesHostWindow";
        ::RegisterClassExW(&wc);
        return L"GamesHostWindow";
    }();
    // Grows the wanted client size by the frame of an overlapped window, so that the client area,
    // which the pane fills, is exactly width by height.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    if (!CreateEx(0, cls, L"大厅", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                  RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top}, nullptr, 0))
        return false;
    // Made the main window before the pane exists, so that framework lookups of the main window
    // during and after the pane's creation find this host.
    afx::SetMainWnd(this);
    // The pane is a child of this window, placed at its top left and sized to the whole client
    // area.
    if (!pane_.Create(m_hWnd)) return false;
    pane_.Move(0, 0, width, height);
    pane_.Show(true);
    Show(true);
    return true;
}

// Follows the lobby's dispatch: the object is written and serialized, then a second packer parses
// those bytes. Only a parse that succeeds reaches the logic, so whatever the wire format drops is
// dropped in tests too. Both packers are released whatever the parse gave.
void GamesHost::Feed(const CMD_base& message) {
    auto* writer = new wirepack::QWirepack;
    message.ToWriter(writer);
    writer->Serialize();
    auto* reader = new wirepack::QWirepack;
    if (reader->Parse(writer->GetBuffer())) logic_.OnMessage(reader);
    reader->Release();
    writer->Release();
}

// Sent rather than posted, so the call returns only after fn has run on the window's thread.
// Passing fn by address is enough because the caller waits the whole time.
void GamesHost::Run(const std::function<void()>& fn) {
    CWindow::Send(WM_HOST_RUN, 0, reinterpret_cast<LPARAM>(&fn));
}

// lParam is the address that Run sent; the function object stays on Run's caller's stack until
// this returns.
LRESULT GamesHost::OnRun(WPARAM, LPARAM lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

// Handles everything already queued for this thread without waiting, and stops once the queue is
// empty. A message the framework's pre-translation takes is not dispatched again.
void GamesHost::Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (afx::PreTranslate(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Uses the same pre-translation as Pump, inside the testkit's loop that keeps handling messages
// while drive runs on its own thread.
void GamesHost::Drive(const std::function<void()>& drive) {
    testkit::DriveWhilePumping(drive, [](MSG& msg) { return afx::PreTranslate(msg); });
}

// The logic may call this from any thread. Each message's id is kept, and a sign-up request is
// also copied whole so tests can check its fields.
void GamesHost::Send(const CMD_base& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    sentIds_.push_back(message.id);
    if (const auto* s = dynamic_cast<const CMD_SignUpReq*>(&message)) signUps_.push_back(*s);
}

// Kept as wide text so that tests compare it with wide literals.
void GamesHost::Log(const std::u16string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(Wide(line));
}

namespace {

// The lobby's tip box, which keeps what its lines show once it is up and
// then, unless it is to stay, ends with OK.
class WatchedTips : public CTipsDlg {
public:
    // closeAtOnce comes from the host's closeTipsAtOnce: tests must not wait on a modal box, while
    // the preview leaves it on screen.
    WatchedTips(HWND parent, bool closeAtOnce) : CTipsDlg(parent), closeAtOnce_(closeAtOnce) {}
    std::wstring seen;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<WatchedTips> messageMap;

protected:
    BOOL OnInitDialog() override {
        CTipsDlg::OnInitDialog();
        Post(kLook);  // handled once the modal loop has shown the box
        return TRUE;
    }

private:
    static constexpr UINT kLook = WM_APP + 2;
    // Joins the seen text of the two lines, so a hidden or empty line adds nothing. Ending with
    // IDOK makes DoModal return IDOK, as if the player had pressed OK.
    LRESULT OnLook(WPARAM, LPARAM) {
        seen = wd::SeenText(Item(IDC_TIPS_LINE1)) + wd::SeenText(Item(IDC_TIPS_LINE2));
        if (closeAtOnce_) EndDialog(IDOK);
        return 0;
    }
    bool closeAtOnce_;
};
const afx::MessageMap<WatchedTips> WatchedTips::messageMap{&CTipsDlg::messageMap, {
    afx::MessageMap<WatchedTips>::On(WatchedTips::kLook, &WatchedTips::OnLook),
}};

}  // namespace

// Blocks in a modal loop until the box ends, which in tests happens at once through OnLook. The
// lock is taken only after DoModal returns, because the view handlers can run on this same thread
// during the modal loop and take mutex_ in Record. Only an IDOK end reports kTipOk; any other end
// gives 0.
int GamesHost::ShowTip(const matchdata::TipRequest& tip) {
    WatchedTips dialog(m_hWnd, closeTipsAtOnce);
    ApplyTipRequest(dialog, tip);
    const INT_PTR result = dialog.DoModal();
    std::lock_guard<std::mutex> lock(mutex_);
    tips_.push_back(tip.skin.empty() ? dialog.seen : Wide(tip.skin));
    return result == IDOK ? matchdata::kTipOk : 0;
}

// Texts come from the program's string table through the framework and are returned as UTF-16.
std::u16string GamesHost::String(matchdata::LobbyString id) { return U16(afx::LoadStr(static_cast<UINT>(id))); }

// Each getter returns a copy made under the lock, so a test thread can read while the window's
// thread keeps recording.
std::vector<std::uint16_t> GamesHost::SentIds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sentIds_;
}
std::vector<CMD_SignUpReq> GamesHost::SignUps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signUps_;
}
std::vector<std::wstring> GamesHost::Tips() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tips_;
}
std::vector<std::wstring> GamesHost::Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}
std::vector<GamesHost::ViewMessage> GamesHost::ViewMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return viewMessages_;
}
// Empties all five records together; tests call it before an action so that they see only what
// that action caused.
void GamesHost::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    sentIds_.clear();
    signUps_.clear();
    tips_.clear();
    log_.clear();
    viewMessages_.clear();
}

// The view handlers record before calling the logic, so the message is already on record if the
// logic opens a modal tip box before it returns.
void GamesHost::Record(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    viewMessages_.push_back({message, wParam, lParam});
}

// wParam and lParam are narrowed to the 32-bit values that the logic's entry points take.
LRESULT GamesHost::OnMatchSignUp(WPARAM w, LPARAM l) {
    Record(WM_MATCH_SIGNUP, w, l);
    logic_.MatchSignUp(static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l));
    return 0;
}
LRESULT GamesHost::OnMatchDetails(WPARAM w, LPARAM l) {
    Record(WM_MATCH_DETAILS, w, l);
    logic_.MatchDetails(static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l));
    return 0;
}
LRESULT GamesHost::OnMatchOper(WPARAM w, LPARAM l) {
    Record(WM_MATCH_OPER, w, l);
    logic_.MatchOper(static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l));
    return 0;
}
LRESULT GamesHost::OnQuickSignUp(WPARAM w, LPARAM l) {
    Record(WM_QUICK_SIGNUP, w, l);
    logic_.QuickSignUp(static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l));
    return 0;
}

// ---------------------------------------------------------------------------

namespace {

// Builds one add-to-list match entry as the server sends it, with a fixed server endpoint, 60
// players, a fee of 100 in currency 2, 6 to 60 players and a fixed rules text. The zone, id, game,
// kind, name, category, order key, tag and plans vary from call to call.
CMD_AllMatchInfoRsp Match(std::int32_t zone, std::int64_t id, std::int32_t game, std::int32_t kind, const char16_t* name,
                          const char16_t* category, std::int32_t order, std::int32_t tag,
                          std::vector<MatchPlan> plans) {
    CMD_AllMatchInfoRsp m;
    m.nFlag = kMatchListAdd;
    m.nServerIp = 0x0100007f;
    m.nServerPort = 9101;
    m.nGameId = game;
    m.nMatchId = id;
    m.strName = name;
    m.nOrderKey = order;
    m.nZoneId = zone;
    m.strCategory = category;
    m.nTag = tag;
    m.strDescriptionUrl = u"http://127.0.0.1:9180/rules.html";
    m.nMatchKind = kind;
    m.plans = std::move(plans);
    m.nPlayerCount = 60;
    m.nFeeCurrency = 2;
    m.nFeeAmount = 100;
    m.nMinPlayers = 6;
    m.nMaxPlayers = 60;
    m.strRules = u"第一名 1000晶豆\n第二名 500晶豆\n第三名 200晶豆";
    return m;
}

// Builds one room of the table-frame game, with its own port, six seats, play from two players,
// base amount 50, initial life 1000 and exchange percent 10. The level, fee and order key vary
// from call to call.
CMD_AllFreeMatch Room(std::int32_t zone, std::int64_t id, const char16_t* name, std::int32_t level, std::int32_t fee,
                      std::int32_t order) {
    CMD_AllFreeMatch r;
    r.nFlag = kMatchListAdd;
    r.nServerIp = 0x0100007f;
    r.nServerPort = 9102;
    r.nGameId = matchdata::kTableFrameGame;
    r.nMatchId = id;
    r.strName = name;
    r.nOrderKey = order;
    r.nZoneId = zone;
    r.nLevel = level;
    r.strDescriptionUrl = u"http://127.0.0.1:9180/rules.html";
    r.nPlayerCount = 6;
    r.nFeeCurrency = 2;
    r.nFeeAmount = fee;
    r.nMinPlayers = 2;
    r.nMaxPlayers = 6;
    r.nBaseAmount = 50;
    r.nInitialLife = 1000;
    r.nExchangePercent = 10;
    return r;
}

// A plan made from its id, a start as a packed number, a signed-up count and a state; the fourth
// field is true for every sample plan.
MatchPlan Plan(std::int64_t id, std::int64_t start, std::int32_t count, std::int32_t state) {
    return MatchPlan{id, start, count, true, state};
}

}  // namespace

// The game list, rank table and game config are set straight on the model. Everything else goes
// through Feed, so it passes the same decoding as server data. Each group of matches and of rooms
// is followed by an empty object of the same type, which the repeated-add test also feeds before
// it reads the tree.
void FeedSampleLobby(GamesHost& host) {
    auto& model = host.Logic().Model();
    model.games = {{matchdata::kTableFrameGame, u"牛牛", u"niuniu", u"1.0.0.0"},
                   {2301, u"斗地主", u"ddz", u"1.0.0.0"}};
    // Thresholds 0, 1000 and 5000. With 1200 in wallet entry 4, the window test expects 棋手 and 经验:
    // 1200/5000, that is, the band from 1000 up to the next threshold.
    model.rankTables[4105] = {{0, u"新手"}, {1000, u"棋手"}, {5000, u"高手"}};
    host.gameConfig = "[niuniu]\nversion=1.0.0.0\n[ddz]\nversion=1.0.0.0\n";

    CMD_FundAgentMoneyInfoRsp wallet;
    wallet.nUserId = host.userId;
    wallet.wallet = {{1, 5000}, {2, 20000}, {4, 1200}};
    host.Feed(wallet);

    CMD_LeftZoneIdList zones;
    zones.zones = {{101, u"牛牛赛区", 1, 4, 4105}, {102, u"斗地主赛区", 2, 4, 4105}, {103, u"休闲赛区", 3, 4, 0}};
    host.Feed(zones);

    // Plan starts are packed as the day number times 1,000,000 plus an hhmmss value, so 93000 is
    // 09:30:00 and 200000 is read back as 今天 20:00.
    const std::int64_t day = 20260310;
    // Three plans of one timed match: state 3 earlier today, state 1 tonight, and one for the next
    // day with nobody signed up. The window test expects the buttons matching, baoming and zhunbei
    // for them, in that order.
    host.Feed(Match(101, 5001, 4105, 2, u"牛牛定时赛", u"定时赛", 1, 3,
                    {Plan(7001, day * 1000000 + 93000, 12, 3), Plan(7002, day * 1000000 + 200000, 8, 1),
                     Plan(7003, (day + 1) * 1000000 + 200000, 0, 0)}));
    // The start-when-full plan has a start of 0, and its row reads 满6人开赛 from the match's minimum
    // of 6 players instead of a time.
    host.Feed(Match(101, 5002, 4105, 3, u"牛牛满人赛", u"满人赛", 2, 2, {Plan(7101, 0, 4, 1)}));
    host.Feed(Match(101, 5003, 2301, 2, u"斗地主晚场", u"定时赛", 3, 1, {Plan(7201, day * 1000000 + 213000, 20, 1)}));
    // State 4 gives this row the matchend button in the window test; state 2 on the next line
    // gives baomingend.
    host.Feed(Match(101, 5004, 2301, 2, u"斗地主早场", u"定时赛", 4, 0, {Plan(7301, day * 1000000 + 73000, 30, 4)}));
    host.Feed(Match(101, 5005, 2301, 2, u"斗地主午场", u"定时赛", 5, 0, {Plan(7401, day * 1000000 + 123000, 16, 2)}));
    host.Feed(CMD_AllMatchInfoRsp{});
    // Rooms of levels 12, 15 and 20 with fees 0, 1000 and 5000, in that order in the room list.
    host.Feed(Room(101, 6001, u"新手房", 12, 0, 1));
    host.Feed(Room(101, 6002, u"中级房", 15, 1000, 2));
    host.Feed(Room(101, 6003, u"高级房", 20, 5000, 3));
    host.Feed(CMD_AllFreeMatch{});
}
