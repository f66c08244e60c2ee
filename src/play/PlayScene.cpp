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
#include "play/FieldScale.h"
#include "play/PlayConstants.h"

using namespace play;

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
    gameManager = GameManager::sharedGameManager();
    gameManager->session().setGameStatus(STATUS_PLAYING);
    gameManager->session().setIsPlaying(true);
    gameManager->session().setIsAtPlayingScene(true);
    // The play layout, with the walls and the score bar.
    loadAndDrawLayer(PLAY_LAYOUT_FILE);
    moreMethod();
    if (!SceneParent::init()) return false;
    gameManager->stopAllBackgroundMusic();
    gameManager->playBGAudio(MUSIC_GAMEPLAY);
    // The banner moves to the bottom.
    gameManager->goHideAdmobBaner();
    gameManager->goShowAdmobBannerBot();
    gameManager->session().setSoLanChoi(gameManager->session().getSoLanChoi() + 1);
    AutoPlayer::attachIfWanted(this);
    return true;
}

void PlayScene::onEnter() {
    SceneParent::onEnter();
    RunCapture::instance().begin(gameManager->session().getModeGame() == MODE_ENDLESS, level,
                                 gameManager->progress().getSpeedLevel(),
                                 gameManager->progress().getAimOn(),
                                 gameManager->session().getFirstitem());
}

void PlayScene::onExit() {
    RunCapture::instance().end();
    SceneParent::onExit();
}

void PlayScene::moreMethod() {
    setup_.drawBG();
    setup_.fixWall();
    drawPaddle();
    drawBall();
    setup_.setLimitMovePaddle();
    // A fresh session (no brick layer, no magnet yet): the level to play, the starting
    // lives and the score bar.
    level = gameManager->session().getLevelPlaying();
    engine::Node* bar = rootLayout ? rootLayout->getChildByName(WALL_TOP) : nullptr;
    if (!bar) engine::log("%s: no \"%s\": the score bar is not shown", PLAY_LAYOUT_FILE, WALL_TOP);
    results_.start(bar);
    if (bar) {
        bar->setTag(TAG_TOP_WALL);
        bar->setScale(widthFactor());
        if (auto* levelLabel = dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LEVEL))) {
            char text[16];
            std::snprintf(text, sizeof text, "%i", level);
            // A level from a code has no number.
            levelLabel->setString(gameManager->session().getModeGame() == MODE_CODE ? "-" : text);
        }
        setTouchEventForAllButtons(rootLayout, BUTTON_PAUSE, BUTTON_PAUSE_TAG, true);
    }
    addTouchListener();
    addContactListener();
    setup_.preapareToLoadBrick();
    results_.updateLife();
    scheduleUpdate();
    schedule([this](float dt) { lateUpdate(dt); }, SPEED_CHECK_SECONDS, KEY_LATE_UPDATE);
}

void PlayScene::onKeyReleased(engine::KeyCode) {
    // A level that cannot be played is on its way out already.
    if (setup_.isUnplayable()) return;
    // Paused and no longer being played before the question: "yes" leaves at once, "no"
    // resumes the balls with the velocities they had.
    pauseAndAskBackToMain();
}
