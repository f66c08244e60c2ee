#include "app/SceneHandler.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"

namespace {

// The sprite atlases loaded when the factory is created.
constexpr const char* kAtlasNames[] = {"image"};

std::map<int, SceneHandler::SceneCreator>& sceneCreators() {
    static std::map<int, SceneHandler::SceneCreator> table;
    return table;
}

std::map<int, SceneHandler::PopupCreator>& popupCreators() {
    static std::map<int, SceneHandler::PopupCreator> table;
    return table;
}

std::map<int, std::string>& popupLayouts() {
    static std::map<int, std::string> table;
    return table;
}

std::map<int, std::vector<int>>& popupsAhead() {
    static std::map<int, std::vector<int>> table;
    return table;
}

std::map<int, std::string>& sceneLayouts() {
    static std::map<int, std::string> table;
    return table;
}

std::map<int, std::vector<int>>& scenesAhead() {
    static std::map<int, std::vector<int>> table;
    return table;
}

// Layouts whose building ahead is queued and not done.
std::set<std::string>& layoutsGettingReady() {
    static std::set<std::string> files;
    return files;
}

// Building a tree is not split across frames: it waits for a frame with this much spare
// time (a screen's layout takes 2 to 4 ms to build).
constexpr double kBuildAheadMs = 5.0;

// Queues the building ahead of a layout, once at a time. Only built (its pictures
// decoded, its labels measured), not got ready to draw: uploaded, resampled and rasterised
// besides, the five popups over the field held 10.5 MB more in level 23, built only 2.9 MB;
// a screen's layout is got ready by its fade.
void getLayoutReadyAhead(const std::string& file) {
    engine::App& app = engine::App::instance();
    // Headless runs have no spare time (and nothing to show).
    if (app.options().render != engine::RenderMode::Window) return;
    if (!layoutsGettingReady().insert(file).second) return;
    app.addSpareTimeTask([file](double budgetMs) {
        if (!engine::LayoutLoader::builtAhead(file)) {
            if (budgetMs < kBuildAheadMs) return false;
            // Built, or the loader has said why not.
            static_cast<void>(engine::LayoutLoader::buildAhead(file));
        }
        layoutsGettingReady().erase(file);
        return true;
    });
}

void getPopupReadyAhead(int id) {
    const auto layout = popupLayouts().find(id);
    if (layout != popupLayouts().end()) getLayoutReadyAhead(layout->second);
}

// What a screen may open or lead to, queued once it shows.
void getReadyAheadFor(int sceneId) {
    if (const auto ahead = popupsAhead().find(sceneId); ahead != popupsAhead().end()) {
        for (int popup : ahead->second) getPopupReadyAhead(popup);
    }
    if (const auto ahead = scenesAhead().find(sceneId); ahead != scenesAhead().end()) {
        for (int next : ahead->second) {
            const auto layout = sceneLayouts().find(next);
            if (layout != sceneLayouts().end()) getLayoutReadyAhead(layout->second);
        }
    }
}

}  // namespace

void SceneHandler::registerScene(int id, SceneCreator creator) {
    sceneCreators()[id] = std::move(creator);
}

void SceneHandler::registerPopup(int id, PopupCreator creator) {
    popupCreators()[id] = std::move(creator);
}

void SceneHandler::registerPopupLayout(int id, std::string layoutFile) {
    popupLayouts()[id] = std::move(layoutFile);
}

void SceneHandler::registerPopupsAhead(int sceneId, std::vector<int> popupIds) {
    popupsAhead()[sceneId] = std::move(popupIds);
}

void SceneHandler::registerSceneLayout(int id, std::string layoutFile) {
    sceneLayouts()[id] = std::move(layoutFile);
}

void SceneHandler::registerScenesAhead(int sceneId, std::vector<int> nextSceneIds) {
    scenesAhead()[sceneId] = std::move(nextSceneIds);
}

void SceneHandler::getFirstScreenReadyAhead() {
    if (const auto layout = sceneLayouts().find(SCENE_MAIN); layout != sceneLayouts().end())
        getLayoutReadyAhead(layout->second);
}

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
        // A missing or broken atlas is said in the log; its frames are then missing.
        static_cast<void>(
            engine::SpriteFrameCache::instance().addSpriteFramesWithFile(base + ".plist"));
        engine::TextureCache::instance().addImage(base + ".png");
    }
    getFirstScreenReadyAhead();
}

namespace {
std::function<void(const std::string&)>& unknownIdHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void reportUnknownId(const char* what, int id) {
    const std::string said = std::string("screens: no ") + what + " is registered under id " +
                             std::to_string(id) + ": nothing is opened";
    engine::log("%s", said.c_str());
    if (unknownIdHandler()) unknownIdHandler()(said);
}
}  // namespace

bool SceneHandler::hasScene(int id) { return sceneCreators().count(id) > 0; }
bool SceneHandler::hasPopup(int id) { return popupCreators().count(id) > 0; }

void SceneHandler::setUnknownIdHandler(std::function<void(const std::string&)> handler) {
    unknownIdHandler() = std::move(handler);
}

void SceneHandler::runSceneWithID(int id) { runSceneWithID(id, kFadeSeconds); }

void SceneHandler::runSceneWithID(int id, float fadeSeconds) {
    if (!hasScene(id)) {
        reportUnknownId("screen", id);
        return;
    }
    curSceneID = id;
    // What was got ready for the screen that goes is dropped with it, but for the layout
    // of the one that comes.
    engine::App::instance().clearSpareTimeTasks();
    layoutsGettingReady().clear();
    const auto layout = sceneLayouts().find(id);
    engine::LayoutLoader::dropBuiltAhead(layout != sceneLayouts().end() ? layout->second : "");
    // Pictures of the screens already gone (the logo, an old background) are let go; the
    // running scene keeps its own while it fades out.
    engine::TextureCache::instance().removeUnusedTextures();
    engine::Scene* s = getSceneWithID(id);
    engine::LayoutLoader::dropBuiltAhead();  // one the screen did not take
    if (s) {
        engine::App::instance().replaceScene(s, fadeSeconds, engine::Color3B::WHITE);
        // After the fade, in the frames' spare time.
        getReadyAheadFor(id);
    }
}

engine::Scene* SceneHandler::getSceneWithID(int id) {
    const auto found = sceneCreators().find(id);
    if (found == sceneCreators().end()) {
        reportUnknownId("screen", id);
        return nullptr;
    }
    return found->second();
}

engine::Scene* SceneHandler::getRuningScene() { return engine::App::instance().getRunningScene(); }

void SceneHandler::runPopupWithID(engine::Node* owner, int id) {
    engine::Node* popup = getPopupWithID(owner, id);
    if (!popup) return;
    if (engine::Scene* s = getRuningScene()) s->addChild(popup, kPopupZ);
    // It has taken the layout got ready for it: the next one is got ready too.
    if (const auto ahead = popupsAhead().find(curSceneID); ahead != popupsAhead().end()) {
        const std::vector<int>& ids = ahead->second;
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) getPopupReadyAhead(id);
    }
}

engine::Node* SceneHandler::getPopupWithID(engine::Node* owner, int id) {
    const auto found = popupCreators().find(id);
    if (found == popupCreators().end()) {
        reportUnknownId("popup", id);
        return nullptr;
    }
    return found->second(owner);
}
