#include "app/SceneHandler.h"

#include <string>

#include "engine/App.h"
#include "engine/Sprite.h"
#include "play/PlayScene.h"
#include "screens/ChoiceItem.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"
#include "screens/PopupAll.h"
#include "screens/PopupConfirm.h"
#include "screens/PopupGetCoin.h"
#include "screens/PopupSetting.h"

namespace {

// The sprite atlases loaded when the factory is created.
constexpr const char* kAtlasNames[] = {"image"};

}  // namespace

SceneHandler* SceneHandler::instance = nullptr;

SceneHandler* SceneHandler::sharedSceneHandler() {
    if (!instance) {
        instance = new SceneHandler();
        instance->init();
    }
    return instance;
}

void SceneHandler::destroyInstance() {
    if (instance) instance->release();
    instance = nullptr;
}

void SceneHandler::init() {
    curSceneID = SCENE_MAIN;
    for (const char* name : kAtlasNames) {
        const std::string base(name);
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(base + ".plist");
        engine::TextureCache::instance().addImage(base + ".png");
    }
}

void SceneHandler::runSceneWithID(int id) {
    curSceneID = id;
    // Pictures of the screens already gone (the logo, an old background) are let go; the
    // running scene keeps its own while it fades out.
    engine::TextureCache::instance().removeUnusedTextures();
    if (engine::Scene* s = getSceneWithID(id)) {
        engine::App::instance().replaceScene(s, kFadeSeconds, engine::Color3B::WHITE);
    }
}

engine::Scene* SceneHandler::getSceneWithID(int id) {
    switch (id) {
    case SCENE_MAIN: return MainScene::createScene();
    case SCENE_PLAY: return PlayScene::createScene();
    case SCENE_MAP_LEVEL: return MapLevel::createScene();
    case SCENE_CHOICE_ITEM: return ChoiceItem::createScene();
    default: return engine::Scene::create();
    }
}

engine::Scene* SceneHandler::getRuningScene() { return engine::App::instance().getRunningScene(); }

void SceneHandler::runPopupWithID(engine::Node* owner, int id) {
    engine::Node* popup = getPopupWithID(owner, id);
    if (!popup) return;
    if (engine::Scene* s = getRuningScene()) s->addChild(popup, kPopupZ);
}

engine::Node* SceneHandler::getPopupWithID(engine::Node* owner, int id) {
    switch (id) {
    case POPUP_GAME_OVER: return PopupAll::create(owner, "popup_gameover.csb", 0);
    case POPUP_PAUSE: return PopupAll::create(owner, "popup_pause.csb", 0);
    case POPUP_GAME_WIN: return PopupAll::create(owner, "popup_gamewin.csb", 0);
    case POPUP_SETTING: return PopupSetting::create(owner, "popup_setting.csb", 0);
    case POPUP_GET_COIN: return PopupGetCoin::create(owner, "popup_getcoin.csb", 0);
    case POPUP_CONFIRM_MAIN_MENU:
        return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_MAIN_MENU);
    case POPUP_CONFIRM_QUIT: return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_QUIT);
    case POPUP_CONFIRM_RESTART:
        return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_RESTART);
    case POPUP_HELP: return PopupAll::create(owner, "popup_help.csb", 0);
    default: return engine::Layer::create();
    }
}
