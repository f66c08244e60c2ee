// PopupConfirm: the yes-or-no question before quitting, leaving a level for the main menu
// or restarting it. The confirm kind (app/SceneIds.h) picks the text and the yes button's
// tag; both buttons are handled by the popup base. "btn_resume" is the no button.
#pragma once

#include <string>

#include "screens/PopupParent.h"

class PopupConfirm : public PopupParent {
public:
    static PopupConfirm* create(engine::Node* owner, const std::string& file, int kind);
    static PopupConfirm* create();

    bool init() override;
    void moreMethod();

    // The kind of the popup being built, -1 before the first one.
    static int pendingConfirmKind;

private:
    static std::string layoutFile;  // handed from create(owner, file, kind) to init()
};
