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
#include "screens/PopupParent.h"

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

// Popups whose getting ready is queued and not done.
std::set<int>& popupsGettingReady() {
    static std::set<int> ids;
    return ids;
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

void SceneHandler::getPopupReadyAhead(int id) {
    engine::App& app = engine::App::instance();
    // Headless runs have no spare time (and nothing to show).
    if (app.options().render != engine::RenderMode::Window) return;
    const auto layout = popupLayouts().find(id);
    if (layout == popupLayouts().end()) return;
    if (!popupsGettingReady().insert(id).second) return;
    app.addSpareTimeTask([id, file = layout->second](double budgetMs) {
        engine::Node* tree = engine::LayoutLoader::builtAhead(file);
        if (!tree) {
            tree = engine::LayoutLoader::buildAhead(file);
            if (!tree) {
                popupsGettingReady().erase(id);
                return true;  // the loader has said why
            }
            // Building has had this frame's share.
            PopupParent::placeLayout(tree);
            return false;
        }
        if (!PopupParent::prepareAhead(tree, budgetMs)) return false;
        popupsGettingReady().erase(id);
        return true;
    });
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
    // What was got ready for the screen that goes is dropped with it.
    engine::App::instance().clearSpareTimeTasks();
    popupsGettingReady().clear();
    engine::LayoutLoader::dropBuiltAhead();
    // Pictures of the screens already gone (the logo, an old background) are let go; the
    // running scene keeps its own while it fades out.
    engine::TextureCache::instance().removeUnusedTextures();
    if (engine::Scene* s = getSceneWithID(id)) {
        engine::App::instance().replaceScene(s, fadeSeconds, engine::Color3B::WHITE);
        // After the fade, in the frames' spare time.
        if (const auto ahead = popupsAhead().find(id); ahead != popupsAhead().end()) {
            for (int popup : ahead->second) getPopupReadyAhead(popup);
        }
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
