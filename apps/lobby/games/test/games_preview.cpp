// The games pane filled with a sample lobby, for people to look at
// (scripts/screenshot OUT.png 大厅 games_preview.exe [plans|signup|full|process|tables]), and the tip
// boxes of the match replies (scripts/screenshot OUT.png 提示 games_preview.exe withdrawn|refused|subsidy).
#include "dskin.h"
#include "preview_args.h"
#include "testkit/window_test.h"
#include "games_host.h"

#include <string>

namespace {

class PreviewApp : public afx::CWinApp {
public:
    bool InitInstance() override {
        afx_test::PreviewArgs args;
        ParseCommandLine(args);
        const std::wstring folder = testkit::ModuleDir();
        dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0);
        host_.folder = std::u16string(folder.begin(), folder.end());
        GamesPaneSettings settings;
        settings.rankInfoText = L"[查看称号晋级条件]";
        host_.Pane().SetSettings(settings);
        if (!host_.Create()) return false;
        FeedSampleLobby(host_);
        auto& model = host_.Logic().Model();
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
        } else if (args.variant == L"tables") {
            host_.Pane().PrepareMatchDisplay(model.FindMatch64(101, 6002)->key, false);
            std::vector<matchdata::IMatchViews::Table> tables;
            for (int i = 0; i < 14; ++i) tables.push_back({i % 7, 6, 900 + i});
            host_.Pane().ShowMatchTables(tables, 6);
        }
        return true;
    }

private:
    GamesHost host_;
};

PreviewApp app;

}  // namespace
