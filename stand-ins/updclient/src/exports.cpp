// The C interface of the update client; no exception leaves it.
#include "update_client.h"

#include <atomic>

namespace {
std::atomic<int> g_initialised{0};
}

int upd_init(void) {
    g_initialised.fetch_add(1);
    return 0;
}

int upd_update(const wchar_t* local_dir, const wchar_t* url, const wchar_t* url_alt, const wchar_t* stage_dir,
               upd_progress_cb progress, void* context, int /*reserved*/) {
    // Building a std::wstring from a null pointer is undefined, so nulls are refused here; empty
    // strings are refused by RunUpdate.
    if (!local_dir || !url || !stage_dir) return UPD_BAD_ARGS;
    try {
        updclient::UpdateRequest request;
        request.localDir = local_dir;
        request.url = url;
        // A null alternative becomes empty, which RunUpdate treats as no alternative.
        request.urlAlt = url_alt ? url_alt : L"";
        request.stageDir = stage_dir;
        request.progress = progress;
        request.context = context;
        return updclient::RunUpdate(request);
    } catch (...) {
        return UPD_STAGING_FAILED;
    }
}

void upd_uninit(void) {
    if (g_initialised.load() > 0) g_initialised.fetch_sub(1);
}
