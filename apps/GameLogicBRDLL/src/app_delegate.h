// The engine application of the plug-in: makes the view and runs the table.
#pragma once

#include <scene/win_view.h>

class AppDelegate : public cocos2d::CCApplication {
public:
    ~AppDelegate() override = default;
    bool initInstance() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// Writes "hide_gui" = "YES" for the PVR frame under the current user,
// unless it already reads so.
void HidePVRFrameGui();
