// PlayScene: creation, set-up, walls, score bar, level loading and brick bodies.
#include "play/PlayScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Action.h"
#include "engine/core/CreateInit.h"
#include "engine/core/Log.h"
#include "engine/core/Texts.h"
#include "engine/physics/Physics.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/Widgets.h"
#include "game/CodeLevel.h"
#include "game/CommonBase.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/RunCapture.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "pieces/Brick.h"
#include "pieces/Tags.h"
#include "play/AutoPlayer.h"
#include "play/PlayConstants.h"

using namespace play;

namespace {

float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
}
float heightFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().height /
           CommonBase::DESIGN_SIZE.height;
}

// Static bodies of walls, bricks and shield pieces: elastic, no friction.
constexpr engine::PhysicsMaterial kHardSurface{1.0f, 1.0f, 0.0f};

}  // namespace

engine::Scene* PlayScene::createScene() {
    engine::Scene* scene = engine::Scene::createWithPhysics();
    scene->getPhysicsWorld()->setGravity(engine::Vec2(0.0f, 0.0f));
    if (PlayScene* layer = create()) scene->addChild(layer);
    return scene;
}

PlayScene* PlayScene::create() { return engine::createInit<PlayScene>(); }

PlayScene::~PlayScene() {
    balls.clear();
    heldBalls.clear();
}

PlayScene* PlayScene::running() {
    engine::Scene* scene = engine::App::instance().getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* play = dynamic_cast<PlayScene*>(child)) return play;
    }
    return nullptr;
}

bool PlayScene::init() {
    if (!Layer::init()) return false;
    // The game state: play is running.
    gameManager = GameManager::sharedGameManager();
    gameManager->setGameStatus(STATUS_PLAYING);
    gameManager->setIsPlaying(true);
    gameManager->setIsAtPlayingScene(true);
    // The play layout, with the walls and the score bar.
    loadAndDrawLayer(PLAY_LAYOUT_FILE);
    // The field's own set-up.
    moreMethod();
    if (!SceneParent::init()) return false;
    // The game-play music.
    gameManager->stopAllBackgroundMusic();
    gameManager->playBGAudio(MUSIC_GAMEPLAY);
    // The banner moves to the bottom.
    gameManager->goHideAdmobBaner();
    gameManager->goShowAdmobBannerBot();
    // One more play counted.
    gameManager->setSoLanChoi(gameManager->getSoLanChoi() + 1);
    AutoPlayer::attachIfWanted(this);
    return true;
}

void PlayScene::onEnter() {
    SceneParent::onEnter();
    RunCapture::instance().begin(gameManager->getModeGame() == MODE_ENDLESS, level,
                                 gameManager->getSpeedLevel(), gameManager->getAimOn(),
                                 gameManager->getFirstitem());
}

void PlayScene::onExit() {
    RunCapture::instance().end();
    SceneParent::onExit();
}

void PlayScene::moreMethod() {
    drawBG();
    fixWall();
    drawPaddle();
    drawBall();
    setData();
    addTouchListener();
    addContactListener();
    preapareToLoadBrick();
    updateLife();
    scheduleUpdate();
    schedule([this](float dt) { lateUpdate(dt); }, SPEED_CHECK_SECONDS, KEY_LATE_UPDATE);
}

void PlayScene::drawBG() {
    engine::Sprite* bg = engine::Sprite::create(BACKGROUND_FILE);
    if (!bg) return;  // the texture cache has logged the missing picture
    const engine::Size visible = gameManager->getVisibleSize();
    if (bg->getContentSize().height > 0.0f)
        bg->setScale(visible.height / bg->getContentSize().height);
    bg->setPosition(myccp(visible / 2.0f));
    addChild(bg, Z_BACKGROUND);
}

void PlayScene::fixWall() {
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

void PlayScene::setData() {
    // The paddle's range between the walls.
    setLimitMovePaddle();
    // A fresh session (no brick layer, no magnet yet): the level to play and the starting
    // lives.
    level = gameManager->getLevelPlaying();
    lives =
        GameOptions::instance().spareLives >= 0 ? GameOptions::instance().spareLives : START_LIVES;
    // The best score to beat: the level's, or the endless one.
    const bool endless = gameManager->getModeGame() == MODE_ENDLESS;
    if (gameManager->getModeGame() == MODE_CODE)
        bestScore = CodeLevel::instance().bestScore(CodeLevel::instance().code(),
                                                    gameManager->getSpeedLevel());
    else
        bestScore = gameManager->getScoreByLevel(endless ? ENDLESS_SCORE_LEVEL : level);
    // The score bar.
    engine::Node* bar = rootLayout ? rootLayout->getChildByName(WALL_TOP) : nullptr;
    if (!bar) {
        engine::log("%s: no \"%s\": the score bar is not shown", PLAY_LAYOUT_FILE, WALL_TOP);
        return;
    }
    bar->setTag(TAG_TOP_WALL);
    bar->setScale(widthFactor());
    scoreLabel = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_SCORE));
    if (scoreLabel) scoreLabel->setString("0");
    lifeLabel = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LIFE));
    char text[32];
    if (auto* best = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_HIGHSCORE))) {
        std::snprintf(text, sizeof text, "%i", bestScore);
        best->setString(text);
    }
    if (auto* levelLabel = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LEVEL))) {
        std::snprintf(text, sizeof text, "%i", level);
        // A level from a code has no number.
        levelLabel->setString(gameManager->getModeGame() == MODE_CODE ? "-" : text);
    }
    setTouchEventForAllButtons(rootLayout, BUTTON_PAUSE, BUTTON_PAUSE_TAG, true);
}

void PlayScene::setLimitMovePaddle() {
    if (!paddle || !rootLayout) return;
    engine::Node* right = rootLayout->getChildByName(WALL_RIGHT);
    engine::Node* left = rootLayout->getChildByName(WALL_LEFT);
    if (!right || !left) {
        engine::log("%s: the side walls \"%s\" and \"%s\" are missing", PLAY_LAYOUT_FILE,
                    WALL_RIGHT, WALL_LEFT);
        return;
    }
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    const float ox = gameManager->getOrigin().x;
    paddleMaxX = right->getPositionX() - right->getContentSize().width * right->getScaleX() * 0.5f -
                 half + ox;
    paddleMinX =
        left->getPositionX() + left->getContentSize().width * left->getScaleX() * 0.5f + half + ox;
}

std::string PlayScene::levelFileName(int lvl) {
    // Past the last layout the endless mode starts over from the first; the level number
    // itself keeps rising.
    int index = (lvl - 1) % LEVEL_FILE_COUNT;
    if (index < 0) index += LEVEL_FILE_COUNT;
    char file[64];
    std::snprintf(file, sizeof file, LEVEL_FILE_FORMAT, index);
    return file;
}

void PlayScene::preapareToLoadBrick() {
    // A classic level has only its own layout; an endless run passes over one it cannot
    // use to the next, trying each file once.
    const bool endless = gameManager->getModeGame() == MODE_ENDLESS;
    const int tries = endless ? LEVEL_FILE_COUNT : 1;
    if (gameManager->getModeGame() == MODE_CODE) {
        // A level from a code: its layout is made from the grid, as the compiler makes one.
        engine::Node* layer = engine::LayoutLoader::createNodeFromString(
            CodeLevel::instance().layoutText(), "level code");
        if (layer) placeBrickLayer(layer);
        engine::log("load level: from its code");
        if (bricks_.layer() && bricks_.left() > 0) return;
        bricks_.removeLayer(0);
        leaveUnplayableLevel();
        return;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) ++level;
        const std::string file = levelFileName(level);
        const int before = bricks_.left();
        loadBrick(file.c_str());
        engine::log("load level: %s", file.c_str());
        if (bricks_.layer() && bricks_.left() > before) return;
        // Missing, unreadable, or without a brick to break: a field that could never be won.
        engine::log("%s: the level layout is missing, unreadable or has no brick to break",
                    file.c_str());
        bricks_.removeLayer(before);
    }
    leaveUnplayableLevel();
}

void PlayScene::leaveUnplayableLevel() {
    const bool endless = gameManager->getModeGame() == MODE_ENDLESS;
    engine::log(endless ? "no level layout can be played: back to the main menu"
                        : "level %i cannot be played: back to the level map",
                level);
    unplayable = true;
    // Nothing on the field moves or hears a finger (a first touch would use up the
    // starting items, which stay owed to the player); the pause button goes.
    gameManager->setIsPlaying(false);
    pauseGame();
    if (engine::Node* pause = rootLayout ? rootLayout->getChildByName(BUTTON_PAUSE) : nullptr) {
        pause->setVisible(false);
    }
    // Added after the pause, so its own timer runs.
    engine::Node* note = engine::Node::create();
    addChild(note, Z_MESSAGE);
    char text[64];
    if (endless)
        std::snprintf(text, sizeof text, "%s", engine::tr(UNPLAYABLE_ENDLESS_TEXT).c_str());
    else
        std::snprintf(text, sizeof text, engine::tr(UNPLAYABLE_LEVEL_FORMAT).c_str(), level);
    if (engine::Label* words = engine::Label::create(text, MESSAGE_FONT, MESSAGE_FONT_SIZE)) {
        words->setMaxLineWidth(gameManager->getVisibleSize().width * 0.8f);
        words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
        words->setPosition(myccp(gameManager->getVisibleSize() / 2.0f));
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

void PlayScene::loadBrick(const char* file) {
    // The layout of the level.
    engine::Node* layer = engine::LayoutLoader::createNode(file);
    if (!layer) {
        bricks_.setLayer(nullptr);
        engine::log("load brick layer false");
        return;
    }
    placeBrickLayer(layer);
}

void PlayScene::placeBrickLayer(engine::Node* layer) {
    bricks_.setLayer(layer);
    // Sized to the visible area.
    const engine::Size visible = gameManager->getVisibleSize();
    layer->setContentSize(visible);
    engine::doLayout(layer);
    // Later endless layouts slide down into place.
    const engine::Vec2 origin = gameManager->getOrigin();
    if (gameManager->getModeGame() == MODE_ENDLESS && level > 1) {
        layer->setPosition(origin + engine::Vec2(0.0f, visible.height * 0.5f));
        layer->runAction(engine::MoveTo::create(ENDLESS_SLIDE_SECONDS, origin));
    } else {
        layer->setPosition(origin);
    }
    addChild(layer, Z_BRICKS);
    bricks_.adoptBricks();
    // The pace of this layout is measured from here.
    const int left = bricks_.left();
    stats.layoutBricks = left;
    stats.lastTenthFrom = -1;
    stats.framesOnLastTenth = 0;
    if (left <= BrickField::lastTenthOf(left)) stats.lastTenthFrom = frameNow();
}

int PlayScene::frameNow() { return static_cast<int>(engine::App::instance().getTotalFrames()); }

void PlayScene::onKeyReleased(engine::KeyCode) {
    // A level that cannot be played is on its way out already.
    if (unplayable) return;
    // Paused and no longer being played before the question: "yes" leaves at once, "no"
    // resumes the balls with the velocities they had.
    pauseAndAskBackToMain();
}
