// PopupConfirm: the yes-or-no question before quitting, leaving a level for the main menu
// or restarting it. The confirm kind (game/SceneIds.h) picks the text and the yes button's
// tag; both buttons are handled by the popup base. "btn_resume" is the no button.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupConfirm : public PopupParent {
public:
    static PopupConfirm* create(engine::Node* owner, const std::string& file, int kind);

protected:
    void buildPanel() override;
};
