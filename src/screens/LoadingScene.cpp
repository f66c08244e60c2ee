// Placeholder: replaced by the screens work.
#include "screens/LoadingScene.h"

engine::Scene* LoadingScene::createScene() { return engine::Scene::create(); }
