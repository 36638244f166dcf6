// The server on real loopback sockets: its own instance on free ports, a
// client on the client library, and the program itself.
#include "platform_server.h"
#include "sockets.h"
#include "test_client.h"
#include "testkit/local_platform.h"

#include "crypto/login_cipher.h"
#include "protocol/match_messages.h"
#include "protocol/notice_messages.h"
#include "protocol/salary_messages.h"
#include "protocol/session_messages.h"

#include <windows.h>

#include <fstream>
#include <thread>

using namespace platform;
using namespace platform::testing;
using namespace protocol;

namespace {

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
public:
    // The folder name joins the process id and a per-process counter, so tests in parallel
    // processes, or several folders in one test, never share a path.
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("platform-server-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next_++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a folder that cannot be removed from throwing out of a
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    void Write(const std::filesystem::path& name, const std::string& content) const {
        // Parent folders are created first, so a name such as "www/a.txt" can be written in one
        // call. Binary mode keeps the UTF-8 bytes unchanged.
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

private:
    static inline int next_ = 0;
    std::filesystem::path path_;
};

// Ports of 0 ask for free ports. The names, ids, fee and seats are the values the tests assert.
// The push section sends the match start after a sign-up, and its after = 300 is the 300 ms the
// first test steps the clock through.
const std::string kScenario = R"(
[server]
line1 = 127.0.0.1:0
line2 = 127.0.0.2:0
http = 127.0.0.1:0
http_root = www

[account alice]
password = alice-pw
user_id = 10001
wallet = 2:500

[account carol]
password = carol-pw
user_id = 10003

[zone 1]
name = 牛牛赛区

[match 5001]
zone = 1
name = 牛牛定时赛
server = 127.0.0.1:0
fee_currency = 2
fee = 100
seats = 6
tables = 11:0:3:0

[plan 7001]
match = 5001
start = +600

[push start]
kind = match-start
from = signup
plan = 7001
after = 300
)";

// The server on its own ports, its timed replies and pushes on a clock the
// test moves.
struct Running {
    // The clock is declared before the platform, so it is built before its address reaches the
    // platform's constructor. The problems must be empty, but each test checks Started itself.
    explicit Running(const std::string& text, const TempFolder& folder) : platform(&clock) {
        platform.Start(text, folder.path());
        EXPECT_EQ(platform.Problems(), "");
    }
    int Connect(TestClient& c, const std::string& name) {
        // Listeners are looked up by the scenario's names ("line1", "match 5001"), and the
        // endpoint holds the port actually bound, not the 0 asked for.
        const auto& l = platform.Listener(name);
        return c.Connect(l.endpoint.host, l.endpoint.port);
    }
    void Advance(std::int64_t ms) {
        // Moving the clock alone changes nothing until the server looks again; Wake makes it
        // recheck its due replies and pushes against the new time.
        clock.Advance(ms);
        platform.Server().Wake();
    }
    // Held: time stands still except through Advance, so the timings in the tests are exact steps
    // rather than wall-clock waits.
    testkit::SteppedClock clock{testkit::SteppedClock::Held{}};
    testkit::LocalPlatform platform;
};

// Token, then login with the proof of `password`; the login result, or -1.
int LogIn(TestClient& c, const std::u16string& account, const std::u16string& password) {
    c.Send(CMD_TokenReq{});
    CMD_TokenRsp token;
    if (!c.Wait(token)) return -1;
    CMD_LoginReq req;
    req.strAccount = account;
    // The proof is made from the token the server just sent, cut to 32 bits. The same token goes
    // back in nToken so the server can pair the proof with it.
    req.strPassword = crypto::MakePasswordProof(password, std::uint32_t(token.nServerToken));
    req.nToken = token.nServerToken;
    c.Send(req);
    CMD_Login_Rsp rsp;
    // -1 covers a token or login reply that is missing or does not read; any other value is the
    // server's own result code.
    return c.Wait(rsp) ? rsp.nResult : -1;
}

// One HTTP exchange on a raw socket: the whole answer.
std::string Fetch(std::uint16_t port, const std::string& request) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in to = Address("127.0.0.1", port);
    // The 10 s receive timeout bounds the read loop if the server keeps the connection open. The
    // loop ends on close (recv returns 0), on error or on that timeout, and a failed connect
    // yields an empty answer.
    const DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string answer;
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        send(s, request.data(), int(request.size()), 0);
        char buffer[4096];
        for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, std::size_t(n));
    }
    closesocket(s);
    return answer;
}

}  // namespace

TEST(Server, LogsInListsSignsUpAndReceivesTheMatchStart) {
    TempFolder folder;
    Running run(kScenario, folder);
    ASSERT_TRUE(run.platform.Started());
    // Both lines ask for port 0, yet the server binds them to one and the same port.
    EXPECT_EQ(run.platform.Listener("line1").endpoint.port, run.platform.Listener("line2").endpoint.port);

    TestClient wrong;
    ASSERT_EQ(run.Connect(wrong, "line2"), 0);
    // A wrong password gives result 1; this connection is not used again.
    EXPECT_EQ(LogIn(wrong, u"alice", u"not-it"), 1);

    TestClient lobby;
    ASSERT_EQ(run.Connect(lobby, "line1"), 0);
    ASSERT_EQ(LogIn(lobby, u"alice", u"alice-pw"), 0);
    CMD_LeftZoneIdList zones;
    // The zone list arrives unasked after a successful login.
    ASSERT_TRUE(lobby.Wait(zones));
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.zones[0].name, u"牛牛赛区");

    CMD_AllMatchInfoReq list;
    list.nZoneId = 1;
    list.nListFlag = 1;
    lobby.Send(list);
    // The list comes as one reply per match, then a reply whose nFlag marks the end. With one
    // match that is exactly two replies.
    CMD_AllMatchInfoRsp match, end;
    ASSERT_TRUE(lobby.Wait(match));
    ASSERT_TRUE(lobby.Wait(end));
    EXPECT_EQ(match.nMatchId, 5001);
    EXPECT_EQ(match.strName, u"牛牛定时赛");
    ASSERT_EQ(match.plans.size(), 1u);
    EXPECT_EQ(end.nFlag, kMatchListEnd);
    const auto& own = run.platform.Listener("match 5001").endpoint;
    // MatchServerPort turns the reply's port field into the port the match's own server listens
    // on.
    EXPECT_EQ(MatchServerPort(match.nServerPort), own.port);

    CMD_SignUpReq signUp;
    signUp.nWho = 10001;
    signUp.nPlanId = 7001;
    signUp.nMatchId = 5001;
    // Fee type and count match the scenario's fee_currency and fee for match 5001.
    signUp.nFeeType = 2;
    signUp.nFeeCount = 100;
    lobby.Send(signUp);
    CMD_SignUpRsp signed_;
    ASSERT_TRUE(lobby.Wait(signed_));
    EXPECT_EQ(signed_.nResult, 0);
    CMD_PlanCountChanged count;
    ASSERT_TRUE(lobby.Wait(count));
    // The sign-up also pushes the plan's new count, 1 after alice.
    EXPECT_EQ(count.plans[0].count, 1);
    // The start comes 300 ms after the sign-up, not before.
    run.Advance(299);
    // The echo is a round trip after the clock moved. Once it is in, any push sent before it has
    // arrived too, so reading Arrivals does not race the push.
    lobby.Send(CMD_SpeedReq{});
    CMD_SpeedRsp echo;
    ASSERT_TRUE(lobby.Wait(echo));
    const auto before = lobby.Arrivals();
    EXPECT_EQ(std::count(before.begin(), before.end(), CMD_PlayerHaveMatchStart::kId), 0);
    // At the 300th millisecond the push is due and must arrive.
    run.Advance(1);
    CMD_PlayerHaveMatchStart start;
    ASSERT_TRUE(lobby.Wait(start));
    EXPECT_EQ(start.nUserId, 10001);
    EXPECT_EQ(start.nPlanId, 7001);
    // The start names the match's own server, the same host and port the platform bound for "match
    // 5001".
    EXPECT_EQ(start.nServerIp, AddressWord(own.host));
    EXPECT_EQ(start.nServerPort, own.port);

    // The match's own server: the status tables and the return right.
    TestClient wealth;
    ASSERT_EQ(wealth.Connect(own.host, std::uint16_t(start.nServerPort)), 0);
    // The same connection reaches the status query and the right query, both answered by the
    // match's own server.
    wealth.Send(CMD_MatchStatusQuery{});
    CMD_MatchListRsp tables;
    ASSERT_TRUE(wealth.Wait(tables));
    ASSERT_EQ(tables.tables.size(), 1u);
    EXPECT_EQ(tables.nSeats, 6);
    CMDMS_HasRight ask;
    ask.nUserId = 10001;
    wealth.Send(ask);
    CMDMS_HasRight right;
    ASSERT_TRUE(wealth.Wait(right));
    // Alice holds no return right on the match server in this scenario.
    EXPECT_FALSE(right.bRight);

    // Every message went through the log in its text form, the proof masked.
    const std::string log = run.platform.log.All();
    // "<-" marks a message the server received, "->" one it sent.
    EXPECT_NE(log.find("<- CMD_SignUpReq"), std::string::npos);
    EXPECT_NE(log.find("-> CMD_PlayerHaveMatchStart"), std::string::npos);
    // Field 3 of the login request, the password proof, appears only as ***.
    EXPECT_NE(log.find("fdata_3=***"), std::string::npos);
    const std::u16string proof = crypto::MakePasswordProof(u"alice-pw", 1001);
    // The proof is turned char by char into a narrow string to search the log for it as plain
    // text.
    EXPECT_EQ(log.find(std::string(proof.begin(), proof.end())), std::string::npos);
}

// A lobby on the second line reaches a match's own server through the
// second line's address (gamesvrlist.cfg): the server answers there too.
TEST(Server, MatchServerAnswersOnBothLines) {
    TempFolder folder;
    Running run(kScenario, folder);
    ASSERT_TRUE(run.platform.Started());
    const auto& own = run.platform.Listener("match 5001").endpoint;
    // The same port is tried on two hosts: the match server's own host and the second line's host.
    for (const std::string& host : {own.host, run.platform.Listener("line2").endpoint.host}) {
        // Labels any failure inside the loop with the host tried.
        SCOPED_TRACE(host);
        TestClient wealth;
        ASSERT_EQ(wealth.Connect(host, own.port), 0);
        wealth.Send(CMD_MatchStatusQuery{});
        CMD_MatchListRsp tables;
        ASSERT_TRUE(wealth.Wait(tables));
        EXPECT_EQ(tables.tables.size(), 1u);
    }
}

// A port another program listens on is not ours: the server says it cannot
// listen there rather than start with that program answering its clients.
TEST(Server, RefusesAPortAnotherProgramListensOn) {
    // Binding to port 0 and listening takes a port the system picks, so the test never depends on
    // a fixed port being free.
    const SOCKET other = BoundSocket("127.0.0.1", 0);
    ASSERT_NE(other, INVALID_SOCKET);
    ASSERT_EQ(listen(other, SOMAXCONN), 0);
    const std::string taken = "127.0.0.1:" + std::to_string(LocalPort(other));
    std::string text = kScenario;
    text.replace(text.find("line1 = 127.0.0.1:0"), 19, "line1 = " + taken);

    TempFolder folder;
    testkit::LocalPlatform platform;
    // Start fails, and Problems names both the address and the line it was asked for.
    EXPECT_FALSE(platform.Start(text, folder.path()));
    EXPECT_NE(platform.Problems().find("could not listen on " + taken + " (line1)"), std::string::npos)
        << platform.Problems();
    closesocket(other);
}

TEST(Server, EachInjectedFaultIsObservedByTheClient) {
    TempFolder folder;
    // Each fault names what it hooks, either a message id in on or accept on a named listener,
    // plus an action. account narrows the fault to one account, and the test relies on times = 1
    // to make a fault fire once.
    Running run(kScenario + R"(
[fault slow]
on = 1287
action = delay 3000
[fault cut]
on = 2068
action = drop
[fault no-token]
on = 257
action = wrong-type 0
times = 1
[fault barred]
on = 259
action = result 5
account = carol
[fault mute]
on = 2051
action = silent
[fault closed]
on = accept
listener = line2
action = refuse
[fault door]
on = accept
listener = match 5001
action = drop
)",
                folder);
    ASSERT_TRUE(run.platform.Started());

    // Refused: nothing listens on line 2.
    TestClient refused;
    // A refused accept makes the connect return a nonzero error.
    EXPECT_NE(run.Connect(refused, "line2"), 0);
    // Dropped at once on the match's own server.
    TestClient dropped;
    ASSERT_EQ(run.Connect(dropped, "match 5001"), 0);
    // A dropped accept lets the connect succeed, after which the server closes the connection.
    EXPECT_TRUE(dropped.WaitDisconnected());

    // A field of the wrong type: the token reply does not read.
    TestClient c;
    ASSERT_EQ(run.Connect(c, "line1"), 0);
    c.Send(CMD_TokenReq{});
    // The token reply is taken by id alone, since its field was retyped. The fault fired once, so
    // the LogIn below gets an ordinary token reply.
    EXPECT_FALSE(c.WaitFrame(CMD_TokenRsp::kId).empty());
    ASSERT_EQ(LogIn(c, u"alice", u"alice-pw"), 0);

    // A delayed reply comes when its time has come, after the answer to a
    // later request.
    CMD_AllMatchInfoReq list;
    list.nZoneId = 1;
    list.nListFlag = 1;
    c.Send(list);
    // Sent right after the list request, this speed request is answered at once while the list
    // reply waits for its delay.
    c.Send(CMD_SpeedReq{});
    CMD_SpeedRsp first;
    ASSERT_TRUE(c.Wait(first));
    // 2999 ms is one short of the 3000 ms delay, so the list reply must still be missing after a
    // second echo.
    run.Advance(2999);
    c.Send(CMD_SpeedReq{});
    ASSERT_TRUE(c.Wait(first));
    const auto early = c.Arrivals();
    EXPECT_EQ(std::count(early.begin(), early.end(), CMD_AllMatchInfoRsp::kId), 0);
    run.Advance(1);
    CMD_AllMatchInfoRsp match;
    ASSERT_TRUE(c.Wait(match));
    const auto order = c.Arrivals();
    const auto speed = std::find(order.begin(), order.end(), CMD_SpeedRsp::kId);
    const auto late = std::find(order.begin(), order.end(), CMD_AllMatchInfoRsp::kId);
    // The arrival order shows the first echo came before the list reply, although it was asked for
    // later.
    EXPECT_LT(speed - order.begin(), late - order.begin());

    // A silent request gets nothing while a later one is answered.
    CMD_FundAgentMoneyInfoReq wallet;
    wallet.nUserId = 10001;
    c.Send(wallet);
    c.Send(CMD_SpeedReq{});
    CMD_SpeedRsp echo;
    // The echo, sent after the silent request, arriving first lets the test see the silence
    // without sitting out a timeout.
    ASSERT_TRUE(c.Wait(echo));
    const auto arrived = c.Arrivals();
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), CMD_FundAgentMoneyInfoRsp::kId), 0);

    // A refused login, for carol only.
    TestClient carol;
    ASSERT_EQ(run.Connect(carol, "line1"), 0);
    // 259 is the id the text form gives CMD_LoginReq (see the wire tests). The fault's result 5
    // applies to carol only, since alice logged in earlier on the same server.
    EXPECT_EQ(LogIn(carol, u"carol", u"carol-pw"), 5);

    // Dropped connection.
    c.Send(CMD_SalaryInfoReq{});
    // The drop fault closes the connection instead of answering.
    EXPECT_TRUE(c.WaitDisconnected());
}

TEST(Server, ServesTheWebFolder) {
    TempFolder folder;
    // secret.txt lies outside www, the scenario's http_root, so no request may reach it.
    folder.Write("www/a.txt", "牛牛");
    folder.Write("www/index.html", "<p>home</p>");
    folder.Write("secret.txt", "no");
    // A .redirect file answers for the page named without the suffix. "{gourl}" is filled in from
    // the query's gourl parameter.
    folder.Write("www/jump.html.redirect", "{gourl}\n");
    folder.Write("www/away.html.redirect", "http://example.com/\n");
    Running run(kScenario, folder);
    ASSERT_TRUE(run.platform.Started());
    const std::uint16_t port = run.platform.Server().HttpPort();
    ASSERT_NE(port, 0);
    struct Case {
        std::string request;
        const char* status;
        const char* body;
    };
    // Each case gives a request, the status line the answer must begin with, and the body when one
    // is checked (nullptr skips the body). "/" serves index.html even with a query. A parent step
    // is refused whether written plainly or percent-encoded. A redirect file holding an absolute
    // URL answers 500.
    const Case cases[] = {
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", "牛牛"},
        {"GET /?from=lobby HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "<p>home</p>"},
        {"HEAD /a.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", nullptr},
        {"GET /missing.png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", nullptr},
        {"GET /../secret.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", nullptr},
        {"GET /%2e%2e/secret.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", nullptr},
        {"POST /a.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", nullptr},
        {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr},
        {"GET /jump.html?flag=0&gourl=/a.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 302 Found", "moved\n"},
        {"GET /away.html HTTP/1.1\r\n\r\n", "HTTP/1.1 500 Internal Server Error", nullptr},
    };
    for (const auto& c : cases) {
        const std::string answer = Fetch(port, c.request);
        // rfind from position 0 tests that the answer starts with the status line.
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.request << "\n" << answer;
        if (c.body) {
            // The body is everything after the first blank line.
            EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), c.body) << c.request;
        }
    }
    // HEAD answers 200 but without the file's content.
    EXPECT_EQ(Fetch(port, "HEAD /a.txt HTTP/1.1\r\n\r\n").find("牛牛"), std::string::npos);
    // The gourl value comes back as the Location header.
    EXPECT_NE(Fetch(port, "GET /jump.html?gourl=/a.txt HTTP/1.1\r\n\r\n").find("\r\nLocation: /a.txt\r\n"), std::string::npos);
    const std::string log = run.platform.log.All();
    // Each HTTP request is logged with its method, path and status.
    EXPECT_NE(log.find("GET /a.txt -> 200"), std::string::npos);
    EXPECT_NE(log.find("GET /missing.png -> 404"), std::string::npos);
}

namespace {

// The program beside this test, started with its output on pipes.
class Program {
public:
    explicit Program(const std::wstring& arguments) {
        wchar_t self[MAX_PATH];
        // The server program is looked for in the folder of the running test executable.
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring exe = (std::filesystem::path(self).parent_path() / L"platform-server.exe").wstring();
        // Inheritable, so the child can receive the pipes' write ends as its stdout and stderr.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outWrite, errWrite;
        CreatePipe(&out_, &outWrite, &inherit, 0);
        CreatePipe(&err_, &errWrite, &inherit, 0);
        // The read ends stay with the parent; only the write ends are handed to the child.
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = outWrite;
        si.hStdError = errWrite;
        // The executable path is quoted so a path with spaces stays one argument.
        std::wstring line = L"\"" + exe + L"\" " + arguments;
        started_ = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &si, &pi_);
        // The parent's copies of the write ends are closed, so once the child ends, ReadFile fails
        // and each drain thread finishes.
        CloseHandle(outWrite);
        CloseHandle(errWrite);
        EXPECT_TRUE(started_) << GetLastError();
        // Both pipes are read as output comes, so the child never blocks on a full pipe and the
        // text can be searched while it runs.
        outReader_ = std::thread([this] { Drain(out_, &stdout_); });
        errReader_ = std::thread([this] { Drain(err_, &stderr_); });
    }
    ~Program() {
        if (started_) {
            // The program is ended by force first, so its pipes close and the joins below can
            // return.
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 10000);
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
        outReader_.join();
        errReader_.join();
        CloseHandle(out_);
        CloseHandle(err_);
    }

    // Waits until the output holds `text`; its output so far either way.
    std::string WaitOutput(const std::string& text) {
        std::unique_lock<std::mutex> lock(mutex_);
        // ended_ == 2 means both pipes have closed and no more text can come.
        changed_.wait_for(lock, kWait, [&] { return stdout_.find(text) != std::string::npos || ended_ == 2; });
        return stdout_;
    }

    // The exit code, or -1 when it did not end in time.
    int Wait(std::string* errors) {
        // Waits up to 20 s for the exit. -1 also covers a program that never started.
        if (!started_ || WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        std::unique_lock<std::mutex> lock(mutex_);
        // After the exit, this waits for both readers so stderr is complete before it is copied.
        changed_.wait_for(lock, kWait, [&] { return ended_ == 2; });
        *errors = stderr_;
        return int(code);
    }

private:
    void Drain(HANDLE pipe, std::string* into) {
        char buffer[4096];
        DWORD n = 0;
        // The loop stops when the child's write end closes and ReadFile fails, or when a read
        // returns no bytes.
        while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            into->append(buffer, n);
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Each reader adds one when its pipe ends, so the count reaches 2 only after both pipes
        // are drained.
        ++ended_;
        changed_.notify_all();
    }

    PROCESS_INFORMATION pi_{};
    bool started_ = false;
    HANDLE out_ = nullptr, err_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string stdout_, stderr_;
    int ended_ = 0;
    std::thread outReader_, errReader_;
};

}  // namespace

TEST(Program, PrintsItsAddressesAndServes) {
    TempFolder folder;
    folder.Write("scenario.ini", kScenario);
    Program program(L"--scenario \"" + (folder.path() / "scenario.ini").wstring() + L"\"");
    // "ready" follows the address lines, so the output searched below already holds them.
    const std::string out = program.WaitOutput("ready");
    ASSERT_NE(out.find("ready"), std::string::npos) << out;
    const std::size_t at = out.find("line1 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << out;
    const auto port = std::uint16_t(std::stoi(out.substr(at + 16)));
    // The second line is printed with the same port as the first.
    EXPECT_NE(out.find("line2 127.0.0.2:" + std::to_string(port)), std::string::npos) << out;
    EXPECT_NE(out.find("match 5001 127.0.0.1:"), std::string::npos) << out;
    EXPECT_NE(out.find("http 127.0.0.1:"), std::string::npos) << out;

    TestClient c;
    ASSERT_EQ(c.Connect("127.0.0.1", port), 0);
    CMD_SpeedReq probe;
    probe.nCounter = 42;
    c.Send(probe);
    CMD_SpeedRsp echo;
    ASSERT_TRUE(c.Wait(echo));
    // The echo returns the counter it was sent.
    EXPECT_EQ(echo.nCounter, 42);
    // The program logs its messages on stdout, so the sent reply shows up in the output.
    EXPECT_NE(program.WaitOutput("-> CMD_SpeedRsp").find("-> CMD_SpeedRsp"), std::string::npos);
}

TEST(Program, RefusesBadArgumentsAndBadScenarios) {
    TempFolder folder;
    folder.Write("bad.ini", "[server]\nline1 = 10.0.0.1:80\n");
    folder.Write("fault.ini", "[fault f]\non = 262\naction = drop\n");
    struct Case {
        std::wstring arguments;
        const char* message;
    };
    // Each case must end the program with exit code 2 and a message on stderr. For a bad scenario
    // the message names the file, the line and the entry at fault.
    const Case cases[] = {
        {L"", "no scenario given"},
        {L"--port 5", "unknown or repeated argument"},
        {L"--scenario \"" + (folder.path() / "missing.ini").wstring() + L"\"", "cannot be read"},
        {L"--scenario \"" + (folder.path() / "bad.ini").wstring() + L"\"", "bad.ini: line 2: line1:"},
        {L"--scenario \"" + (folder.path() / "fault.ini").wstring() + L"\"", "line 1: on = 262"},
    };
    for (const auto& c : cases) {
        Program program(c.arguments);
        std::string errors;
        EXPECT_EQ(program.Wait(&errors), 2) << c.message;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}
