// The shared wish library under Wine: the award picture loader against a
// loopback web server of the test's own, the window search, the sender and
// the base dialog's keys.
#include "wishlink/award_pic_loader.h"
#include "wishlink/launch_marker.h"
#include "wishlink/wish_window.h"

#include "testkit/loopback_http.h"
#include "testkit/window_test.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <fstream>
#include <map>

namespace {

// A 24-bit BMP of the given size in one colour.
std::string Bmp(int size, std::uint8_t shade) {
    // Each row takes 3 bytes per pixel rounded up to a multiple of 4: size 8 gives 24, size 16
    // gives 48, size 5 would give 15 and then 16.
    const int stride = (size * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header; size 512 gives 54 + 1536 × 512 =
    // 786,486 bytes.
    const std::uint32_t bytes = 54 + std::uint32_t(stride) * size;
    std::string b(bytes, '\0');
    // Writes v little-endian in n bytes starting at `at`.
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file header takes the total size at 2 and the pixel offset at 10. The info header takes
    // its own size of 40, the width, a positive height (rows bottom-up), one plane and 24 bits.
    // The compression field stays zero, which means uncompressed.
    put(2, bytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(size), 4);
    put(22, std::uint32_t(size), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // Every pixel byte, padding included, gets `shade`, so each picture is one grey.
    for (std::size_t i = 54; i < b.size(); ++i) b[i] = char(shade);
    return b;
}

// Picture statics in a plain top-level window, and an owner that claims a chosen set.
class Pictures : public IWishPicOwner {
public:
    // The host has no WS_VISIBLE, so it stays hidden; the statics are its children and go with it
    // in the destructor.
    Pictures() {
        host_ = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    }
    ~Pictures() { ::DestroyWindow(host_); }
    // Each new static is 40×40 and is claimed at once, so the loader's Claimed check holds for it
    // until Disown.
    HWND Add() {
        HWND s = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 40, 40, host_, nullptr,
                                   nullptr, nullptr);
        claimed_.push_back(s);
        return s;
    }
    // After Disown, IsPicWnd is false, so Poll no longer puts a finished download into that
    // static.
    void Disown(HWND s) { claimed_.erase(std::remove(claimed_.begin(), claimed_.end(), s), claimed_.end()); }
    bool IsPicWnd(HWND w) const override { return std::find(claimed_.begin(), claimed_.end(), w) != claimed_.end(); }

private:
    HWND host_;
    std::vector<HWND> claimed_;
};

// The width of the bitmap a static shows (0 for none): pictures of the
// test differ by size.
int ShownWidth(HWND s) {
    // STM_GETIMAGE returns the static's current bitmap, and GetObjectW returns nonzero once it has
    // filled `info`. A width of 8 marks the placeholder and 16 a loaded picture.
    auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    return bitmap && ::GetObjectW(bitmap, sizeof(info), &info) ? info.bmWidth : 0;
}

std::filesystem::path Scratch(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // The process id in the name keeps parallel test processes apart; remove_all drops what an
    // earlier run with the same id left.
    auto path = std::filesystem::path(folder) / (std::wstring(name) + std::to_wstring(::GetCurrentProcessId()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Collects finished downloads until the loader has none left.
bool PollUntilIdle(AwardPicLoader& loader) {
    // Each round calls Poll directly instead of waiting for the loader's timer, and the condition
    // holds once every job has been collected.
    return testkit::PumpUntil([&] {
        loader.Poll();
        return loader.JobCount() == 0;
    });
}

// The threads of this process now.
std::set<DWORD> OwnThreads() {
    std::set<DWORD> ids;
    // The snapshot lists the threads of all processes, so it is filtered by owner process id.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
    ::CloseHandle(snapshot);
    return ids;
}

class LoaderTest : public testing::Test {
protected:
    // The placeholder is 8 pixels wide, so a shown width of 8 means the placeholder. The cache
    // folder is left uncreated for Load to make, and pollMs is 50 so collection is quick.
    void SetUp() override {
        root_ = Scratch(L"wishlink_loader_");
        WriteFile(root_ / "placeholder.bmp", Bmp(8, 0x80));
        settings_.cacheFolder = (root_ / "wishAward").wstring();
        settings_.placeholder = (root_ / "placeholder.bmp").wstring();
        settings_.pollMs = 50;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
    AwardPicLoader::Settings settings_;
    Pictures pictures_;
};

// A download the server holds open when the loader closes (or cancels and
// then goes): the loader waits for its worker (which gives up at its
// time-out) rather than leave it to run into the program's end, and no
// picture lands in the cache. Nothing else of the download stays running
// either (first of this program's downloads, so no thread an earlier one
// left hides among those that ran before).
TEST_F(LoaderTest, CloseEndsTheWorkerOfADownloadTheServerHolds) {
    struct Case {
        const char* how;
        bool cancelFirst;  // cancelled at once, waited for at the loader's end
    };
    // This bounds the held step, so the join in Download's destructor waits about a second at
    // most.
    settings_.timeoutMs = 1000;  // what the held step waits before it gives up
    // CloseDownloads cancels and joins at once. CancelDownloads only cancels, and the join comes
    // when the loader leaves its scope at the end of the inner block.
    for (const Case& c : {Case{"close", false}, Case{"cancel, then the loader's end", true}}) {
        SCOPED_TRACE(c.how);
        std::atomic<DWORD> serving{0};
        // The handler records its thread and holds the reply, so the download never ends by
        // itself.
        testkit::LoopbackHttpServer server([&](const std::string&) {
            serving = ::GetCurrentThreadId();
            return testkit::HttpReply::Hold();
        });
        // Taken after the server started but before the download, so a new thread other than the
        // serving one belongs to the download.
        const std::set<DWORD> before = OwnThreads();
        HWND s = pictures_.Add();
        {
            AwardPicLoader loader(settings_);
            loader.AddOwner(&pictures_);
            loader.Load(s, server.Url("/held.bmp"));
            // This waits until the request reached the server, so the worker is inside the held
            // step when it is cancelled.
            ASSERT_TRUE(testkit::PumpUntil([&] { return serving != 0; })) << "the server never saw the request";
            if (c.cancelFirst) {
                loader.CancelDownloads();
            } else {
                loader.CloseDownloads();
                EXPECT_EQ(loader.JobCount(), 0u);
            }
        }
        // By here the loader and its Download are destroyed, so a new thread other than the
        // server's would be a worker left running.
        std::vector<DWORD> left;
        for (DWORD id : OwnThreads())
            if (!before.count(id) && id != serving) left.push_back(id);
        EXPECT_TRUE(left.empty()) << left.size() << " thread(s) of the download still running after the loader closed";
        // The placeholder stays, and no cache file was written.
        EXPECT_EQ(ShownWidth(s), 8);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(settings_.cacheFolder) / "held.bmp"));
    }
}

// The test expects the cache file for an address ending in /award/pic1.bmp to be pic1.bmp in the
// cache folder. Load shows it at once and makes no job.
TEST_F(LoaderTest, CachedPictureNeedsNoDownload) {
    std::filesystem::create_directories(settings_.cacheFolder);
    WriteFile(std::filesystem::path(settings_.cacheFolder) / "pic1.bmp", Bmp(16, 0x20));
    AwardPicLoader loader(settings_);
    HWND s = pictures_.Add();
    loader.Load(s, L"http://127.0.0.1:1/award/pic1.bmp");
    EXPECT_EQ(ShownWidth(s), 16);
    EXPECT_EQ(loader.JobCount(), 0u);
    RECT r{};
    ::GetWindowRect(s, &r);
    // The static shows a 16-pixel bitmap yet is still 40 wide, because SetPicture restores the
    // size it measured before STM_SETIMAGE.
    EXPECT_EQ(r.right - r.left, 40);  // the static keeps its size
}

TEST_F(LoaderTest, TwoStaticsShareOneDownloadAndOnlyClaimedOnesChange) {
    testkit::LoopbackHttpServer server({{"/award/pic2.bmp", Bmp(16, 0x30)}});
    AwardPicLoader loader(settings_);
    loader.AddOwner(&pictures_);
    // AddOwner drops the null, so Claimed only ever asks `pictures_`.
    loader.AddOwner(nullptr);
    HWND a = pictures_.Add(), b = pictures_.Add(), gone = pictures_.Add();
    const std::wstring url = server.Url("/award/pic2.bmp");
    loader.Load(a, url);
    // The second and third Load find the job for this address and only add their statics, so one
    // job and one request serve all three.
    loader.Load(b, url);
    loader.Load(gone, url);
    EXPECT_EQ(ShownWidth(a), 8);  // the placeholder meanwhile
    EXPECT_EQ(loader.JobCount(), 1u);
    // Disowned after Load but before collection: Claimed is checked only when Poll collects the
    // download, so `gone` keeps the placeholder.
    pictures_.Disown(gone);
    ASSERT_TRUE(PollUntilIdle(loader));
    EXPECT_EQ(ShownWidth(a), 16);
    EXPECT_EQ(ShownWidth(b), 16);
    EXPECT_EQ(ShownWidth(gone), 8);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(settings_.cacheFolder) / "pic2.bmp"));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(LoaderTest, RefusedDownloadsLeaveThePlaceholderAndNoFile) {
    // The server has no reply for /none.bmp, and /big.bmp's 786,486-byte body is over maxBytes of
    // 4096. Neither outcome is a 200, so Poll erases both jobs without touching the statics.
    testkit::LoopbackHttpServer server({{"/big.bmp", Bmp(512, 0x40)}});
    settings_.maxBytes = 4096;
    AwardPicLoader loader(settings_);
    loader.AddOwner(&pictures_);
    HWND missing = pictures_.Add(), big = pictures_.Add();
    loader.Load(missing, server.Url("/none.bmp"));
    loader.Load(big, server.Url("/big.bmp"));
    ASSERT_TRUE(PollUntilIdle(loader));
    EXPECT_EQ(ShownWidth(missing), 8);
    EXPECT_EQ(ShownWidth(big), 8);
    // The folder exists because Load created it, yet it holds no file at all.
    EXPECT_TRUE(std::filesystem::is_empty(settings_.cacheFolder));
}

TEST_F(LoaderTest, AddressesNeverWriteOutsideTheCache) {
    // %5c is a percent-encoded backslash, so a naive decode of the name would climb out of the
    // cache folder.
    testkit::LoopbackHttpServer server({{"/a/..%5c..%5cevil.bmp", Bmp(16, 0x50)}});
    AwardPicLoader loader(settings_);
    loader.AddOwner(&pictures_);
    HWND s = pictures_.Add();
    const std::wstring url = server.Url("/a/..%5c..%5cevil.bmp");
    const std::filesystem::path file = loader.CachePath(url);
    // Whatever the address holds, the cache path's folder is exactly the cache folder.
    EXPECT_EQ(file.parent_path(), std::filesystem::path(settings_.cacheFolder));
    loader.Load(s, url);
    ASSERT_TRUE(PollUntilIdle(loader));
    EXPECT_EQ(ShownWidth(s), 16);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(root_ / "evil.bmp"));
}

TEST_F(LoaderTest, EmptyAddressShowsThePlaceholderOnly) {
    AwardPicLoader loader(settings_);
    HWND s = pictures_.Add();
    // No cache file exists, so the placeholder is shown; the test expects SplitUrl to reject the
    // empty address, so Load returns before it makes a job.
    loader.Load(s, L"");
    EXPECT_EQ(ShownWidth(s), 8);
    EXPECT_EQ(loader.JobCount(), 0u);
}

// Logs three values per WM_COPYDATA: the code, the payload size (0xFFFFFFFF when CopyDataBytes
// refuses it) and the sender from wParam. It answers TRUE, and the window's user data holds the
// log.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto* log = reinterpret_cast<std::vector<std::uint32_t>*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const auto bytes = CopyDataBytes(*cds);
        log->push_back(std::uint32_t(cds->dwData));
        log->push_back(bytes ? std::uint32_t(bytes->size()) : 0xFFFFFFFFu);
        log->push_back(std::uint32_t(reinterpret_cast<std::uintptr_t>(reinterpret_cast<HWND>(wParam))));
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(WishWindow, FoundByTitleProcessAndThreadAndRecordsArrive) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WishLinkTestWindow";
    ::RegisterClassW(&wc);
    HWND wish = ::CreateWindowExW(0, wc.lpszClassName, kWishWindowTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    std::vector<std::uint32_t> log;
    ::SetWindowLongPtrW(wish, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));

    // The same process with another thread id finds nothing.
    EXPECT_EQ(FindWishWindowOnce(::GetCurrentProcessId(), ::GetCurrentThreadId()), wish);
    EXPECT_EQ(FindWishWindowOnce(::GetCurrentProcessId(), ::GetCurrentThreadId() + 1), nullptr);

    // One record of four values; the test expects it to travel as 16 bytes under code 10.
    const wishlink::Bytes args = wishlink::EncodeArgs({{1, 0, 0, 0}});
    HWND sender = reinterpret_cast<HWND>(std::uintptr_t(0x1234));
    EXPECT_TRUE(SendToWishProgram(wish, sender, wishlink::WISH_CD_SHOW_AWARD, args));
    // The window belongs to this thread, so SendMessageTimeoutW calls its procedure directly and
    // the log is filled before the call returns.
    EXPECT_EQ(log, (std::vector<std::uint32_t>{10, 16, 0x1234}));
    ::DestroyWindow(wish);
    // Once the window is destroyed IsWindow fails, so nothing is sent; a null target fails the
    // same way.
    EXPECT_FALSE(SendToWishProgram(wish, sender, wishlink::WISH_CD_SHOW_AWARD, args));
    EXPECT_FALSE(SendToWishProgram(nullptr, sender, wishlink::WISH_CD_SHOW_AWARD, args));
}

TEST(WishWindow, CopyDataClaimingBytesItLacksIsRefused) {
    // Zero bytes with a null pointer give an empty span; 16 bytes with a null pointer are refused.
    COPYDATASTRUCT none{7, 0, nullptr};
    EXPECT_TRUE(CopyDataBytes(none));
    COPYDATASTRUCT lying{7, 16, nullptr};
    EXPECT_FALSE(CopyDataBytes(lying));
}

TEST(WishBaseDialog, SwallowsEscAndEnterOnly) {
    struct Case {
        UINT message;
        WPARAM key;
        bool swallowed;
    };
    // Only key-downs of Esc and Enter are swallowed; the key-up of Esc and the WM_CHAR of Enter
    // carry the same codes and still pass.
    const Case cases[] = {
        {WM_KEYDOWN, VK_ESCAPE, true}, {WM_KEYDOWN, VK_RETURN, true}, {WM_KEYDOWN, VK_SPACE, false},
        {WM_KEYUP, VK_ESCAPE, false},  {WM_CHAR, VK_RETURN, false},
    };
    for (const Case& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        EXPECT_EQ(IsWishSwallowedKey(msg), c.swallowed);
    }
}

TEST(WishAwardItems, ConvertBothWaysWithoutTheSpareText) {
    // Fields in order are id, total, name, spare, picture, state and done, so the large address
    // sits in spare.
    AwardItem a{12, 10, L"玩偶", L"http://h/big.png", L"http://h/small.png", 0, 5};
    const auto records = ToWishItems({a});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].picture, u"http://h/small.png");
    const auto back = ToAwardItems(records);
    EXPECT_EQ(back[0].name, L"玩偶");
    EXPECT_EQ(back[0].picture, L"http://h/small.png");
    // WishItem has no spare field, so it comes back empty.
    EXPECT_TRUE(back[0].spare.empty());
    EXPECT_EQ(back[0].done, 5);
    // The static_assert in launch_marker.h checks the same length at compile time.
    EXPECT_EQ(std::wstring(WISH_LAUNCH_MARKER).size(), 18u);
}

}  // namespace
