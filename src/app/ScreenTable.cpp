#include "app/ScreenTable.h"

#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "game/SceneRoutes.h"
#include "play/FieldPause.h"
#include "play/PlayScene.h"
#include "screens/BoardsScene.h"
#include "screens/ChoiceItem.h"
#include "screens/EditorScene.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"
#include "screens/PopupAll.h"
#include "screens/PopupConfirm.h"
#include "screens/PopupGetCoin.h"
#include "screens/PopupSetting.h"

namespace {

// The player's screen as the platform is told it (PlatformBridge::screenState).
const char* sceneState(int id) {
    switch (id) {
        case SCENE_MAIN:
            return "menu";
        case SCENE_MAP_LEVEL:
            return "map";
        case SCENE_CHOICE_ITEM:
            return "items";
        case SCENE_PLAY:
            return "playing";
        case SCENE_EDITOR:
            return "editor";
        case SCENE_BOARDS:
            return "boards";
        default:
            return nullptr;
    }
}

// The questions over the field (back to the menu? start again?) hold it paused too.
const char* popupState(int id) {
    const bool onField = SceneHandler::sharedSceneHandler()->getCurSceneID() == SCENE_PLAY;
    switch (id) {
        case POPUP_PAUSE:
            return "paused";
        case POPUP_CONFIRM_MAIN_MENU:
        case POPUP_CONFIRM_RESTART:
            return onField ? "paused" : nullptr;
        case POPUP_GAME_WIN:
            return "won";
        case POPUP_GAME_OVER:
            return "lost";
        default:
            return nullptr;
    }
}

void tell(const char* state) {
    if (state) PlatformBridge::get().screenState(state);
}

}  // namespace

void registerScreens() {
    SceneHandler::registerScene(SCENE_MAIN, [] { return MainScene::createScene(); });
    SceneHandler::registerScene(SCENE_PLAY, [] { return PlayScene::createScene(); });
    SceneHandler::registerScene(SCENE_MAP_LEVEL, [] { return MapLevel::createScene(); });
    SceneHandler::registerScene(SCENE_CHOICE_ITEM, [] { return ChoiceItem::createScene(); });
    SceneHandler::registerScene(SCENE_EDITOR, [] { return EditorScene::createScene(); });
    SceneHandler::registerScene(SCENE_BOARDS, [] { return BoardsScene::createScene(); });

    // Popup id, its class, its layout file and the kind handed to it.
    SceneHandler::registerPopup(POPUP_GAME_OVER, [](engine::Node* owner) {
        return PopupAll::create(owner, "popup_gameover.csb", 0);
    });
    SceneHandler::registerPopup(POPUP_PAUSE, [](engine::Node* owner) {
        return PopupAll::create(owner, "popup_pause.csb", 0);
    });
    SceneHandler::registerPopup(POPUP_GAME_WIN, [](engine::Node* owner) {
        return PopupAll::create(owner, "popup_gamewin.csb", 0);
    });
    SceneHandler::registerPopup(POPUP_SETTING, [](engine::Node* owner) {
        return PopupSetting::create(owner, "popup_setting.csb", 0);
    });
    SceneHandler::registerPopup(POPUP_GET_COIN, [](engine::Node* owner) {
        return PopupGetCoin::create(owner, "popup_getcoin.csb", 0);
    });
    SceneHandler::registerPopup(POPUP_CONFIRM_MAIN_MENU, [](engine::Node* owner) {
        return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_MAIN_MENU);
    });
    SceneHandler::registerPopup(POPUP_CONFIRM_QUIT, [](engine::Node* owner) {
        return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_QUIT);
    });
    SceneHandler::registerPopup(POPUP_CONFIRM_RESTART, [](engine::Node* owner) {
        return PopupConfirm::create(owner, "popup_confirm.csb", CONFIRM_RESTART);
    });
    SceneHandler::registerPopup(POPUP_HELP, [](engine::Node* owner) {
        return PopupAll::create(owner, "popup_help.csb", 0);
    });

    SceneRoutes& routes = SceneRoutes::get();
    routes.runScene = [](int id) {
        SceneHandler::sharedSceneHandler()->runSceneWithID(id);
        tell(sceneState(id));
    };
    routes.runSceneAtOnce = [](int id) {
        SceneHandler::sharedSceneHandler()->runSceneWithID(id, 0.0f);
        tell(sceneState(id));
    };
    routes.runPopup = [](engine::Node* owner, int id) {
        SceneHandler::sharedSceneHandler()->runPopupWithID(owner, id);
        tell(popupState(id));
    };
    routes.currentSceneId = [] { return SceneHandler::sharedSceneHandler()->getCurSceneID(); };
    routes.createFactory = [] { SceneHandler::sharedSceneHandler(); };
    routes.freezePlayLayer = &play::freezeField;
    // The field thaws when the pause is over.
    routes.thawPlayLayer = [](engine::Node* layer) {
        play::thawField(layer);
        tell("playing");
    };
}
