#include "game/CommonInternet.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "bridge/PlatformBridge.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "game/Boards.h"
#include "game/BuildChoices.h"
#include "game/CommonBase.h"
#include "game/CommonStorage.h"
#include "game/GameConfig.h"
#include "game/GameConstants.h"
#include "game/SceneIds.h"
#include "game/SceneRoutes.h"

namespace {

CommonInternet*& instanceSlot() {
    static CommonInternet* internet = nullptr;
    return internet;
}

// The suffixes of the iOS board identifiers, in board order (classic 1..4, endless 1..4).
constexpr const char* IOS_BOARD_SUFFIXES[GameConfig::BOARD_COUNT] = {
    ".slow", ".medium", ".high", ".super", "", ".medium.endless", ".high.endless", ".super.endless",
};

int storedScore(int level, int speed) {
    char key[64];
    std::snprintf(key, sizeof key, KEY_SCORE_OF_LEVEL_FORMAT, level, speed);
    return CommonStorage::shareCommonStorage()->getIntegerByKey(key);
}

}  // namespace

CommonInternet* CommonInternet::sharedCommonInternet() {
    CommonInternet*& slot = instanceSlot();
    if (!slot) slot = new CommonInternet();
    return slot;
}

void CommonInternet::destroyInstance() {
    CommonInternet*& slot = instanceSlot();
    delete slot;
    slot = nullptr;
}

// -- advertising ---------------------------------------------------------------------------

void CommonInternet::checkAndShowAdBannerTop() {
    PlatformBridge::get().showBanner(PlatformBridge::BANNER_TOP);
}
void CommonInternet::checkAndShowAdBannerBot() {
    PlatformBridge::get().showBanner(PlatformBridge::BANNER_BOTTOM);
}
void CommonInternet::hideAdBanner() { PlatformBridge::get().hideBanner(); }
void CommonInternet::checkAndShowAdPopup() { PlatformBridge::get().showFullScreenAd(); }

// -- sharing and rating --------------------------------------------------------------------

void CommonInternet::shareFacebook() {
    const GameConfig& config = GameConfig::get();
    PlatformBridge::ShareTexts texts;
    if (CommonBase::isIos()) {
        texts[1] = config.shareLinkIos;
    } else if (CommonBase::isAndroid()) {
        texts[1] = config.shareLinkAndroid;
    } else {
        return;
    }
    PlatformBridge::get().share(texts);
}

void CommonInternet::openUrl(const std::string& url) {
    if (urlOpener) {
        urlOpener(url);
    } else {
        engine::App::instance().openURL(url);
    }
}

void CommonInternet::rate(const std::string& url) { openUrl(url); }

// -- leaderboards --------------------------------------------------------------------------

void CommonInternet::showLeaderbroads() {
    PlatformBridge& bridge = PlatformBridge::get();
    if (CommonBase::isAndroid()) {
        // Not signed in: ask for it and end this touch there.
        if (!bridge.isSignedIn()) {
            bridge.signIn();
            return;
        }
        submitScore();
        bridge.showLeaderboards();
    } else if (CommonBase::isIos()) {
        bridge.signIn();
        submitScore();
        bridge.showLeaderboards();
    } else if (Boards::instance().enabled()) {
        // Our own boards: their screen sends the runs first, then shows them.
        if (auto run = SceneRoutes::get().runScene) run(SCENE_BOARDS);
    }
}

void CommonInternet::submitScore() {
    // The unlocked-level count, straight from the store.
    const int unlocked =
        CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_CURRENT_LEVEL_UNLOCK);

    // Boards 1..4 take the classic totals, boards 5..8 the endless bests.
    constexpr int speedCount = SPEED_SUPER - SPEED_SLOW + 1;
    int values[GameConfig::BOARD_COUNT] = {};
    for (int speed = SPEED_SLOW; speed <= SPEED_SUPER; ++speed) {
        // Classic total: every level number from 0 to the unlock count inclusive.
        // Summed wide and kept within what a board takes: forty stored scores near the top
        // of an int (a store edited by hand) would overflow an int's sum.
        long long total = 0;
        for (int level = 0; level <= unlocked; ++level) total += storedScore(level, speed);
        values[speed - SPEED_SLOW] = static_cast<int>(std::clamp<long long>(
            total, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        // Endless best.
        values[speedCount + speed - SPEED_SLOW] = storedScore(ENDLESS_SCORE_LEVEL, speed);
    }

    // Board order 1 to 8.
    const GameConfig& config = GameConfig::get();
    PlatformBridge& bridge = PlatformBridge::get();
    for (size_t board = 0; board < GameConfig::BOARD_COUNT; ++board) {
        if (CommonBase::isAndroid()) {
            bridge.submitScore(config.leaderboardsAndroid[board], values[board]);
        } else if (CommonBase::isIos()) {
            bridge.submitScore(config.leaderboardPrefixIos + IOS_BOARD_SUFFIXES[board],
                               values[board]);
        }
    }
}

// -- connectivity probe --------------------------------------------------------------------

void CommonInternet::checkConnectAviable() {
    if (!PROBE_BUILT_IN) {
        // Built without the probe: nothing is asked, the game plays offline.
        isConnectAviable = false;
        return;
    }
    std::weak_ptr<CommonInternet*> weak = self;
    engine::App::instance().http().get(GameConfig::get().probeUrl,
                                       [weak](const engine::HttpResponse* response) {
                                           if (auto owner = weak.lock())
                                               (*owner)->onProbeAnswer(response);
                                       });
}

void CommonInternet::onProbeAnswer(const engine::HttpResponse* response) {
    engine::logDetail("response is %s", response ? "true" : "false");
    if (response)
        engine::logDetail("response->isSucceed() is %s", response->succeeded ? "true" : "false");
    if (!response || !response->succeeded) {
        isConnectAviable = false;
        engine::log("No internet connection");
        if (response && !response->error.empty())
            engine::logDetail("probe: %s failed: %s", GameConfig::get().probeUrl.c_str(),
                              response->error.c_str());
    } else {
        isConnectAviable = true;
        engine::log("Internet connection available");
    }
}
