/*
 * Engine application of the plug-in. initInstance first sets the PVR frame's "hide_gui" registry
 * value, then makes a 794 by 704 view. Once launched, the director gets that view, a 3D projection
 * and a frame interval of one sixtieth of a second, and runs the GameGoing scene. Entering the
 * background stops the director's animation and returning to the foreground starts it again.
 */
#include "app_delegate.h"

#include "game_going.h"

#include <cstring>

using namespace cocos2d;

void HidePVRFrameGui() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Imagination Technologies\\PVRVFRame\\STARTUP\\", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    char value[512] = {};
    // One byte is held back so the string read always ends in a zero. A read failure other than a
    // missing value, such as a value too long for the buffer, writes nothing.
    DWORD size = sizeof value - 1, type = 0;
    LONG read = RegQueryValueExA(key, "hide_gui", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    bool write = read == ERROR_FILE_NOT_FOUND || (read == ERROR_SUCCESS && std::strcmp(value, "YES") != 0);
    // The length 4 counts the terminating zero of "YES".
    if (write) RegSetValueExA(key, "hide_gui", 0, REG_SZ, reinterpret_cast<const BYTE*>("YES"), 4);
    RegCloseKey(key);
}

bool AppDelegate::initInstance() {
    HidePVRFrameGui();
    return CCEGLView::Create(L"cocos2d: Hello World", 794, 704);
}

bool AppDelegate::applicationDidFinishLaunching() {
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setProjection(kCCDirectorProjection3D);
    director->setAnimationInterval(1.0 / 60);
    director->runWithScene(GameGoing::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }
void AppDelegate::applicationWillEnterForeground() { CCDirector::sharedDirector()->startAnimation(); }
