// The update client's work, behind the C interface of velupd.h.
#pragma once

#include "velupd.h"

#include <string>

namespace updclient {

struct UpdateRequest {
    std::wstring localDir;
    std::wstring url;
    std::wstring urlAlt;
    std::wstring stageDir;
    upd_progress_cb progress = nullptr;
    void* context = nullptr;
};

// One check and download; returns a UPD_ result.
int RunUpdate(const UpdateRequest& request);

}  // namespace updclient
