#include "screens/MainScene.h"

#include "engine/core/CreateInit.h"
#include "engine/platform/App.h"
#include "engine/render/Widgets.h"
#include "engine/store/Store.h"
#include "game/CommonInternet.h"
#include "game/DataWait.h"
#include "game/FrameNames.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "game/SoundNames.h"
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
    // In the browser the music may still be on its way: it starts when it is there.
    datawait::quietly(this, [] { GameManager::sharedGameManager()->playBGAudio(MUSIC_MAIN); });
    gm->session().setIsAtPlayingScene(false);
    // Starting items paid for a level left before its first touch are owed back.
    gm->refundPaidItems();
    loadAndDrawLayer("MainScene.csb");
    moreMethod();
    if (!SceneParent::init()) return false;
    gm->goHideAdmobBaner();
    gm->goShowAdmobBannerTop();
    return true;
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
