#include "screens/MainScene.h"

#include "engine/core/CreateInit.h"
#include "engine/core/LaterData.h"
#include "engine/core/Texts.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/Widgets.h"
#include "engine/store/Store.h"
#include "game/Boards.h"
#include "game/CommonInternet.h"
#include "game/DataWait.h"
#include "game/FrameNames.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
#include "game/myAudio.h"
#include "screens/ButtonTags.h"
#include "screens/MenuTheme.h"

engine::Scene* MainScene::createScene() {
    MainScene* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

MainScene* MainScene::create() { return engine::createInit<MainScene>(); }

bool MainScene::init() {
    if (!Layer::init()) return false;
    GameManager* gm = GameManager::sharedGameManager();
    gm->stopAllBackgroundMusic();
    // In the browser the music and the sounds of play may still be on its way: the music
    // starts when it is there, and the sounds are read then, not at their first use in play.
    const bool soundsLate = engine::laterdata::waiting();
    datawait::quietly(this, [this, soundsLate] {
        GameManager::sharedGameManager()->playBGAudio(MUSIC_MAIN);
        if (soundsLate) preloadSoundsOfPlay();
    });
    gm->session().setIsAtPlayingScene(false);
    // Starting items paid for a level left before its first touch are owed back.
    gm->refundPaidItems();
    loadAndDrawLayer(kLayoutFile);
    moreMethod();
    if (!SceneParent::init()) return false;
    gm->goHideAdmobBaner();
    gm->goShowAdmobBannerTop();
    return true;
}

// One a frame, as the loading screen reads them.
void MainScene::preloadSoundsOfPlay() {
    schedule(
        [this](float) {
            if (soundsPreloaded_ >= std::size(SOUND_EFFECTS_PRELOAD_ORDER)) {
                unschedule("preload_sounds");
                return;
            }
            ZorvelHelper::myAudio::getInstance()->preloadEffect(
                SOUND_EFFECTS_PRELOAD_ORDER[soundsPreloaded_++]);
        },
        0.0f, "preload_sounds");
}

void MainScene::moreMethod() {
    if (rootLayout) {
        const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
        const engine::Size design = engine::App::instance().getDesignSize();
        if (engine::Node* bg = rootLayout->getChildByName("main_bg")) {
            bg->setScale(visible.height / design.height);
            MenuTheme::apply(bg, FrameNames::kMainBackgroundTheme2);
        }
        if (engine::Node* title = rootLayout->getChildByName("main_title")) {
            title->setScale(visible.width / design.width);
        }
    }
    CommonInternet::sharedCommonInternet()->checkConnectAviable();
    showUnsavedNotice();
    addBoardsButton();
}

// With a boards service, the leaderboards button sits beside the editor's; without one the
// menu is as it always was.
void MainScene::addBoardsButton() {
    if (!rootLayout || !Boards::instance().enabled()) return;
    engine::Node* editor = rootLayout->getChildByName("btn_editor");
    engine::Button* boards =
        engine::Button::create("ipad/images/btn_mid_teal.png", engine::TextureResType::Plist);
    if (!boards) return;
    boards->setName(LEADERBOARD_BUTTON);
    boards->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size size = boards->getContentSize();
    if (engine::Label* words =
            engine::Label::create(engine::tr("Boards"), "Comfortaa-Bold.ttf", 36.0f)) {
        words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
        words->setPosition(size.width * 0.5f, size.height * 0.56f);
        // A longer word (another language's) is made smaller to stay on the button.
        const float room = size.width * 0.84f, wide = words->getContentSize().width;
        if (wide > room) words->setScale(room / wide);
        boards->addChild(words);
    }
    rootLayout->addChild(boards);
    const float y =
        editor && editor->getPercentPosition() ? editor->getPercentPosition()->y : 0.28f;
    boards->setPercentPosition(engine::Vec2(0.7f, y));
    if (editor) editor->setPercentPosition(engine::Vec2(0.3f, y));
    engine::doLayout(rootLayout);
    setTouchEventForAllButtons(rootLayout, LEADERBOARD_BUTTON, BTN_TAG_SCORE, true);
}

// Another program held the save file all the while the game started: the player must
// know that nothing won in this run will be kept.
void MainScene::showUnsavedNotice() {
    if (!engine::App::instance().store().heldElsewhere()) return;
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    const engine::Size design = engine::App::instance().getDesignSize();
    engine::Label* words = engine::Label::create(UNSAVED_TEXT, "Comfortaa-Bold.ttf", 30.0f);
    if (!words) return;
    words->setName(UNSAVED_NOTICE);
    words->setMaxLineWidth(design.width * 0.85f);
    words->setAlignment(engine::TextAlign::Center);
    words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
    words->setScale(visible.width / design.width);
    words->setPosition(GameManager::sharedGameManager()->getOrigin() +
                       engine::Vec2(visible.width / 2, visible.height * 0.28f));
    addChild(words, 10);
}

void MainScene::onKeyReleased(engine::KeyCode) {
    GameManager::sharedGameManager()->goShowPopup(this, POPUP_CONFIRM_QUIT);
}
