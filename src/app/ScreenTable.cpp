#include "app/ScreenTable.h"

#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "game/SceneRoutes.h"
#include "play/FieldPause.h"
#include "play/PlayConstants.h"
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

// A popup of class P over `owner`, built from `layout`, of the given kind.
template <class P, int Kind>
engine::Node* makePopup(engine::Node* owner, const std::string& layout) {
    return P::create(owner, layout, Kind);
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
    struct PopupEntry {
        int id;
        const char* layout;
        engine::Node* (*create)(engine::Node* owner, const std::string& layout);
    };
    static const PopupEntry kPopups[] = {
        {POPUP_GAME_OVER, "popup_gameover.csb", makePopup<PopupAll, 0>},
        {POPUP_PAUSE, "popup_pause.csb", makePopup<PopupAll, 0>},
        {POPUP_GAME_WIN, "popup_gamewin.csb", makePopup<PopupAll, 0>},
        {POPUP_SETTING, "popup_setting.csb", makePopup<PopupSetting, 0>},
        {POPUP_GET_COIN, "popup_getcoin.csb", makePopup<PopupGetCoin, 0>},
        {POPUP_CONFIRM_MAIN_MENU, "popup_confirm.csb", makePopup<PopupConfirm, CONFIRM_MAIN_MENU>},
        {POPUP_CONFIRM_QUIT, "popup_confirm.csb", makePopup<PopupConfirm, CONFIRM_QUIT>},
        {POPUP_CONFIRM_RESTART, "popup_confirm.csb", makePopup<PopupConfirm, CONFIRM_RESTART>},
        {POPUP_HELP, "popup_help.csb", makePopup<PopupAll, 0>},
    };
    for (const PopupEntry& p : kPopups) {
        SceneHandler::registerPopup(p.id,
                                    [p](engine::Node* owner) { return p.create(owner, p.layout); });
        SceneHandler::registerPopupLayout(p.id, p.layout);
    }
    // The screens' layouts, built ahead while the screen before shows: the main menu's
    // under the logo, the item choice's over the map, the field's over the item choice (a
    // screen's background stays in memory from then on; over the menu, whose memory
    // stays, no screen's layout is built ahead).
    SceneHandler::registerSceneLayout(SCENE_MAIN, MainScene::kLayoutFile);
    SceneHandler::registerSceneLayout(SCENE_MAP_LEVEL, MapLevel::kLayoutFile);
    SceneHandler::registerSceneLayout(SCENE_CHOICE_ITEM, ChoiceItem::kLayoutFile);
    SceneHandler::registerSceneLayout(SCENE_PLAY, play::PLAY_LAYOUT_FILE);
    SceneHandler::registerScenesAhead(SCENE_MAP_LEVEL, {SCENE_CHOICE_ITEM});
    SceneHandler::registerScenesAhead(SCENE_CHOICE_ITEM, {SCENE_PLAY});
    // The popups built ahead: over the field, the pause, the settings it opens, a level's
    // end and the question before leaving it (the three questions share one layout; all but
    // the question share one panel picture): 2.9 MB more in level 23. Over the menu, the
    // settings only (built, its panel's picture decoded, not got ready to draw): 1.3 MB
    // more while the menu shows, and its first frame no longer waits for that picture.
    SceneHandler::registerPopupsAhead(SCENE_PLAY, {POPUP_PAUSE, POPUP_SETTING, POPUP_GAME_WIN,
                                                   POPUP_GAME_OVER, POPUP_CONFIRM_MAIN_MENU});
    SceneHandler::registerPopupsAhead(SCENE_MAIN, {POPUP_SETTING});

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
