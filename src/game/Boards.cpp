#include "game/Boards.h"

#include "engine/core/Random.h"
#include "game/GameConfig.h"
#include "game/RunCapture.h"

Boards& Boards::instance() {
    static Boards boards;
    return boards;
}

bool Boards::enabled() const {
    return !GameConfig::get().boardsUrl.empty() && BoardsPlayer::available();
}

void Boards::setUp(const std::string& saveDir) {
    saveDir_ = saveDir;
    if (!enabled()) return;
    RunCapture::instance().setBinder([]() -> std::optional<std::pair<uint64_t, std::string>> {
        BoardsPlayer* p = Boards::instance().player();
        if (!p) return std::nullopt;
        // The nonce follows the random source as the field finds it: another for every
        // run of a game (the source is seeded from the clock), the same for a given --seed.
        const engine::RandomState now = engine::randomState();
        return p->boundStart(now.seed ^ (now.draws * 0xD6E8FEB86659FD93ull));
    });
}

BoardsPlayer* Boards::player() {
    if (!tried_ && enabled() && !saveDir_.empty()) {
        tried_ = true;
        player_ = BoardsPlayer::openOrCreate(saveDir_);
    }
    return player_ ? &*player_ : nullptr;
}

void Boards::reset() {
    saveDir_.clear();
    player_.reset();
    tried_ = false;
    RunCapture::instance().setBinder(nullptr);
}
