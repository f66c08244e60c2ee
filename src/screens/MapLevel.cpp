/*
 * Shows the level map as one tall layout of several pages, opened where the current level is and
 * scrolled by dragging. init() sizes the layout, then moreMethod() adds the background, numbers
 * and locks the level buttons from the saved progress, wires the back and coin buttons, and adds
 * the clouds and the touch listener. Back and coin are children of the moving map, so a shift of
 * the map is matched by an opposite shift of those two. A tap on an open level stores its number
 * in the session and goes on to the item choice.
 */
#include "screens/MapLevel.h"

#include <cmath>

#include "engine/core/Action.h"
#include "engine/core/CreateInit.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"
#include "game/FrameNames.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "screens/ButtonTags.h"
#include "screens/ButtonWiring.h"
#include "screens/MenuTheme.h"

namespace {

constexpr const char* kBackButton = "btn_backtomain";
constexpr const char* kCoinButton = "btn_coin";

// Clouds: how many, and how long one pass across the screen takes (seconds).
constexpr int kMinClouds = 10, kMaxClouds = 18;
constexpr int kMinCloudSeconds = 8, kMaxCloudSeconds = 16;
// Behind every map element.
constexpr int kCloudZ = -999;
// Above the background picture, which moreMethod adds at 0.
constexpr int kRootZ = 3;

engine::Size visibleSize() { return GameManager::sharedGameManager()->getVisibleSize(); }

// The visible size as a multiple of the design size, axis by axis: 1080 visible over 720 designed
// gives 1.5.
engine::Vec2 screenScale() {
    const engine::Size visible = visibleSize();
    const engine::Size design = engine::App::instance().getDesignSize();
    return {visible.width / design.width, visible.height / design.height};
}

}  // namespace

engine::Scene* MapLevel::createScene() {
    MapLevel* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

MapLevel* MapLevel::create() { return engine::createInit<MapLevel>(); }

bool MapLevel::init() {
    if (!Layer::init()) return false;
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = visibleSize();
    rootLayout = engine::LayoutLoader::createNode(kLayoutFile);
    if (rootLayout) {
        // The size is set before doLayout, which arranges the children by it. The height is kPages
        // visible heights, so a page fills one screen.
        rootLayout->setContentSize(engine::Size(visible.width, visible.height * kPages));
        engine::doLayout(rootLayout);
        // With the anchor at the top left, the layout's y is the height of the map's top edge: one
        // screen height shows the top page, the full map height the bottom one. The page sums in
        // moreMethod and the limits in onTouchMoved rest on this.
        rootLayout->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    }
    moreMethod();
    gm->goHideAdmobBaner();
    gm->goShowAdmobBannerBot();
    if (rootLayout) addChild(rootLayout, kRootZ);
    // Keys are turned on even when the layout failed to load; a key is then the way back to the
    // menu, since the back button is part of the layout.
    setKeyboardEnabled(true);
    return true;
}

void MapLevel::onKeyReleased(engine::KeyCode) { GameManager::sharedGameManager()->goMainMenu(); }

void MapLevel::moreMethod() {
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = visibleSize();
    const engine::Vec2 origin = gm->getOrigin();

    if (engine::Sprite* bg = engine::Sprite::create(
            MenuTheme::picture(FrameNames::kMapBackground, FrameNames::kMapBackgroundTheme2))) {
        const engine::Size picture = bg->getContentSize();
        // Guards the two divisions. Each axis is scaled on its own, so the picture fills the
        // screen even where that changes its proportions.
        if (picture.width > 0.0f && picture.height > 0.0f) {
            bg->setScale(visible.width / picture.width, visible.height / picture.height);
        }
        bg->setPosition(origin + engine::Vec2(visible.width / 2.0f, visible.height / 2.0f));
        addChild(bg, 0);
    }
    if (!rootLayout) return;

    if (engine::Node* coin = rootLayout->getChildByName(kCoinButton)) {
        if (auto* label = dynamic_cast<engine::Label*>(coin->getChildByName("text_coin"))) {
            label->setString(std::to_string(gm->progress().getGold()));
            goldLabel = label;
        }
    }

    // The level buttons. The open ones are numbered 1, 2, 3 ... in name order: the
    // number moves on at each open button with a label, so every locked button carries
    // the number after the current level.
    const int unlocked = gm->progress().getCurrentLevelUnlock();
    // With 4 unlocked, current is 5: five buttons open as 1 to 5, and the ones after them see 6
    // and are locked.
    const int current = unlocked + 1;
    bool currentShown = false;
    int level = 1;
    // Stops at the first missing name, so the buttons must run from btn_level_0 without a gap;
    // those after a gap would get no number and no listener.
    for (int k = 0;; ++k) {
        auto* button = dynamic_cast<engine::Button*>(
            rootLayout->getChildByName("btn_level_" + std::to_string(k)));
        if (!button) break;
        setTouchEventForLevelButtons(button, level, true);
        // The second test matters only when the stored progress is below zero: the first button
        // opens even then.
        const bool open = level <= current || level == 1;
        button->setEnabled(open);
        button->setBright(open);

        if (level == current) {
            const auto where = engine::FileUtils::instance().isFileExist(FrameNames::kLevelSelected)
                                   ? engine::TextureResType::Local
                                   : engine::TextureResType::Plist;
            if (!button->loadTextureNormal(FrameNames::kLevelSelected, where))
                engine::log("map: no picture %s for the current level", FrameNames::kLevelSelected);
            // Heights count from the bottom of the map, so page 0 is the lowest, and the cast
            // drops the fraction. For page 0 the map's top edge is put kPages screens up, and one
            // screen less for each page higher.
            const int page = static_cast<int>(button->getPositionY() / kPageHeight);
            rootLayout->setPosition(
                origin + engine::Vec2(0.0f, visible.height * static_cast<float>(kPages - page)));
            // The fixed buttons are laid out on kFixedButtonsPage; to show on a page two below it
            // they move down by twice kPageHeight.
            moveFixedButtons(-static_cast<float>(kFixedButtonsPage - page) * kPageHeight);
            currentShown = true;
        }

        if (auto* label = dynamic_cast<engine::Label*>(button->getChildByName("text_level"))) {
            if (open) {
                fixAndSetTextLevel(label, std::to_string(level));
                ++level;
            } else {
                label->setVisible(false);
            }
        }
    }
    if (!currentShown) {
        // Every level of the map is won: open on the top page.
        const int top = kPages - 1;
        rootLayout->setPosition(origin + engine::Vec2(0.0f, visible.height * (kPages - top)));
        moveFixedButtons(-(kFixedButtonsPage - top) * kPageHeight);
    }

    setMoreTouchEventForAllButtons(rootLayout, kCoinButton, BTN_TAG_COIN, true);
    setMoreTouchEventForAllButtons(rootLayout, kBackButton, BTN_TAG_BACK_TO_MAIN, true);

    // The clouds, then dragging the map.
    addClouds();
    addTouchListener();
}

void MapLevel::addClouds() {
    const engine::Size visible = visibleSize();
    const engine::Vec2 origin = GameManager::sharedGameManager()->getOrigin();
    const float widthFactor = screenScale().x;
    const int w = static_cast<int>(visible.width);
    const int h = static_cast<int>(visible.height);
    const int count = engine::randomInt(kMinClouds, kMaxClouds);
    for (int i = 0; i < count; ++i) {
        engine::Sprite* cloud = engine::Sprite::createWithSpriteFrameName(FrameNames::kCloud);
        if (!cloud) return;  // no atlas frame: no clouds
        cloud->setScale(widthFactor);
        // x0 spans the same two screen widths as a full pass. On a screen 800 wide with its origin
        // at 0, a cloud starting at 0 drifts 400 to reach -400, is then placed at 1200 and covers
        // 1600 in the same time, so it moves faster from then on.
        const float x0 =
            engine::randomReal(-static_cast<float>(w) * 0.5f, static_cast<float>(w) * 1.5f);
        const float y = static_cast<float>(engine::randomInt(0, h * kPages));
        cloud->setPosition(x0, y);
        const float seconds =
            static_cast<float>(engine::randomInt(kMinCloudSeconds, kMaxCloudSeconds));
        // Right to left; the first pass starts at x0 and still takes the full time.
        cloud->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::MoveTo::create(seconds, origin + engine::Vec2(-visible.width * 0.5f, y)),
             engine::Place::create(origin + engine::Vec2(visible.width * 1.5f, y))})));
        rootLayout->addChild(cloud, kCloudZ);
    }
}

void MapLevel::setMoreTouchEventForAllButtons(engine::Node* parent, const std::string& name,
                                              int tag, bool uniform) {
    engine::Node* child = wireChildButton(
        parent, name, tag, [this](engine::Node* sender, engine::Button::TouchEventType type) {
            moreTouchEventListener(sender, type);
        });
    if (!child) return;
    const engine::Vec2 s = screenScale();
    // uniform takes the width ratio for both axes, which keeps the button's shape where the
    // screen's proportions differ from the design's.
    child->setScale(s.x, uniform ? s.x : s.y);
}

void MapLevel::setTouchEventForLevelButtons(engine::Node* button, int level, bool uniform) {
    if (!button) return;
    // The tag carries the level number to touchEventListenerOfButtonLevel, so one handler serves
    // all the level buttons.
    button->setTag(level);
    if (auto* b = dynamic_cast<engine::Button*>(button)) {
        b->addTouchEventListener([this](engine::Node* sender, engine::Button::TouchEventType type) {
            touchEventListenerOfButtonLevel(sender, type);
        });
    }
    const engine::Vec2 s = screenScale();
    button->setScale(s.x, uniform ? s.x : s.y);
}

void MapLevel::moreTouchEventListener(engine::Node* sender, engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);
    switch (sender->getTag()) {
        case BTN_TAG_BACK_TO_MAIN:
            gm->goMainMenu();
            break;
        case BTN_TAG_COIN:
            gm->goShowPopup(this, POPUP_GET_COIN);
            break;
        default:
            break;
    }
}

void MapLevel::touchEventListenerOfButtonLevel(engine::Node* sender,
                                               engine::Button::TouchEventType type) {
    if (!sender || type != engine::Button::TouchEventType::Ended) return;
    GameManager* gm = GameManager::sharedGameManager();
    gm->playEffectAudio(SOUND_BUTTON);
    // goChoiceItem is handed no level, so the number must be in the session before the call. The
    // game mode is not set here.
    gm->session().setLevelPlaying(sender->getTag());
    gm->goChoiceItem();
}

void MapLevel::addTouchListener() {
    engine::TouchListener listener;
    listener.swallowTouches = true;
    listener.onTouchBegan = [this](engine::Touch* t) { return onTouchBegan(t); };
    listener.onTouchMoved = [this](engine::Touch* t) { onTouchMoved(t); };
    listener.onTouchEnded = [this](engine::Touch* t) { onTouchEnded(t); };
    // The qualifier is needed: this method has the same name and hides the base class's one.
    engine::Node::addTouchListener(listener);
}

void MapLevel::fixAndSetTextLevel(engine::Label* label, const std::string& text) {
    if (!label) return;
    const engine::Vec2 s = screenScale();
    label->setScale(s.x, s.y);
    label->setString(text);
}

bool MapLevel::onTouchBegan(engine::Touch*) { return true; }

void MapLevel::onTouchMoved(engine::Touch* touch) {
    if (!rootLayout || !touch) return;
    const float y0 = rootLayout->getPositionY();
    // With a visible height of 1000 and the top edge at 1050, a drag of -80 asks for 970 and is
    // held at 1000. The map has moved by -50, so the fixed buttons go up by 50, not 80.
    float y1 = y0 + touch->getDelta().y;
    // The lower limit shows the top page, the upper one the bottom page.
    const float lowest = visibleSize().height;
    const float highest = rootLayout->getContentSize().height;
    if (y1 < lowest) y1 = lowest;
    if (y1 > highest) y1 = highest;
    rootLayout->setPositionY(y1);
    // The fixed buttons move by what the map actually moved, so they never creep.
    moveFixedButtons(-(y1 - y0));
}

void MapLevel::onTouchEnded(engine::Touch*) {}  // no inertia, no snapping

// dy is a step, not a position, so steps add up: moreMethod takes one from the place the layout
// file gives, and drags add theirs to it. A button that is not found is skipped.
void MapLevel::moveFixedButtons(float dy) {
    if (!rootLayout) return;
    for (const char* name : {kBackButton, kCoinButton}) {
        if (engine::Node* n = rootLayout->getChildByName(name))
            n->setPositionY(n->getPositionY() + dy);
    }
}
