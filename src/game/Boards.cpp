#include "game/Boards.h"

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
        return p->newBoundStart();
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
