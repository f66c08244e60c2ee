/*
 * Builds a question from a small table keyed by the popup kind. The yes button reuses an ordinary
 * popup tag, so the base's handler performs the action and no handler is needed here; a new
 * question takes one more table row.
 */
#include "screens/PopupConfirm.h"

#include "engine/core/CreateInit.h"
#include "engine/core/Texts.h"
#include "game/SceneIds.h"
#include "screens/ButtonTags.h"

namespace {

struct ConfirmText {
    int kind;
    const char* text;
    int yesTag;
};

constexpr ConfirmText kConfirmTexts[] = {
    {CONFIRM_QUIT, "want to quit ?", BTN_TAG_QUIT},
    {CONFIRM_MAIN_MENU, "back to main ?", BTN_TAG_BACK_TO_MAIN},
    {CONFIRM_RESTART, "restart game ?", BTN_TAG_REPLAY},
};

const ConfirmText* findKind(int kind) {
    for (const ConfirmText& c : kConfirmTexts) {
        if (c.kind == kind) return &c;
    }
    return nullptr;
}

}  // namespace

PopupConfirm* PopupConfirm::create(engine::Node* owner, const std::string& file, int kind) {
    return engine::createInit<PopupConfirm>(owner, file, kind);
}

void PopupConfirm::buildPanel() {
    if (!rootLayout) return;
    engine::Node* panel = rootLayout->getChildByName("parent");
    if (!panel) return;
    panel->setScale(widthFactor());
    slideIn(panel, true);

    setTouchEventForAllButtons(panel, "btn_resume", BTN_TAG_RESUME, false);
    // An unknown kind keeps the layout's own text and leaves yes unwired, but the popup can still
    // be closed, since the no button was wired above.
    const ConfirmText* kind = findKind(popupKind);
    if (!kind) return;
    if (auto* text = dynamic_cast<engine::Label*>(panel->getChildByName("text"))) {
        text->setString(engine::tr(kind->text));
    }
    setTouchEventForAllButtons(panel, "btn_yes", kind->yesTag, false);
}
