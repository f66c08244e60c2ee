/*
 * Fills one panel class from whatever children the loaded layout holds. The popup base calls
 * buildPanel() once during init, after the layout tree exists; it scales and slides the panels,
 * wires the buttons and writes the score labels. showStars() is separate and looks the panel up
 * again, so it can be called later on the finished popup.
 */
#include "screens/PopupAll.h"

#include "engine/core/CreateInit.h"
#include "engine/render/Sprite.h"
#include "game/GameManager.h"
#include "screens/ButtonTags.h"

namespace {

struct PopupButton {
    const char* name;
    int tag;
};

// Wired on the panel "parent" in this order; the base's handler gives each tag its effect.
constexpr PopupButton kPopupButtons[] = {
    {"btn_yes", BTN_TAG_YES},
    {"btn_no", BTN_TAG_NO},
    {"btn_backtomain", BTN_TAG_BACK_TO_MAIN},
    {"btn_replay", BTN_TAG_REPLAY},
    {"btn_nextlevel", BTN_TAG_NEXT_LEVEL},
    {"btn_resume", BTN_TAG_RESUME},
    {"btn_sound", BTN_TAG_SOUND},
    {"btn_music", BTN_TAG_MUSIC},
};

constexpr const char* kStarFrame = "ipad/images/icon_star.png";
constexpr const char* kStarEmptyFrame = "ipad/images/icon_star_empty.png";

}  // namespace

PopupAll* PopupAll::create(engine::Node* owner, const std::string& file, int kind) {
    return engine::createInit<PopupAll>(owner, file, kind);
}

void PopupAll::buildPanel() {
    if (!rootLayout) return;
    GameManager* gm = GameManager::sharedGameManager();
    engine::Node* panel = rootLayout->getChildByName("parent");
    if (panel) {
        // The scale has to be set before slideIn(), which computes the starting position from the
        // scaled width.
        panel->setScale(widthFactor());
        slideIn(panel, true);
    }
    // The second panel keeps its own scale and starts a whole width beyond the edge.
    slideIn(rootLayout->getChildByName("ListView"), false);
    if (!panel) return;

    for (const PopupButton& b : kPopupButtons) {
        setTouchEventForAllButtons(panel, b.name, b.tag, false);
    }

    const int score = gm->session().getScore();
    int best = gm->session().getHighScore();
    if (auto* scoreLabel = dynamic_cast<engine::Label*>(panel->getChildByName("score_2"))) {
        scoreLabel->setString(std::to_string(score));
        // The stored best may lag behind the score just made: with 1200 scored and 1000 stored,
        // both labels show 1200. The raise happens only when the layout has a score label, and the
        // stored value is not changed here.
        if (score > best) best = score;
    }
    if (auto* bestLabel = dynamic_cast<engine::Label*>(panel->getChildByName("highscore_2"))) {
        bestLabel->setString(std::to_string(best));
    }
}

// With `lit` at 2, stars 1 and 2 are gold and star 3 is hollow; 0 or less leaves all hollow, 3 or
// more lights all.
void PopupAll::showStars(int lit) {
    engine::Node* panel = rootLayout ? rootLayout->getChildByName("parent") : nullptr;
    if (!panel) return;
    const char* names[] = {"star_1", "star_2", "star_3"};
    for (int i = 0; i < 3; ++i) {
        if (auto* star = dynamic_cast<engine::Sprite*>(panel->getChildByName(names[i]))) {
            star->setSpriteFrame(i < lit ? kStarFrame : kStarEmptyFrame);
        }
    }
}
