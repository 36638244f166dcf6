#include "app_delegate.h"

#include "game_going.h"
#include "logic.h"

using namespace cocos2d;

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
