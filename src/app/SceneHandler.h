// SceneHandler: the factory of screens and popups, reached by id (see SceneIds.h).
// Screens change through a 0.5 s fade through white; popups are added to the running
// scene at z-order 7 with the screen that opened them as their owner. Creating the
// factory loads the sprite atlas, so the frames are ready before the first screen.
// A process-wide singleton; GameManager's navigation forwards to it through the routes
// Common::initGame installs (game/SceneRoutes.h). The screens and popups it builds come from
// a table filled at start-up (app/ScreenTable.cpp), so no folder below app names them here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/SceneIds.h"

class SceneHandler : public engine::Ref {
public:
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr int kPopupZ = 7;
    // Builds a screen's scene (nullptr when it could not be built).
    using SceneCreator = std::function<engine::Scene*()>;
    // Builds a popup owned by `owner` (nullptr when it could not be built).
    using PopupCreator = std::function<engine::Node*(engine::Node* owner)>;

    static SceneHandler* sharedSceneHandler();
    // Drops the factory so the next sharedSceneHandler() builds it (and loads the atlas)
    // again, as a new process run would (tests).
    static void destroyInstance();
    virtual ~SceneHandler() = default;
    virtual int getCurSceneID() const { return curSceneID; }

    // Resets the current id and loads the atlas ("image.plist" + "image.png").
    void init();
    // Sets the current id first, then fades to the id's screen (when it can be built).
    void runSceneWithID(int id);
    // The same with a fade of `fadeSeconds` (0: at once).
    void runSceneWithID(int id, float fadeSeconds);
    // A new scene for the id, or nullptr when the screen could not be built or no screen is
    // registered under the id (that is said: see reportUnknownId).
    engine::Scene* getSceneWithID(int id);
    engine::Scene* getRuningScene();
    // Adds the id's popup to the running scene at z 7, owned by `owner`.
    void runPopupWithID(engine::Node* owner, int id);
    // A new popup for the id, or nullptr (also for an id no popup is registered under).
    engine::Node* getPopupWithID(engine::Node* owner, int id);

    // The table of creators, kept for the whole process (a later registration of the same id
    // replaces the earlier one).
    static void registerScene(int id, SceneCreator creator);
    static void registerPopup(int id, PopupCreator creator);
    static bool hasScene(int id);
    static bool hasPopup(int id);
    // The layout file a popup is built from, so that it can be got ready ahead.
    static void registerPopupLayout(int id, std::string layoutFile);
    // The popups a screen may open (the pause over the field): in a window, once the
    // screen shows, each one's layout is built ahead in the frames' spare time
    // (App::addSpareTimeTask), its pictures decoded, so that the frame a popup opens in
    // neither builds it nor waits for its panel's picture; one that opens is built again
    // for the next time. Nothing of the game's state is touched: the popup itself is made
    // only when it opens. A screen that goes drops what was built for it.
    static void registerPopupsAhead(int sceneId, std::vector<int> popupIds);
    // The layout file a screen is built from, and the screens a screen most often leads to
    // (the map to the item choice): their layouts are built ahead in the same way, while
    // the screen before shows, and the next screen takes its one over (the fade gets it
    // ready to draw, as it does any screen).
    static void registerSceneLayout(int id, std::string layoutFile);
    static void registerScenesAhead(int sceneId, std::vector<int> nextSceneIds);
    // The main menu's layout, built ahead while the logo shows (the factory is made then).
    static void getFirstScreenReadyAhead();
    // An id no creator is registered under opens nothing (an empty screen or layer would
    // leave the player on a page with no way on): a log line says which, and this is called
    // with it too (tests fail on it).
    static void setUnknownIdHandler(std::function<void(const std::string& said)> handler);

private:
    SceneHandler() = default;
    static SceneHandler* instance;
    int curSceneID = SCENE_MAIN;
};
