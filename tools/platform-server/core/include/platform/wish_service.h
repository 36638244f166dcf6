// The wish server: logins checked against the tokens the lobby server
// issued, the goal and task services of each user, and the faults a
// scenario asks for. Read from the scenario's [wish], [goal ID],
// [wishtask ID] and [wishuser NAME] sections.
//
// Thread-safety: every public operation may be called from any thread; one
// lock orders them.
#pragma once

#include "platform/platform.h"
#include "protocol/session_messages.h"
#include "protocol/task_messages.h"
#include "scenario/scenario.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

struct WishGoal {
    protocol::GoalRecord record;
};

struct WishTaskSetting {
    std::int32_t id = 0;
    std::vector<std::int32_t> goals;  // offered for each of these goals
    std::u16string name;
    std::int32_t target = 1;
    std::int32_t fragments = 1;  // earned for the goal
};

struct WishUserSetting {
    std::u16string account;
    std::vector<std::int32_t> follow;
    std::vector<std::int32_t> accepted;
    std::map<std::int32_t, std::int32_t> progress;  // task -> progress of an accepted task
    std::int32_t refreshes = 0;
    std::set<int> silent;  // request ids of this account left unanswered
};

struct WishSettings {
    scenario::Endpoint listen{"127.0.0.1", 0};
    std::int32_t refreshLimit = 4;
    std::set<int> silent;             // request ids left unanswered
    std::optional<std::pair<int, int>> wrongType;  // reply id, field sent with the wrong type
    std::vector<WishGoal> goals;
    std::vector<WishTaskSetting> tasks;
    std::vector<WishUserSetting> users;
};

// Reads the wish sections; problems with their lines. None when the
// scenario has no [wish] section.
std::optional<WishSettings> ReadWishSettings(const scenario::Scenario& sc, std::vector<scenario::Diagnostic>& problems);

class WishService {
public:
    WishService(WishSettings settings, const scenario::Scenario& sc, std::uint32_t proofConstant, LogSink& log);

    const scenario::Endpoint& Listen() const { return settings_.listen; }

    // A lobby login: the tokens the lobby server issued to the user.
    void OnLobbyLogin(std::int64_t userId, const std::u16string& password, std::int64_t sessionToken,
                      std::int32_t serverToken);

    struct Output {
        std::vector<Frame> frames;
        bool close = false;
    };
    void OnConnect(ConnId conn, const std::string& peer);
    Output OnFrame(ConnId conn, const void* frame, std::size_t length);
    void OnDisconnect(ConnId conn);

private:
    struct Task {
        std::int32_t id = 0;
        std::int32_t goal = 0;
        std::int32_t state = 1;  // 1 available, 2 accepted, 3 finished
        std::int64_t value = 0;
        std::int32_t progress = 0;
    };
    struct User {
        std::vector<std::int32_t> follow;
        std::vector<Task> tasks;  // of the followed goals
        std::int32_t refreshes = 0;
        std::set<int> silent;
    };
    struct Conn {
        std::string label;
        std::int64_t userId = 0;
        std::int64_t token = 0;  // the wish session token, 0 before the login
    };

    void Answer(Conn& c, Output& out, int requestId, const protocol::CMD_base& reply);
    void Login(Conn& c, Output& out, const protocol::CMD_LoginReq& req);
    User& UserOf(std::int64_t userId);
    void AddGoalTasks(User& u, std::int32_t goal);
    const WishGoal* Goal(std::int32_t id) const;
    const WishTaskSetting* TaskSetting(std::int32_t id) const;
    const scenario::Account* Account(std::int64_t userId) const;
    void Log(const Conn& c, const std::string& text);
    protocol::CMDTK_TaskListRsp TaskList(User& u, std::int32_t kind, bool accepted);

    WishSettings settings_;
    const scenario::Scenario& sc_;
    std::uint32_t proofConstant_;
    LogSink& log_;
    std::mutex mutex_;
    std::map<std::int64_t, std::set<std::int64_t>> issued_;  // user -> tokens the lobby issued
    std::map<std::int64_t, std::u16string> passwords_;       // user -> password of the lobby login
    std::map<std::int64_t, User> users_;
    std::map<ConnId, Conn> conns_;
    std::int64_t nextToken_ = 0x7A000001;
    std::int64_t nextValue_ = 5000;
    std::uint64_t serial_ = 1;
};

}  // namespace platform
