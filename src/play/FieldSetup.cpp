// FieldSetup: the background, the walls, the paddle's range and the brick layouts.
#include "play/FieldSetup.h"

#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Texts.h"
#include "engine/physics/Physics.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"
#include "engine/render/Widgets.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "pieces/Tags.h"
#include "play/FieldScale.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"

using namespace play;

void FieldSetup::drawBG() {
    engine::Sprite* bg = engine::Sprite::create(BACKGROUND_FILE);
    if (!bg) return;  // the texture cache has logged the missing picture
    const engine::Size visible = field_.gameManager->getVisibleSize();
    if (bg->getContentSize().height > 0.0f)
        bg->setScale(visible.height / bg->getContentSize().height);
    bg->setPosition(myccp(visible / 2.0f));
    field_.addChild(bg, Z_BACKGROUND);
}

void FieldSetup::fixWall() {
    engine::Node* rootLayout = field_.rootLayout;
    if (!rootLayout) return;
    for (engine::Node* child : rootLayout->getChildren()) {
        if (child->getName().find(WORD_WALL) == std::string::npos) continue;
        // The layout's own scale gives way to the screen's.
        child->setScale(widthFactor(), heightFactor());
        // A static box of the unscaled content size.
        auto* body = engine::PhysicsBody::createBox(child->getContentSize(), kHardSurface);
        body->setGravityEnable(false);
        body->setContactTestBitmask(CONTACT_TEST_MASK);
        body->setDynamic(false);
        // Each wall is tagged and given its body.
        child->setTag(TAG_WALL);
        child->setPhysicsBody(body);
    }
    engine::doLayout(rootLayout);
}

void FieldSetup::setLimitMovePaddle() {
    const Badle* paddle = field_.paddle;
    engine::Node* rootLayout = field_.rootLayout;
    if (!paddle || !rootLayout) return;
    engine::Node* right = rootLayout->getChildByName(WALL_RIGHT);
    engine::Node* left = rootLayout->getChildByName(WALL_LEFT);
    if (!right || !left) {
        engine::log("%s: the side walls \"%s\" and \"%s\" are missing", PLAY_LAYOUT_FILE,
                    WALL_RIGHT, WALL_LEFT);
        return;
    }
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    const float ox = field_.gameManager->getOrigin().x;
    field_.paddleMaxX = right->getPositionX() -
                        right->getContentSize().width * right->getScaleX() * 0.5f - half + ox;
    field_.paddleMinX =
        left->getPositionX() + left->getContentSize().width * left->getScaleX() * 0.5f + half + ox;
}

std::string FieldSetup::levelFileName(int lvl) {
    // Past the last layout the endless mode starts over from the first; the level number
    // itself keeps rising.
    int index = (lvl - 1) % LEVEL_FILE_COUNT;
    if (index < 0) index += LEVEL_FILE_COUNT;
    char file[64];
    std::snprintf(file, sizeof file, LEVEL_FILE_FORMAT, index);
    return file;
}

void FieldSetup::preapareToLoadBrick() {
    // A classic level has only its own layout; an endless run passes over one it cannot
    // use to the next, trying each file once.
    const bool endless = field_.gameManager->session().getModeGame() == MODE_ENDLESS;
    const int tries = endless ? LEVEL_FILE_COUNT : 1;
    if (field_.gameManager->session().getModeGame() == MODE_CODE) {
        // A level from a code: its layout is made from the grid, as the compiler makes one.
        engine::Node* layer = engine::LayoutLoader::createNodeFromString(
            CodeLevel::instance().layoutText(), "level code");
        if (layer) placeBrickLayer(layer);
        engine::log("load level: from its code");
        if (field_.bricks_.layer() && field_.bricks_.left() > 0) return;
        field_.bricks_.removeLayer(0);
        leaveUnplayableLevel();
        return;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) ++field_.level;
        const std::string file = levelFileName(field_.level);
        const int before = field_.bricks_.left();
        loadBrick(file.c_str());
        engine::log("load level: %s", file.c_str());
        if (field_.bricks_.layer() && field_.bricks_.left() > before) return;
        // Missing, unreadable, or without a brick to break: a field that could never be won.
        engine::log("%s: the level layout is missing, unreadable or has no brick to break",
                    file.c_str());
        field_.bricks_.removeLayer(before);
    }
    leaveUnplayableLevel();
}

void FieldSetup::leaveUnplayableLevel() {
    const bool endless = field_.gameManager->session().getModeGame() == MODE_ENDLESS;
    engine::log(endless ? "no level layout can be played: back to the main menu"
                        : "level %i cannot be played: back to the level map",
                field_.level);
    unplayable_ = true;
    // Nothing on the field moves or hears a finger (a first touch would use up the
    // starting items, which stay owed to the player); the pause button goes.
    field_.gameManager->session().setIsPlaying(false);
    field_.gameManager->goPause(&field_);
    if (engine::Node* pause =
            field_.rootLayout ? field_.rootLayout->getChildByName(BUTTON_PAUSE) : nullptr) {
        pause->setVisible(false);
    }
    // Added after the pause, so its own timer runs.
    engine::Node* note = engine::Node::create();
    field_.addChild(note, Z_MESSAGE);
    char text[64];
    if (endless)
        std::snprintf(text, sizeof text, "%s", engine::tr(UNPLAYABLE_ENDLESS_TEXT).c_str());
    else
        std::snprintf(text, sizeof text, engine::tr(UNPLAYABLE_LEVEL_FORMAT).c_str(), field_.level);
    if (engine::Label* words = engine::Label::create(text, MESSAGE_FONT, MESSAGE_FONT_SIZE)) {
        words->setMaxLineWidth(field_.gameManager->getVisibleSize().width * 0.8f);
        words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
        words->setPosition(myccp(field_.gameManager->getVisibleSize() / 2.0f));
        words->setScale(widthFactor());
        note->addChild(words);
    }
    note->runAction(engine::Sequence::create(
        {engine::DelayTime::create(UNPLAYABLE_SECONDS), engine::CallFunc::create([endless] {
             GameManager* gm = GameManager::sharedGameManager();
             if (endless)
                 gm->goMainMenu();
             else
                 gm->goMapLevel();
         })}));
}

void FieldSetup::loadBrick(const char* file) {
    engine::Node* layer = engine::LayoutLoader::createNode(file);
    if (!layer) {
        field_.bricks_.setLayer(nullptr);
        engine::log("load brick layer false");
        return;
    }
    placeBrickLayer(layer);
}

void FieldSetup::placeBrickLayer(engine::Node* layer) {
    field_.bricks_.setLayer(layer);
    const engine::Size visible = field_.gameManager->getVisibleSize();
    layer->setContentSize(visible);
    engine::doLayout(layer);
    // Later endless layouts slide down into place.
    const engine::Vec2 origin = field_.gameManager->getOrigin();
    if (field_.gameManager->session().getModeGame() == MODE_ENDLESS && field_.level > 1) {
        layer->setPosition(origin + engine::Vec2(0.0f, visible.height * 0.5f));
        layer->runAction(engine::MoveTo::create(ENDLESS_SLIDE_SECONDS, origin));
    } else {
        layer->setPosition(origin);
    }
    field_.addChild(layer, Z_BRICKS);
    field_.bricks_.adoptBricks();
    field_.results_.layoutPlaced(field_.bricks_.left());
}
