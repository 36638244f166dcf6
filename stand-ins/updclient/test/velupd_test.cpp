// The update client against the local web server and its update trees
// (resources/scenario/www/update).
#include "velupd.h"

#include "http_server.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Discards the test server's log lines.
struct QuietLog final : platform::LogSink {
    void Line(const std::string&) override {}
};

fs::path Www() { return fs::path("Z:" SCENARIO_DIR) / "www"; }

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Relative paths of every file below a folder, "/" between parts.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) {
            const std::u8string name = fs::relative(it->path(), folder).generic_u8string();
            out.emplace_back(name.begin(), name.end());
        }
    std::sort(out.begin(), out.end());
    return out;
}

// Records every callback in call order; context points at the fixture's instance.
struct ProgressLog {
    std::mutex mutex;
    std::vector<std::pair<long long, long long>> calls;
    static void Callback(void* context, long long done, long long total) {
        auto* self = static_cast<ProgressLog*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->calls.emplace_back(done, total);
    }
};

class UpdateClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // Port 0 lets the system choose a free port, which Address reads back through Port().
        ASSERT_TRUE(http_.Open({"127.0.0.1", 0}, Www(), &error)) << error;
        upd_init();
    }
    static void TearDownTestSuite() {
        upd_uninit();
        http_.Stop();
    }
    void SetUp() override {
        // The process id and a counter make each test's root unique, so neither parallel test
        // processes nor consecutive tests share folders.
        root_ = fs::temp_directory_path() / ("velupd-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                             std::to_string(next_++));
        fs::create_directories(Local());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A non-ASCII name with a space checks wide-path handling of the installation folder.
    fs::path Local() const { return root_ / L"安装 目录"; }
    // Stage lies below root_ beside Local, so it neither is a root nor holds the installation.
    fs::path Stage() const { return root_ / "Update" / "Lobby"; }
    static std::wstring Address(const std::wstring& tree) {
        return L"http://127.0.0.1:" + std::to_wstring(http_.Port()) + L"/update/" + tree + L"/lobby/";
    }
    // The default empty alternative reaches the client as "no alternative".
    int Update(const std::wstring& url, const std::wstring& alt = L"") {
        return upd_update(Local().c_str(), url.c_str(), alt.c_str(), Stage().c_str(), &ProgressLog::Callback, &progress_,
                          0);
    }

    static inline QuietLog log_;
    static inline platform::HttpServer http_{log_};
    static inline int next_ = 0;
    fs::path root_;
    ProgressLog progress_;
};

// The served copy of the "newer" tree, for comparing staged bytes with their source.
const fs::path kNewer = fs::path("update") / "newer" / "lobby";

}  // namespace

TEST_F(UpdateClient, CurrentListStagesNothing) {
    // A stale file from an older run must be gone even when the answer is UPD_CURRENT.
    Write(Stage() / "stale.txt.cache", "left by an older run");
    EXPECT_EQ(Update(Address(L"current")), UPD_CURRENT);
    EXPECT_TRUE(FilesBelow(Stage()).empty());
    ASSERT_FALSE(progress_.calls.empty());
    EXPECT_EQ(progress_.calls.back().second, 0);
}

TEST_F(UpdateClient, NewerListStagesEveryFileAndTheList) {
    Write(Stage() / "stale.txt.cache", "left by an older run");
    ASSERT_EQ(Update(Address(L"newer")), UPD_STAGED);
    const std::vector<std::string> expected{"LobbyDate/更新说明.txt.cache", "readme-update.txt.cache",
                                            "resource/update/Banner.TXT.cache", "update.cl.cache"};
    EXPECT_EQ(FilesBelow(Stage()), expected);
    EXPECT_EQ(Read(Stage() / "update.cl.cache"), Read(Www() / kNewer / "update.cl"));
    EXPECT_EQ(Read(Stage() / L"LobbyDate" / L"更新说明.txt.cache"), Read(Www() / kNewer / L"LobbyDate" / L"更新说明.txt"));
    EXPECT_EQ(Read(Stage() / "resource/update/Banner.TXT.cache"), "banner v2\r\n");

    // Before the first file, after each, and the end with a total of 0.
    const long long total = 32 + 44 + 11;
    // Five calls: one before the first file, one after each of the three, and the closing one.
    ASSERT_EQ(progress_.calls.size(), 5u);
    EXPECT_EQ(progress_.calls.front(), std::make_pair(0LL, total));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_GT(progress_.calls[i].first, progress_.calls[i - 1].first);
        EXPECT_EQ(progress_.calls[i].second, total);
    }
    // After the third file done has reached the total.
    EXPECT_EQ(progress_.calls[3].first, total);
    EXPECT_EQ(progress_.calls.back(), std::make_pair(total, 0LL));
}

TEST_F(UpdateClient, StagesOnlyWhatDiffersFromTheInstallation) {
    Write(Local() / "readme-update.txt", Read(Www() / kNewer / "readme-update.txt"));
    // The installed folder differs from the list's LobbyDate only in case, and Windows paths
    // ignore case, so the file still counts as installed.
    Write(Local() / "LOBBYDATE" / L"更新说明.txt", Read(Www() / kNewer / L"LobbyDate" / L"更新说明.txt"));
    // Version 1 differs from the served version 2, so only this file and the list are staged.
    Write(Local() / "resource/update/Banner.TXT", "banner v1\r\n");
    ASSERT_EQ(Update(Address(L"newer")), UPD_STAGED);
    const std::vector<std::string> expected{"resource/update/Banner.TXT.cache", "update.cl.cache"};
    EXPECT_EQ(FilesBelow(Stage()), expected);

    // With the banner now current, the second run stages nothing and empties what the first
    // staged.
    Write(Local() / "resource/update/Banner.TXT", "banner v2\r\n");
    EXPECT_EQ(Update(Address(L"newer")), UPD_CURRENT);
    EXPECT_TRUE(FilesBelow(Stage()).empty());
}

TEST_F(UpdateClient, FileDroppedFromTheListIsAnUpdate) {
    // The installed list names old.dll, which the current list lacks, so the run is an update with
    // only the list staged.
    Write(Local() / "update.cl", "<checklist><file path=\"old.dll\" size=\"1\" ftime=\"1\" /></checklist>");
    ASSERT_EQ(Update(Address(L"current")), UPD_STAGED);
    EXPECT_EQ(FilesBelow(Stage()), std::vector<std::string>{"update.cl.cache"});
}

TEST_F(UpdateClient, AlternativeAddressServesWhenThePrimaryDoesNot) {
    const struct {
        std::wstring url, alt;
    } cases[] = {
        {Address(L"missing"), Address(L"newer")},
        {L"ftp://127.0.0.1/lobby/", Address(L"newer")},
        {L"http://127.0.0.1:1/lobby/", Address(L"newer")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Update(c.url, c.alt), UPD_STAGED);
        // Three files plus update.cl.cache, as in the newer-list test.
        EXPECT_EQ(FilesBelow(Stage()).size(), 4u);
    }
}

TEST_F(UpdateClient, FailuresLeaveNothingStaged) {
    const struct {
        std::wstring tree;
        int result;
    } cases[] = {
        {L"missing", UPD_NO_LIST},
        {L"broken", UPD_DOWNLOAD_FAILED},
        {L"fail500", UPD_DOWNLOAD_FAILED},
        {L"tampered", UPD_DOWNLOAD_FAILED},
        {L"traversal", UPD_BAD_LIST},
    };
    for (const auto& c : cases) {
        // The stale file is rewritten each round, since a failing run may empty the folder.
        Write(Stage() / "stale.txt.cache", "left by an older run");
        EXPECT_EQ(Update(Address(c.tree)), c.result) << std::string(c.tree.begin(), c.tree.end());
        const auto left = FilesBelow(Stage());
        // UPD_NO_LIST and UPD_BAD_LIST return before the staging folder is emptied, so only the
        // other failures must leave it empty.
        EXPECT_TRUE(c.result == UPD_NO_LIST || c.result == UPD_BAD_LIST || left.empty())
            << std::string(c.tree.begin(), c.tree.end());
        // No failure may stage the list, since its presence marks a complete staging.
        EXPECT_FALSE(fs::exists(Stage() / "update.cl.cache"));
    }
    // The traversal tree must not have written outside the staging folder, neither into root_ nor
    // into the folder above it.
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
    EXPECT_FALSE(fs::exists(Local().parent_path().parent_path() / "evil.txt"));
}

TEST_F(UpdateClient, RefusesFoldersItMustNotEmpty) {
    const std::wstring url = Address(L"newer");
    const fs::path local = Local();
    // A refused call empties nothing: neither the installation nor a folder holding it.
    Write(local / "kept.txt", "kept");
    Write(root_ / "beside.txt", "beside");
    EXPECT_EQ(upd_update(nullptr, url.c_str(), nullptr, Stage().c_str(), nullptr, nullptr, 0), UPD_BAD_ARGS);
    EXPECT_EQ(upd_update(local.c_str(), L"", nullptr, Stage().c_str(), nullptr, nullptr, 0), UPD_BAD_ARGS);
    EXPECT_EQ(upd_update(local.c_str(), url.c_str(), nullptr, L"", nullptr, nullptr, 0), UPD_BAD_ARGS);
    // A drive root is refused before anything is emptied.
    EXPECT_EQ(upd_update(local.c_str(), url.c_str(), nullptr, L"C:\\", nullptr, nullptr, 0), UPD_BAD_ARGS);
    // The installation itself as staging folder is refused.
    EXPECT_EQ(upd_update(local.c_str(), url.c_str(), nullptr, local.c_str(), nullptr, nullptr, 0), UPD_BAD_ARGS);
    // root_ holds the installation, so using it as staging folder is refused.
    EXPECT_EQ(upd_update(local.c_str(), url.c_str(), nullptr, root_.c_str(), nullptr, nullptr, 0), UPD_BAD_ARGS);
    // The refused calls removed nothing, inside the installation or beside it.
    EXPECT_EQ(Read(local / "kept.txt"), "kept");
    EXPECT_EQ(Read(root_ / "beside.txt"), "beside");
}
