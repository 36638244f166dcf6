#include "wishlink/award_pic_loader.h"

#include "afx/http.h"
#include "afx/image.h"
#include "wishlink/award_cache.h"

#include <algorithm>
#include <atomic>
#include <thread>

// One worker and what it hands back (`response`, written before `done` is
// set). Freeing it cancels the fetch and waits for the worker (at most the
// step it is in, which has its time-out), so no fetch runs on into the
// program's end, where a thread ended half-way can leave a lock held.
struct AwardPicLoader::Download {
    std::atomic<bool> done{false};
    afx::HttpResponse response;
    afx::HttpCancel cancel;
    std::thread worker;

    ~Download() {
        cancel.Cancel();
        if (worker.joinable()) worker.join();
    }
};

AwardPicLoader::AwardPicLoader(Settings settings) : settings_(std::move(settings)) {}

AwardPicLoader::~AwardPicLoader() { CloseDownloads(); }

void AwardPicLoader::AddOwner(const IWishPicOwner* owner) {
    if (owner) owners_.push_back(owner);
}

std::wstring AwardPicLoader::CachePath(const std::wstring& address) const {
    return settings_.cacheFolder + L"\\" + ToWide(wishlink::AwardCacheName(ToU16(address)));
}

bool AwardPicLoader::SetPicture(const std::wstring& file, HWND picture) {
    if (!picture || !::IsWindow(picture)) return false;
    afx::CImage image;
    if (!image.Load(file)) return false;
    HBITMAP bitmap = image.CreateBitmap(RGB(255, 255, 255));
    if (!bitmap) return false;
    RECT before{};
    ::GetWindowRect(picture, &before);
    const bool visible = ::IsWindowVisible(picture) != FALSE;
    if (visible) ::ShowWindow(picture, SW_HIDE);
    HBITMAP old = reinterpret_cast<HBITMAP>(
        ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (old && old != bitmap) ::DeleteObject(old);
    if (visible) ::ShowWindow(picture, SW_SHOW);
    const int width = before.right - before.left;
    const int height = before.bottom - before.top;
    if (width > 0 && height > 0)
        ::SetWindowPos(picture, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(picture, nullptr, TRUE);
    return true;
}

void AwardPicLoader::Load(HWND picture, const std::wstring& address) {
    const std::wstring file = CachePath(address);
    if (SetPicture(file, picture)) return;
    SetPicture(settings_.placeholder, picture);
    afx::UrlParts parts;
    if (!afx::SplitUrl(address, parts)) return;  // nothing to fetch

    for (auto& job : jobs_) {
        if (job->address != address) continue;
        if (std::find(job->targets.begin(), job->targets.end(), picture) == job->targets.end())
            job->targets.push_back(picture);
        return;
    }
    ::CreateDirectoryW(settings_.cacheFolder.c_str(), nullptr);
    auto job = std::make_unique<Job>();
    job->address = address;
    job->file = file;
    job->targets.push_back(picture);
    job->download = std::make_unique<Download>();
    Download* download = job->download.get();
    afx::HttpOptions options;
    options.timeoutMs = settings_.timeoutMs;
    options.maxBodyBytes = settings_.maxBytes;
    options.cancel = &download->cancel;
    // The file is written beside the cache file and renamed, so no half
    // picture is ever seen.
    download->worker = std::thread([download, address, file, options] {
        download->response = afx::HttpGetToFile(address, file, options);
        download->done.store(true, std::memory_order_release);
    });
    jobs_.push_back(std::move(job));
    StartTimer();
}

bool AwardPicLoader::Claimed(HWND picture) const {
    return std::any_of(owners_.begin(), owners_.end(), [&](const IWishPicOwner* o) { return o->IsPicWnd(picture); });
}

void AwardPicLoader::Poll() {
    StopTimer();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = **it;
        if (!job.download->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        // 200: the file is in the cache; any other outcome leaves the
        // placeholder, and the next showing asks again.
        if (job.download->response.ok() && job.download->response.status == 200) {
            for (HWND target : job.targets)
                if (Claimed(target)) SetPicture(job.file, target);
        }
        it = jobs_.erase(it);
    }
    if (!jobs_.empty()) StartTimer();
}

void AwardPicLoader::CloseDownloads() {
    CancelDownloads();  // all first, so the waits overlap
    jobs_.clear();
}

void AwardPicLoader::CancelDownloads() {
    StopTimer();
    for (auto& job : jobs_) job->download->cancel.Cancel();
}

void AwardPicLoader::StartTimer() {
    if (!timer_.Running()) timer_.Start(settings_.pollMs, [this] { Poll(); });
}

void AwardPicLoader::StopTimer() { timer_.Stop(); }
