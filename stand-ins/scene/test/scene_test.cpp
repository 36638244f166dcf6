// The scene engine's portable part: node tree, reference counting, actions
// and timers on an injected clock, touch priority and swallowing, menus and
// the director's frame and end.
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// Pictures of given sizes, a clock the test moves, and the log kept.
class FakePlatform : public ScenePlatform {
public:
    // Maps each path to a picture width and height; loadImage fails for any path not listed.
    std::map<std::string, std::pair<int, int>> files;
    std::vector<std::string> logs, effects;
    double clock = 0;

    bool loadImage(const std::string& path, Image& out) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        out.width = it->second.first;
        out.height = it->second.second;
        // Every loaded picture is opaque white with exactly width * height * 4 bytes, which passes
        // the cache's size check.
        out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
        return true;
    }
    bool renderText(const std::string& text, const std::string&, float size, Image& out) override {
        // The text is eight pixels wide per byte, since text.size() counts bytes, and as tall as
        // the size truncated: "tip" at size 26 gives 24 by 26.
        out.width = static_cast<int>(text.size()) * 8;
        out.height = static_cast<int>(size);
        out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
        return true;
    }
    void log(const char* line) override { logs.push_back(line); }
    void messageBox(const char*, const char*) override {}
    void playEffect(const std::string& path) override { effects.push_back(path); }
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    // The time is whatever the test sets, so moving clock sets the time the director sees between
    // frames.
    double now() override { return clock; }
};

class FakeView : public CCGLViewBase, public Renderer {
public:
    int frames = 0, quads = 0;
    bool closed = false;
    // The view is 794 by 704, so view points are flipped against a height of 704.
    CCSize getSize() const override { return CCSize(794, 704); }
    // quads is reset at each frame's start, so after a frame it counts only that frame's quads.
    Renderer* beginFrame() override {
        quads = 0;
        return this;
    }
    void present() override { ++frames; }
    // release only records the close, which the director's end test checks.
    void release() override { closed = true; }
    void drawQuad(CCTexture2D*, const Quad&) override { ++quads; }
};

class Scene : public ::testing::Test {
protected:
    FakePlatform platform;
    FakeView view;
    void SetUp() override {
        SetPlatform(&platform);
        CCDirector::sharedDirector()->reset();
        CCDirector::sharedDirector()->setOpenGLView(&view);
    }
    void TearDown() override {
        // Drains what the test left autoreleased, then resets the director and drops all touch
        // delegates, so no test's objects or handlers reach the next test.
        CCPoolManager::sharedPoolManager()->pop();
        CCDirector::sharedDirector()->reset();
        CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
        SetPlatform(nullptr);
    }
    // Ticks the scheduler `n` times by `dt`.
    static void Run(int n, float dt) {
        for (int i = 0; i < n; ++i) CCScheduler::sharedScheduler()->tick(dt);
    }
    // A running root that owns what the test adds.
    CCNode* Root() {
        // The root is retained and entered so that children added to it are running, which actions
        // and timers wait for. The fixture's destructor exits, cleans up and releases every such
        // root.
        CCNode* root = CCNode::node();
        root->retain();
        root->onEnter();
        roots_.push_back(root);
        return root;
    }
    ~Scene() override {
        for (CCNode* r : roots_) {
            r->onExit();
            r->cleanup();
            r->release();
        }
    }

private:
    std::vector<CCNode*> roots_;
};

// Counts destructions.
struct Probe : CCNode {
    // The constructor and destructor keep a count of live probes, which tests compare with zero to
    // see nodes freed.
    static int alive;
    Probe() { ++alive; }
    ~Probe() override { --alive; }
    // The value passed as a pointer is stored back as an integer.
    void done(CCNode* node, void* value) { calls.push_back({node, reinterpret_cast<std::intptr_t>(value)}); }
    void tick(ccTime dt) { ticks.push_back(dt); }
    std::vector<std::pair<CCNode*, std::intptr_t>> calls;
    std::vector<ccTime> ticks;
};
int Probe::alive = 0;

// The probe is autoreleased: it is freed when the pool drains unless something retains it.
Probe* NewProbe() { return static_cast<Probe*>((new Probe)->autorelease()); }

}  // namespace

TEST_F(Scene, ChildrenDrawInZOrderThenArrivalAndAreFoundByTag) {
    CCNode* root = Root();
    CCNode *a = CCNode::node(), *b = CCNode::node(), *c = CCNode::node(), *d = CCNode::node();
    root->addChild(a, 5, 1);
    root->addChild(b, 0, 2);
    root->addChild(c, 5, 3);
    root->addChild(d, -1, 4);
    // Lower z comes first, and equal z keeps arrival order: d at -1, b at 0, then a and c, both at
    // 5.
    std::vector<CCNode*> expected{d, b, a, c};
    EXPECT_EQ(root->getChildren(), expected);
    EXPECT_EQ(root->getChildByTag(3), c);
    EXPECT_EQ(root->getChildByTag(9), nullptr);
    // Raising d to z 6 moves it to the end.
    root->reorderChild(d, 6);
    EXPECT_EQ(root->getChildren().back(), d);
    EXPECT_TRUE(a->getIsRunning());
    root->addChild(a, 1, 1);  // already has a parent: refused
    EXPECT_EQ(root->getChildrenCount(), 4u);
}

TEST_F(Scene, RemovingWithCleanupStopsActionsAndTimersAndFreesTheNode) {
    CCNode* root = Root();
    Probe* p = NewProbe();
    root->addChild(p);
    // After the drain the root holds the only reference, so removing with cleanup frees the probe
    // and leaves no action or timer behind.
    CCPoolManager::sharedPoolManager()->pop();
    p->runAction(CCMoveTo::actionWithDuration(1, ccp(10, 10)));
    p->schedule(schedule_selector(Probe::tick), 0.5f);
    EXPECT_EQ(p->numberOfRunningActions(), 1u);
    root->removeChild(p, true);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(CCActionManager::sharedManager()->size(), 0u);
    EXPECT_EQ(CCScheduler::sharedScheduler()->size(), 0u);
}

TEST_F(Scene, AutoreleasedObjectsLiveUntilThePoolIsDrainedUnlessRetained) {
    Probe* kept = NewProbe();
    NewProbe();
    kept->retain();
    EXPECT_EQ(Probe::alive, 2);
    // The unretained probe goes; the retained one stays until it is released.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(Probe::alive, 1);
    kept->release();
    EXPECT_EQ(Probe::alive, 0);

    CCArray* list = CCArray::array();
    list->retain();
    list->addObject(NewProbe());
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(Probe::alive, 1);  // the array holds it
    list->removeAllObjects();
    EXPECT_EQ(Probe::alive, 0);
    list->release();
}

TEST_F(Scene, BoundingBoxFollowsAnchorScaleAndPosition) {
    platform.files["a.png"] = {40, 20};
    CCSprite* s = CCSprite::spriteWithFile("a.png");
    ASSERT_NE(s, nullptr);
    // A 40 by 20 sprite at (100, 50) with the centre anchor starts at (100 - 20, 50 - 10) = (80,
    // 40). Halved to 20 by 10 with anchor (0, 1), it starts at (100 - 0, 50 - 10) = (100, 40).
    s->setPosition(ccp(100, 50));
    CCRect box = s->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 80);
    EXPECT_FLOAT_EQ(box.origin.y, 40);
    s->setScale(0.5f);
    s->setAnchorPoint(ccp(0, 1));
    box = s->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 100);
    EXPECT_FLOAT_EQ(box.origin.y, 40);
    EXPECT_FLOAT_EQ(box.size.width, 20);
    EXPECT_FLOAT_EQ(box.size.height, 10);
}

TEST_F(Scene, AMissingPictureGivesNullAndALogLine) {
    EXPECT_EQ(CCSprite::spriteWithFile("bullrush/none.png"), nullptr);
    EXPECT_EQ(CCSpriteBatchNode::batchNodeWithFile("bullrush/none.png"), nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage("bullrush/none.png"), nullptr);
    ASSERT_FALSE(platform.logs.empty());
    EXPECT_NE(platform.logs.back().find("bullrush/none.png"), std::string::npos);
}

TEST_F(Scene, IntervalActionsFollowTheClockAndRunSideBySide) {
    CCNode* root = Root();
    CCNode* n = CCNode::node();
    root->addChild(n);
    // The move takes 2 s; scale and rotate take 1 s.
    n->runAction(CCMoveTo::actionWithDuration(2, ccp(100, 200)));
    n->runAction(CCScaleTo::actionWithDuration(1, 3));
    n->runAction(CCRotateTo::actionWithDuration(1, 90));
    Run(1, 0.25f);  // the first step starts the actions
    EXPECT_EQ(n->getPosition(), ccp(0, 0));
    // After one second of progress the move is half done, so x = 50, while scale and rotate have
    // finished and are removed.
    Run(2, 0.5f);
    EXPECT_FLOAT_EQ(n->getPosition().x, 50);
    EXPECT_FLOAT_EQ(n->getScale(), 3);
    EXPECT_FLOAT_EQ(n->getRotation(), 90);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    // One more second finishes the move.
    Run(2, 0.5f);
    EXPECT_EQ(n->getPosition(), ccp(100, 200));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Scene, SequenceWithDelayCallsBackOnTimeWithNodeAndValue) {
    CCNode* root = Root();
    Probe* p = NewProbe();
    root->addChild(p);
    CCLabelTTF* label = CCLabelTTF::labelWithString("tip", "黑体", 26);
    root->addChild(label);
    // The label's sequence lasts 2 + 1 + 2 = 5 s, the same as the delay before the callback.
    label->runAction(CCSequence::actions(CCScaleTo::actionWithDuration(2, 1), CCDelayTime::actionWithDuration(1),
                                         CCFadeOut::actionWithDuration(2), nullptr));
    label->runAction(CCSequence::actionOneTwo(
        CCDelayTime::actionWithDuration(5),
        CCCallFuncND::actionWithTarget(p, callfuncND_selector(Probe::done), reinterpret_cast<void*>(3))));
    Run(1, 0.1f);
    // At 4.9 s neither the fade nor the delay has ended.
    Run(49, 0.1f);  // 4.9 s
    EXPECT_TRUE(p->calls.empty());
    EXPECT_GT(label->getOpacity(), 0);
    // Passing 5 s calls back once, with the node running the action and the value 3, and the fade
    // reaches 0.
    Run(2, 0.1f);
    ASSERT_EQ(p->calls.size(), 1u);
    EXPECT_EQ(p->calls[0].first, label);
    EXPECT_EQ(p->calls[0].second, 3);
    EXPECT_EQ(label->getOpacity(), 0);
    Run(10, 0.1f);
    EXPECT_EQ(p->calls.size(), 1u);  // once only
}

TEST_F(Scene, ACallbackMayRemoveTheNodeItIsRunningOn) {
    struct Remover : CCNode {
        // node is the node the action runs on, here the probe, so the callback removes the probe
        // in the middle of its own sequence.
        void done(CCNode* node, void*) { node->removeFromParentAndCleanup(true); }
    };
    CCNode* root = Root();
    auto* owner = static_cast<Remover*>((new Remover)->autorelease());
    root->addChild(owner);
    Probe* p = NewProbe();
    root->addChild(p);
    // The drain leaves root as the probe's only owner, so removing the probe frees it.
    CCPoolManager::sharedPoolManager()->pop();
    p->runAction(CCSequence::actions(CCCallFuncND::actionWithTarget(owner, callfuncND_selector(Remover::done), nullptr),
                                     CCMoveTo::actionWithDuration(1, ccp(5, 5)), nullptr));
    Run(3, 0.5f);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(CCActionManager::sharedManager()->size(), 0u);
}

TEST_F(Scene, RepeatRunsItsActionTheGivenNumberOfTimes) {
    CCNode* root = Root();
    Probe* p = NewProbe();
    root->addChild(p);
    p->runAction(CCSequence::actionOneTwo(
        CCRepeat::actionWithAction(
            CCSequence::actionOneTwo(CCDelayTime::actionWithDuration(0.3f),
                                     CCCallFuncND::actionWithTarget(p, callfuncND_selector(Probe::done), nullptr)),
            3),
        CCCallFuncND::actionWithTarget(p, callfuncND_selector(Probe::done), reinterpret_cast<void*>(5))));
    // The repeat makes three calls 0.3 s apart, then the closing call passes 5: four calls in all,
    // well within 4 s.
    Run(40, 0.1f);
    ASSERT_EQ(p->calls.size(), 4u);
    EXPECT_EQ(p->calls.back().second, 5);
}

TEST_F(Scene, FrameAnimationShowsEachFrameForItsDelay) {
    platform.files["sheet.png"] = {64, 32};
    CCTexture2D* t = CCTextureCache::sharedTextureCache()->addImage("sheet.png");
    CCArray* frames = CCArray::array();
    // Four 16-pixel frames lie across the 64 by 32 sheet, at x 0, 16, 32 and 48.
    for (int i = 0; i < 4; ++i) frames->addObject(CCSpriteFrame::frameWithTexture(t, CCRect(16.0f * i, 0, 16, 32)));
    CCNode* root = Root();
    CCSprite* s = CCSprite::spriteWithTexture(t, CCRect(0, 0, 16, 32));
    root->addChild(s);
    s->runAction(CCAnimate::actionWithAnimation(CCAnimation::animationWithFrames(frames, 0.1f)));
    std::vector<float> seen;
    // A short first tick starts the animation. Each 0.1 s tick then shows the next frame, and the
    // last frame stays once the animation ends.
    Run(1, 0.05f);
    for (int i = 0; i < 4; ++i) {
        Run(1, 0.1f);
        seen.push_back(s->getTextureRect().origin.x);
    }
    EXPECT_EQ(seen, (std::vector<float>{16, 32, 48, 48}));
}

TEST_F(Scene, TimersFireByIntervalAndMayUnscheduleThemselves) {
    struct Ticker : CCNode {
        int n = 0;
        void tick(ccTime) {
            if (++n == 3) unschedule(schedule_selector(Ticker::tick));
        }
    };
    CCNode* root = Root();
    auto* t = static_cast<Ticker*>((new Ticker)->autorelease());
    root->addChild(t);
    t->schedule(schedule_selector(Ticker::tick), 1.0f);
    // Ten half-second ticks span five intervals, but the third call unschedules the timer.
    Run(10, 0.5f);
    EXPECT_EQ(t->n, 3);

    // 0.06 s at 60 frames a second: 50 calls in 3 s, not one every 4 frames.
    Probe* p = NewProbe();
    root->addChild(p);
    p->schedule(schedule_selector(Probe::tick), 0.06f);
    Run(180, 1.0f / 60);
    EXPECT_NEAR(static_cast<double>(p->ticks.size()), 50, 1);
}

TEST_F(Scene, TimersAndActionsWaitWhileTheirNodeIsOffTheScene) {
    Probe* p = NewProbe();
    p->retain();
    // Interval 0 asks for a call on every tick.
    p->schedule(schedule_selector(Probe::tick), 0);
    p->runAction(CCMoveTo::actionWithDuration(1, ccp(10, 0)));
    // Off the scene, 2.5 s pass with no tick and no movement.
    Run(5, 0.5f);
    EXPECT_TRUE(p->ticks.empty());
    EXPECT_EQ(p->getPosition(), ccp(0, 0));
    CCNode* root = Root();
    root->addChild(p);
    // Once the node is running, one tick gives one timer call.
    Run(1, 0.5f);
    EXPECT_EQ(p->ticks.size(), 1u);
    p->release();
}

namespace {

// Records each callback in a shared trace as the name plus the event. claim is what ccTouchBegan
// returns, and the set callbacks record the set's size.
struct Handler : CCTouchDelegate {
    std::string name;
    bool claim;
    std::vector<std::string>* trace;
    Handler(std::string n, bool c, std::vector<std::string>* t) : name(std::move(n)), claim(c), trace(t) {}
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        trace->push_back(name + ".began");
        return claim;
    }
    void ccTouchEnded(CCTouch*, CCEvent*) override { trace->push_back(name + ".ended"); }
    void ccTouchesBegan(CCSet* s, CCEvent*) override { trace->push_back(name + ".set" + std::to_string(s->count())); }
    void ccTouchesEnded(CCSet* s, CCEvent*) override { trace->push_back(name + ".setEnd" + std::to_string(s->count())); }
};

void Click(float x, float y) {
    CCTouch* t = new CCTouch(ccp(x, y));
    CCSet set;
    // The set keeps its own reference, so releasing the new touch leaves the set as its owner.
    // Began and ended then go out with the same set.
    set.addObject(t);
    t->release();
    CCTouchDispatcher::sharedDispatcher()->touchesBegan(&set);
    CCTouchDispatcher::sharedDispatcher()->touchesEnded(&set);
}

}  // namespace

TEST_F(Scene, TouchesGoByPriorityAndASwallowingClaimStopsThem) {
    struct Case {
        const char* name;
        bool modalClaims, modalSwallows;
        std::vector<std::string> expected;
    };
    // modal is one priority number below menu, so it sees each touch first. Ended goes only to a
    // targeted handler that claimed on began, and the layer gets what no swallowing claim took.
    const Case cases[] = {
        {"modal swallows", true, true, {"modal.began", "modal.ended"}},
        {"modal passes", true, false, {"modal.began", "menu.began", "layer.set1", "modal.ended", "layer.setEnd1"}},
        {"modal declines", false, true, {"modal.began", "menu.began", "layer.set1", "layer.setEnd1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> trace;
        Handler layer("layer", false, &trace), menu("menu", false, &trace), modal("modal", c.modalClaims, &trace);
        auto* d = CCTouchDispatcher::sharedDispatcher();
        d->addStandardDelegate(&layer, 0);
        d->addTargetedDelegate(&menu, kCCMenuTouchPriority, true);
        d->addTargetedDelegate(&modal, kCCMenuTouchPriority - 1, c.modalSwallows);
        Click(10, 10);
        EXPECT_EQ(trace, c.expected) << c.name;
        // Clears the shared dispatcher before the next case registers new handlers.
        d->removeAllDelegates();
    }
}

TEST_F(Scene, AHandlerMayRemoveItselfWhileTouchesAreDispatched) {
    struct SelfRemoving : CCTouchDelegate {
        int began = 0;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            ++began;
            CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
            return true;
        }
    } h;
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(&h, 0, true);
    Click(1, 1);
    Click(1, 1);
    // The handler removes itself while claiming, so it gets no ended, and the second click finds
    // no handler.
    EXPECT_EQ(h.began, 1);
    EXPECT_EQ(CCTouchDispatcher::sharedDispatcher()->size(), 0u);
}

TEST_F(Scene, MenuActivatesTheEnabledItemUnderTheTouchAndTogglesShowTheirNextItem) {
    platform.files["btn.png"] = {40, 20};
    struct Target : CCNode {
        std::vector<int> tags;
        void clicked(CCObject* sender) { tags.push_back(static_cast<CCNode*>(sender)->getTag()); }
    };
    CCScene* scene = CCScene::node();
    CCDirector::sharedDirector()->runWithScene(scene);
    // One frame makes the scene the running one before the menu is added.
    CCDirector::sharedDirector()->mainLoop();
    auto* target = static_cast<Target*>((new Target)->autorelease());
    scene->addChild(target);
    auto button = [&](float x, float y, int tag) {
        CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(
            CCSprite::spriteWithFile("btn.png"), CCSprite::spriteWithFile("btn.png"), target,
            menu_selector(Target::clicked));
        item->setPosition(ccp(x, y));
        item->setTag(tag);
        return item;
    };
    CCMenuItem* a = button(100, 600, 1);  // view y = 704 - 600 = 104
    CCMenuItem* b = button(300, 600, 2);
    CCMenuItemToggle* toggle = CCMenuItemToggle::itemWithTarget(target, menu_selector(Target::clicked),
                                                                button(0, 0, 0), button(0, 0, 0), nullptr);
    toggle->setPosition(ccp(500, 600));
    toggle->setTag(3);
    CCMenu* menu = CCMenu::menuWithItems(a, b, toggle, nullptr);
    menu->setPosition(ccp(0, 0));
    scene->addChild(menu, 100);
    // b stays in the menu but is disabled.
    b->setIsEnabled(false);

    Click(100, 104);
    Click(310, 104);  // disabled
    Click(200, 104);  // nothing there
    // View point (505, 100) is scene point (505, 604), near the toggle at (500, 600).
    Click(505, 100);
    // Only a and the toggle answer; the toggle's click also moves it from its first item to its
    // second.
    EXPECT_EQ(target->tags, (std::vector<int>{1, 3}));
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
}

TEST_F(Scene, DirectorRunsFramesOnTheClockAndEndsAtTheNextFrame) {
    CCScene* scene = CCScene::node();
    platform.files["bg.png"] = {794, 704};
    scene->addChild(CCSprite::spriteWithFile("bg.png"));
    Probe* p = NewProbe();
    scene->addChild(p);
    CCDirector* director = CCDirector::sharedDirector();
    director->runWithScene(scene);
    // The first frame runs at clock 0. The timer scheduled after it sees one tick of 0.25 s when
    // the clock moves to 0.25.
    director->mainLoop();
    p->schedule(schedule_selector(Probe::tick), 0);
    platform.clock = 0.25;
    director->mainLoop();
    ASSERT_EQ(p->ticks.size(), 1u);
    EXPECT_FLOAT_EQ(p->ticks[0], 0.25f);
    EXPECT_EQ(view.frames, 2);
    // One quad per frame comes from the background sprite; the probe draws nothing.
    EXPECT_EQ(view.quads, 1);
    EXPECT_EQ(director->getRunningScene(), scene);

    director->end();  // from a callback: nothing goes yet
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(Probe::alive, 1);
    // The next frame carries out the end: the view is closed, the scene dropped, the probe freed
    // and no timer is left.
    director->mainLoop();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(CCScheduler::sharedScheduler()->size(), 0u);
}

TEST_F(Scene, ConvertToGLTurnsViewPointsUpsideDown) {
    // y becomes 704 - y.
    EXPECT_EQ(CCDirector::sharedDirector()->convertToGL(ccp(10, 0)), ccp(10, 704));
    EXPECT_EQ(CCDirector::sharedDirector()->convertToGL(ccp(10, 704)), ccp(10, 0));
}
