// Placeholder: replaced by the play field work.
#include "play/PlayScene.h"

engine::Scene* PlayScene::createScene() { return engine::Scene::createWithPhysics(); }
