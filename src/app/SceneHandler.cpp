// Placeholder until the screens exist: every id gives an empty scene or layer.
#include "app/SceneHandler.h"

#include "engine/App.h"

SceneHandler* SceneHandler::sharedSceneHandler() {
    static SceneHandler* handler = [] {
        auto* h = new SceneHandler();
        h->init();
        return h;
    }();
    return handler;
}

void SceneHandler::init() { curSceneID = SCENE_MAIN; }

void SceneHandler::runSceneWithID(int id) {
    curSceneID = id;
    if (engine::Scene* s = getSceneWithID(id)) {
        engine::App::instance().replaceScene(s, 0.5f, engine::Color3B::WHITE);
    }
}

engine::Scene* SceneHandler::getSceneWithID(int) { return engine::Scene::create(); }

engine::Scene* SceneHandler::getRuningScene() { return engine::App::instance().getRunningScene(); }

void SceneHandler::runPopupWithID(engine::Node* owner, int id) {
    if (engine::Node* p = getPopupWithID(owner, id)) {
        if (engine::Scene* s = getRuningScene()) s->addChild(p, 7);
    }
}

engine::Node* SceneHandler::getPopupWithID(engine::Node*, int) { return engine::Layer::create(); }
