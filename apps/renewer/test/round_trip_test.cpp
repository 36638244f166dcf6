// The update client and the updater together: what velupd.dll stages from
// the local web server, renewer.exe moves in, after which the installation
// is current.
#include "test_tree.h"

#include "http_server.h"
#include "velupd.h"

#include <gtest/gtest.h>

using namespace renewer::testing;

namespace {

struct QuietLog final : platform::LogSink {
    void Line(const std::string&) override {}
};

// Widens the path byte by byte, so it holds only for an ASCII path; the drive prefix and the
// compile-time SCENARIO_DIR together name the folder the server serves.
std::wstring Www() {
    const std::string dir = "Z:" SCENARIO_DIR "/www";
    return std::wstring(dir.begin(), dir.end());
}

}  // namespace

TEST(UpdateRoundTrip, StagedByTheClientAppliedByTheUpdater) {
    QuietLog log;
    platform::HttpServer http(log);
    std::string error;
    // Port 0 lets the system pick a free port, which Port() then reports for the update URL.
    ASSERT_TRUE(http.Open({"127.0.0.1", 0}, std::filesystem::path(Www()), &error)) << error;
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(http.Port()) + L"/update/newer/lobby/";

    TestTree tree;
    // The old installation holds a readme, a file the served check list no longer names, and a
    // check list naming both.
    tree.Install({{L"readme-update.txt", "old readme"}, {L"obsolete.txt", "dropped by the new list"},
                  {L"update.cl", CheckListOf({L"readme-update.txt", L"obsolete.txt"})}});
    upd_init();
    ASSERT_EQ(upd_update(tree.Install().c_str(), url.c_str(), nullptr, tree.Staging().c_str(), nullptr, nullptr, 0),
              UPD_STAGED);
    // The updater gets the two folders and must exit with 0.
    EXPECT_EQ(ExitCodeOf(Start(Program(L"renewer.exe"),
                               L"/d:\"" + tree.Install() + L"\" /s:\"" + tree.Staging() + L"\" /quiet")),
              0);

    const std::wstring served = Www() + L"\\update\\newer\\lobby\\";
    // Keys are compared case-sensitively, so the served "Banner.TXT" must arrive installed as
    // "banner.txt".
    const Files expected{
        {L"readme-update.txt", TestTree::Read(served + L"readme-update.txt")},
        {L"LobbyDate\\更新说明.txt", TestTree::Read(served + L"LobbyDate\\更新说明.txt")},
        {L"resource\\update\\banner.txt", TestTree::Read(served + L"resource\\update\\Banner.TXT")},
        {L"update.cl", TestTree::Read(served + L"update.cl")},
    };
    // The whole tree is compared, so "obsolete.txt" must be gone and no extra file may remain.
    EXPECT_EQ(TestTree::Below(tree.Install()), expected);
    EXPECT_FALSE(TestTree::Exists(tree.Staging()));

    // A second run against the same server finds nothing newer.
    EXPECT_EQ(upd_update(tree.Install().c_str(), url.c_str(), nullptr, tree.Staging().c_str(), nullptr, nullptr, 0),
              UPD_CURRENT);
    upd_uninit();
    http.Stop();
}
