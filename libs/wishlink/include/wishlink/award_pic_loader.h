// Award pictures: put into a picture static at once from the cache folder
// (or the placeholder), fetched over HTTP on a worker thread when missing,
// and put into every static that waited for it, as long as a registered
// owner still claims that static. A UI thread timer collects finished
// downloads. Every member is called on the UI thread that made the loader;
// no worker outlives CloseDownloads or the loader.
#pragma once

#include "wishlink/thread_timer.h"
#include "wishlink/wish_widgets.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class AwardPicLoader {
public:
    struct Settings {
        std::wstring cacheFolder;      // "...\wishAward" (created when missing)
        std::wstring placeholder;      // shown until the picture is here
        UINT pollMs = 3000;            // how often finished downloads are collected
        DWORD timeoutMs = 10000;       // each step of a download
        std::size_t maxBytes = 2u << 20;  // a larger picture is refused
    };

    explicit AwardPicLoader(Settings settings);
    ~AwardPicLoader();
    AwardPicLoader(const AwardPicLoader&) = delete;
    AwardPicLoader& operator=(const AwardPicLoader&) = delete;

    // Registers a window that owns pictures; null is ignored.
    void AddOwner(const IWishPicOwner* owner);
    // Shows the award picture of `address` in `picture` now, and again when
    // a missing one has been downloaded.
    void Load(HWND picture, const std::wstring& address);
    // Ends all downloads: cancels each and waits until its worker has ended.
    void CloseDownloads();
    // Cancels all downloads without waiting for their workers (a handler
    // that must answer at once); CloseDownloads or the loader's end waits.
    void CancelDownloads();
    // Collects finished downloads now (the timer calls it).
    void Poll();

    std::size_t JobCount() const { return jobs_.size(); }
    std::wstring CachePath(const std::wstring& address) const;

    // Loads a picture file into a picture static, keeping the static's size.
    // False (and nothing changed) when the file is no picture.
    static bool SetPicture(const std::wstring& file, HWND picture);

private:
    struct Download;
    struct Job {
        std::wstring address;
        std::wstring file;
        std::vector<HWND> targets;
        std::unique_ptr<Download> download;
    };

    void StartTimer();
    void StopTimer();
    bool Claimed(HWND picture) const;

    Settings settings_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::vector<const IWishPicOwner*> owners_;
    ThreadTimer timer_;
};

// The loader's operations under the names the lobby's views call them by.
inline void LoadAwardPicture(HWND picture, const std::wstring& address, AwardPicLoader& loader) {
    loader.Load(picture, address);
}
inline void AddAwardPicOwner(AwardPicLoader& loader, const IWishPicOwner* owner) { loader.AddOwner(owner); }
inline void CloseAwardPicDownloads(AwardPicLoader& loader) { loader.CloseDownloads(); }
inline bool SetAwardPicture(const std::wstring& file, HWND picture) { return AwardPicLoader::SetPicture(file, picture); }
