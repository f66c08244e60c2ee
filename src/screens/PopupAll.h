// PopupAll: the pause, win, game-over and help popups. One class, four layout files: the
// panel "parent" slides in from the right, whichever of the eight known buttons the layout
// holds is wired to the popup base's handler, and "score_2" / "highscore_2" show the last
// and the best score where the layout has them.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupAll : public PopupParent {
public:
    static PopupAll* create(engine::Node* owner, const std::string& file, int kind);

protected:
    void buildPanel() override;

public:
    // The win popup's stars "star_1" to "star_3": the first `lit` are gold, the rest hollow.
    void showStars(int lit);
};
