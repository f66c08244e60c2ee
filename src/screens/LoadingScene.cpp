#include "screens/LoadingScene.h"

#include "engine/core/Action.h"
#include "engine/core/CreateInit.h"
#include "engine/core/LaterData.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/LazyLibraries.h"
#include "engine/render/Sprite.h"
#include "engine/store/Store.h"
#include "game/CodeLevel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/LevelCodes.h"
#include "game/RunCapture.h"
#include "game/SceneRoutes.h"
#include "game/SoundNames.h"
#include "game/myAudio.h"

namespace {
// The shared atlas's picture, decoded on a thread of its own while the logo shows.
constexpr const char* kAtlasPicture = "image.png";
}  // namespace

engine::Scene* LoadingScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (LoadingScene* layer = create()) scene->addChild(layer);
    return scene;
}

LoadingScene* LoadingScene::create() { return engine::createInit<LoadingScene>(); }

bool LoadingScene::init() {
    if (!Layer::init()) return false;
    // The first frame has only the logo to show: everything else waits for the frames
    // after it.
    engine::App& app = engine::App::instance();
    const engine::Size visible = app.getVisibleSize();
    const engine::Vec2 origin = app.getVisibleOrigin();

    addChild(engine::LayerColor::create(engine::Color4B{255, 255, 255, 255}), -1);

    // A missing logo only leaves the white screen (the loader has logged it).
    if (engine::Sprite* logo = engine::Sprite::create(kLogoPicture)) {
        logo->setPosition(origin + engine::Vec2(visible.width / 2.0f, visible.height / 2.0f));
        const float logoWidth = logo->getContentSize().width;
        if (logoWidth > 0.0f) logo->setScale(kLogoWidthShare * visible.width / logoWidth);
        logo->setName("loading");
        addChild(logo, 0);
    }

    // The frame after the first: the game's state, the sound device opened and the atlas
    // decoded on threads of their own; then, in frames of their own, the atlas, the sounds
    // one by one, and the main menu's layout.
    runAction(engine::CallFunc::create([this] { startLoading(); }));
    runAction(engine::Sequence::create({engine::DelayTime::create(kLogoSeconds),
                                        engine::CallFunc::create([this] { lauchGame(); })}));
    return true;
}

void LoadingScene::startLoading() {
    engine::App& app = engine::App::instance();
    // The sounds are loaded here only when a sound device is being opened.
    preloadSounds_ = app.openAudioAhead();
    app.openStoreAhead();
    engine::TextureCache::instance().decodeAhead(kAtlasPicture);
    schedule([this](float) { loadNext(); }, 0.0f, "loading");
}

void LoadingScene::loadNext() {
    engine::App& app = engine::App::instance();
    if (!gameReady_) {
        if (!app.isStoreReady()) return;
        gameReady_ = true;
        GameManager* gm = GameManager::sharedGameManager();
        gm->session().setSoLanChoi(0);
        gm->session().setGameStatus(STATUS_NONE);
        return;
    }
    if (!atlasLoaded_) {
        if (!engine::TextureCache::instance().isDecodedAhead(kAtlasPicture)) return;
        atlasLoaded_ = true;
        if (auto create = SceneRoutes::get().createFactory) create();
        // The libraries the menu needs are opened beside the frames that follow (after the
        // threads above were made and the pieces above done: the loader, busy, holds both up).
        engine::warmLazyLibraries();
        return;
    }
    constexpr size_t effects = std::size(SOUND_EFFECTS_PRELOAD_ORDER);
    if (!preloadSounds_ || soundsLoaded_ > effects) {
        unschedule("loading");
        return;
    }
    if (!app.isAudioReady()) return;
    ZorvelHelper::myAudio* player = ZorvelHelper::myAudio::getInstance();
    if (soundsLoaded_ < effects) {
        const char* effect = SOUND_EFFECTS_PRELOAD_ORDER[soundsLoaded_++];
        if (soundNeededAtOnce(effect)) player->preloadEffect(effect);
        return;
    }
    // Music still on its way is loaded when first played.
    if (!engine::laterdata::waiting()) {
        player->preloadBG(MUSIC_MAIN);
        player->preloadBG(MUSIC_GAMEPLAY);
    }
    ++soundsLoaded_;
}

namespace {
std::string saveFolder() {
    const std::string& dir = engine::App::instance().options().saveDir;
    return dir.empty() ? engine::defaultSaveDir() : dir;
}
}  // namespace

void LoadingScene::lauchGame() {
    unschedule("loading");
    GameManager* gm = GameManager::sharedGameManager();
    if (!gameReady_) {
        // Only when the store took the whole second to open.
        gm->session().setSoLanChoi(0);
        gm->session().setGameStatus(STATUS_NONE);
    }
    gm->preloadData();
    const GameOptions& options = GameOptions::instance();
    CodeLevel::instance().load(saveFolder());
    std::string why;
    if (const std::optional<RunFile>& run = RunCapture::instance().replay()) {
        // A kept run played again: its level, speed, aim and starting items.
        gm->session().setModeGame(run->endless ? MODE_ENDLESS : MODE_CLASSIC);
        gm->session().setLevelPlaying(run->level);
        gm->progress().setSpeedLevel(run->speed);
        gm->progress().setAimOn(run->aim);
        gm->session().setFirstitem(run->items);
        gm->goPlay();
    } else if (!options.code.empty() && levelcodes::startFromCode(options.code, why)) {
        // A shared link opens at the level's item choice; --code plays at once, as --level.
        if (options.codeFromLink)
            gm->goChoiceItem();
        else
            gm->goPlay();
    } else if (!options.code.empty()) {
        engine::log("the shared level cannot be opened: %s", why.c_str());
        gm->goMainMenu();
    } else if (options.startLevel > 0) {
        gm->session().setModeGame(MODE_CLASSIC);
        gm->session().setLevelPlaying(options.startLevel);
        gm->goPlay();
    } else if (options.startEndless) {
        gm->session().setModeGame(MODE_ENDLESS);
        gm->session().setLevelPlaying(1);
        gm->goPlay();
    } else if (options.startMap) {
        gm->session().setModeGame(MODE_CLASSIC);
        gm->goMapLevel();
    } else {
        gm->goMainMenu();
    }
}
