// Placeholder: replaced by the play field work.
#pragma once

#include "screens/SceneParent.h"

class PlayScene : public SceneParent {
public:
    static engine::Scene* createScene();
};
