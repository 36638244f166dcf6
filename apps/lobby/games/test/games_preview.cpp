// The games pane filled with a sample lobby, for people to look at
// (scripts/screenshot OUT.png 大厅 games_preview.exe [plans|signup|full|process|tables|scrolled|rules]),
// the sign-up dialog's details page (比赛详情 ... details) and the tip boxes of the match replies
// (提示 ... withdrawn|refused|subsidy). The match pages are the platform server's, served here.
#include "dskin.h"
#include "preview_args.h"
#include "testkit/window_test.h"
#include "games_host.h"
#include "http_server.h"
#include "res/games_resource.h"

#include <filesystem>
#include <string>

namespace {

class PreviewApp : public afx::CWinApp {
public:
    // Loads the skin, creates the host over the sample lobby and then puts the pane into the state
    // that the command line's variant names; with no known variant the plain lobby stays.
    bool InitInstance() override {
        afx_test::PreviewArgs args;
        ParseCommandLine(args);
        const std::wstring folder = testkit::ModuleDir();
        // Loaded from beside the program before any window exists, so every window is created
        // under the skin.
        dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0);
        // Copies each wchar_t to a char16_t; on Windows both hold UTF-16.
        host_.folder = std::u16string(folder.begin(), folder.end());
        GamesPaneSettings settings;
        settings.rankInfoText = L"[查看称号晋级条件]";
        host_.Pane().SetSettings(settings);
        if (!host_.Create()) return false;
        FeedSampleLobby(host_);
        auto& model = host_.Logic().Model();
        // Serves the scenario's www folder on a port the system picks, then points every match of
        // the three zones at its rules page. If the server does not open, the sample's own page
        // addresses stay.
        if (web_.Open({"127.0.0.1", 0}, std::filesystem::path(SCENARIO_DIR) / "www", nullptr)) {
            const std::string page = "http://127.0.0.1:" + std::to_string(web_.Port()) + "/rules.html";
            for (std::int32_t zone : {101, 102, 103})
                if (const auto* list = model.ZoneList(zone))
                    for (matchdata::MatchRecord* r : *list) r->descriptionUrl = std::u16string(page.begin(), page.end());
        }
        // Opens every match row that has plan rows below it, walking each group and then its
        // matches.
        if (args.variant == L"plans") {
            auto& tree = host_.Pane().MatchTree();
            for (HTREEITEM g = tree.GetRootItem(); g; g = tree.GetNextSiblingItem(g))
                for (HTREEITEM m = tree.GetChildItem(g); m; m = tree.GetNextSiblingItem(m))
                    if (tree.ItemHasChildren(m)) tree.Expand(m, TVE_EXPAND);
        } else if (args.variant == L"signup") {
            host_.Pane().ShowSignupDialog(model.FindMatch64(101, 5003)->key, 7201);
        } else if (args.variant == L"full") {
            host_.Pane().ShowSignupDialog(model.FindMatch64(101, 5002)->key, 7101);
        } else if (args.variant == L"process") {
            host_.Pane().ShowMatchProcess(model.FindMatch64(101, 5004)->key, 7301);
        } else if (args.variant == L"withdrawn" || args.variant == L"refused") {
            protocol::CMD_SignUpRsp reply;
            reply.nWho = host_.userId;
            reply.nPlanId = 7201;
            reply.nMatchId = 5003;
            reply.nOper = args.variant == L"withdrawn" ? 1 : 0;
            reply.nResult = args.variant == L"withdrawn" ? 0 : 2;
            host_.closeTipsAtOnce = false;
            host_.Feed(reply);
        } else if (args.variant == L"subsidy") {
            protocol::CMD_FundAgentMoneyInfoRsp wallet;
            wallet.nUserId = host_.userId;
            wallet.nResult = protocol::CMD_FundAgentMoneyInfoRsp::kWalletWithSubsidy;
            wallet.wallet = {{2, 500}};
            host_.closeTipsAtOnce = false;
            host_.Feed(wallet);
        } else if (args.variant == L"details") {
            host_.Pane().ShowSignupDialog(model.FindMatch64(101, 5003)->key, 7201);
            // Posted, so the details click is handled only after the sign-up dialog has finished
            // showing.
            host_.Pane().SignupDialog()->Post(WM_COMMAND, IDC_SIGNUP_MATCH_INFO);
        } else if (args.variant == L"tables" || args.variant == L"scrolled" || args.variant == L"rules") {
            host_.Pane().PrepareMatchDisplay(model.FindMatch64(101, 6002)->key, args.variant == L"rules");
            std::vector<matchdata::IMatchViews::Table> tables;
            // Seat counts cycle from 0 to 6 by i % 7, with table ids from 900; the scrolled
            // picture takes 30 tables.
            const int count = args.variant == L"scrolled" ? 30 : 14;
            for (int i = 0; i < count; ++i) tables.push_back({i % 7, 6, 900 + i});
            host_.Pane().ShowMatchTables(tables, 6);
            // Posted, so the scroll is handled after the display has taken the tables.
            if (args.variant == L"scrolled")
                host_.Pane().ShowDialog()->Post(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 180));
        }
        return true;
    }

private:
    // Discards the web server's log lines.
    class QuietLog final : public platform::LogSink {
    public:
        void Line(const std::string&) override {}
    };
    QuietLog log_;
    // Declared after log_, so the sink is built before the server that takes it and is destroyed
    // after it.
    platform::HttpServer web_{log_};
    GamesHost host_;
};

PreviewApp app;

}  // namespace
