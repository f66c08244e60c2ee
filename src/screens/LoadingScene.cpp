#include "screens/LoadingScene.h"

#include "engine/Action.h"
#include "engine/App.h"
#include "engine/CreateInit.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/LevelCodes.h"
#include "game/SceneRoutes.h"

engine::Scene* LoadingScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (LoadingScene* layer = create()) scene->addChild(layer);
    return scene;
}

LoadingScene* LoadingScene::create() { return engine::createInit<LoadingScene>(); }

bool LoadingScene::init() {
    if (!Layer::init()) return false;
    // The sound device is opened now, before the logo is first shown: opening it can take a
    // tenth of a second (a system probing for a sound card it does not have), which would
    // otherwise fall on the frame that starts the fade to the main menu.
    engine::App::instance().audio();
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = gm->getVisibleSize();
    const engine::Vec2 origin = gm->getOrigin();
    gm->setSoLanChoi(0);
    gm->setGameStatus(STATUS_NONE);

    addChild(engine::LayerColor::create(engine::Color4B{255, 255, 255, 255}), -1);

    // A missing logo only leaves the white screen (the loader has logged it).
    if (engine::Sprite* logo = engine::Sprite::create("logo_app.png")) {
        logo->setPosition(origin + engine::Vec2(visible.width / 2.0f, visible.height / 2.0f));
        const float logoWidth = logo->getContentSize().width;
        if (logoWidth > 0.0f) logo->setScale(kLogoWidthShare * visible.width / logoWidth);
        logo->setName("loading");
        addChild(logo, 0);
    }

    // The shared pictures are loaded halfway through the logo, in a frame of their own, so
    // that the frame that builds the main menu has only the menu to build.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kLogoSeconds * 0.5f), engine::CallFunc::create([] {
             if (auto create = SceneRoutes::get().createFactory) create();
         })}));
    runAction(engine::Sequence::create({engine::DelayTime::create(kLogoSeconds),
                                        engine::CallFunc::create([this] { lauchGame(); })}));
    return true;
}

namespace {
std::string saveFolder() {
    const std::string& dir = engine::App::instance().options().saveDir;
    return dir.empty() ? engine::defaultSaveDir() : dir;
}
}  // namespace

void LoadingScene::lauchGame() {
    GameManager* gm = GameManager::sharedGameManager();
    gm->preloadData();
    const GameOptions& options = GameOptions::instance();
    CodeLevel::instance().load(saveFolder());
    std::string why;
    if (!options.code.empty() && levelcodes::startFromCode(options.code, why)) {
        // A shared link opens at the level's item choice; --code plays at once, as --level.
        if (options.codeFromLink)
            gm->goChoiceItem();
        else
            gm->goPlay();
    } else if (!options.code.empty()) {
        engine::log("the shared level cannot be opened: %s", why.c_str());
        gm->goMainMenu();
    } else if (options.startLevel > 0) {
        gm->setModeGame(MODE_CLASSIC);
        gm->setLevelPlaying(options.startLevel);
        gm->goPlay();
    } else if (options.startEndless) {
        gm->setModeGame(MODE_ENDLESS);
        gm->setLevelPlaying(1);
        gm->goPlay();
    } else {
        gm->goMainMenu();
    }
}
