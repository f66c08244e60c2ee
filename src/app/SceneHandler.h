// SceneHandler: the factory of screens and popups, reached by id (see SceneIds.h).
// Screens change through a 0.5 s fade through white; popups are added to the running
// scene at z-order 7 with the screen that opened them as their owner.
#pragma once

#include "app/SceneIds.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

class SceneHandler : public engine::Ref {
public:
    static SceneHandler* sharedSceneHandler();
    virtual ~SceneHandler() = default;
    virtual int getCurSceneID() const { return curSceneID; }

    void init();
    void runSceneWithID(int id);
    engine::Scene* getSceneWithID(int id);
    engine::Scene* getRuningScene();
    void runPopupWithID(engine::Node* owner, int id);
    engine::Node* getPopupWithID(engine::Node* owner, int id);

private:
    SceneHandler() = default;
    int curSceneID = SCENE_MAIN;
};
