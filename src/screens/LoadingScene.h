// Placeholder: replaced by the screens work.
#pragma once

#include "engine/Scene.h"

class LoadingScene : public engine::Layer {
public:
    static engine::Scene* createScene();
};
