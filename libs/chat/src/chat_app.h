// The library's application object: the settings every pane of the process
// takes when it is created, and the count of panes, whose first and last
// start and stop COM and the 2D engine. UI thread only.
#pragma once

#include "afx/app.h"
#include "ini_list.h"

#include <string>
#include <vector>

class CChatApp : public afx::CWinApp {
public:
    bool InitInstance() override;

    std::wstring imagePath;
    std::vector<std::wstring> quickMessages;
    std::vector<std::wstring> emotionNames;
    int backgroundColor = -1;  // negative: none

    // A pane object comes and goes.
    void PaneCreated();
    void PaneDestroyed();
    int PaneCount() const { return paneCount_; }

private:
    int paneCount_ = 0;
    bool comStarted_ = false;
};

CChatApp& ChatApp();
