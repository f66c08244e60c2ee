// PopupParent: the base of every popup. Builds the popup's root from a layout file, wires
// named buttons to one tag handler, slides its panels out when it closes and hands control
// back to the screen that opened it. The game state's popup flag is set while one exists.
//
// The popup factory (SceneHandler) adds a popup to the running scene at z 7. Subclasses
// follow one creation pattern (see docs/screen-template.md): a static
// create(owner, layout file, kind) hands all three to this base's
// init(owner, layout file, kind) through engine::createInit; it keeps the owner and the
// kind, builds the layout, has the subclass build its panel (buildPanel) and adds the
// layout. A popup removes itself when it closes, or dies with its scene when a close leads
// to another scene.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Widgets.h"

class PopupParent : public engine::Layer {
public:
    PopupParent();
    ~PopupParent() override;

    // Keeps `owner` and `kind`, builds rootLayout from `file`, lets the subclass build its
    // panel, then enables the back key and adds rootLayout at z 2.
    bool init(engine::Node* owner, const std::string& file, int kind);
    // The last step of that: enables the back key and adds rootLayout at z 2.
    bool init() override;
    // Any key (the back key) closes the popup and resumes its owner after the slide-out;
    // over a finished level it leaves for the main menu instead, as the "Menu" button does.
    void onKeyReleased(engine::KeyCode key) override;
    // Whether the popup sits over a play field whose level has been won or lost.
    bool isOverFinishedLevel() const;

    // Builds rootLayout from `file`, sized to the visible area at the visible origin.
    // Does not add it and wires nothing. A tree built ahead for the file is taken over.
    virtual void loadAndDrawLayer(const std::string& file);
    // Places a layout's tree as a popup shows it: the visible area's size, laid out, at the
    // visible origin.
    static void placeLayout(engine::Node* root);
    // Finds the direct child `name` of `parent`; gives it `tag` and this popup's handler.
    // Tags 8 and 9 also show the music / sound switch by the button's bright look.
    virtual void setTouchEventForAllButtons(engine::Node* parent, const std::string& name, int tag,
                                            bool flag);
    // The shared handler: acts on touch-ended only, clicks, then dispatches on the tag.
    virtual void touchEventListener(engine::Node* sender, engine::Button::TouchEventType type);

    // The closing animation: "parent" and "ListView" spring out to the left over 1 s.
    void prepareToRemovePopup();
    // Removes the popup and resumes the owner screen.
    void onResume();

    engine::Node* getOwnerScreen() const { return ownerScreen; }
    void setOwnerScreen(engine::Node* n) { ownerScreen = n; }
    int getPopupKind() const { return popupKind; }
    void setPopupKind(int k) { popupKind = k; }

protected:
    // The popup's own part of the layout: its panel's scale, slide and buttons.
    virtual void buildPanel() = 0;
    // The closing animation, then `next` after the close delay (an action on the popup).
    void closeThen(std::function<void()> next);
    // closeThen back to play (onResume), with a count over the wait when a level is in play.
    void closeToPlay();
    // Slides `panel` in from beyond the right edge to its layout position. `halfWidth`
    // picks where it starts: half its scaled width past the edge, or its whole width.
    void slideIn(engine::Node* panel, bool halfWidth = true);
    // Visible width / design width: the uniform scale of popup panels.
    static float widthFactor();

    engine::Node* ownerScreen = nullptr;
    engine::Node* rootLayout = nullptr;
    int popupKind = 0;
    // Set once the closing animation starts: the popup's buttons and the back key then do
    // nothing more, so a second tap during the slide-out cannot act twice (two taps on
    // "next level" would otherwise skip a level, even to one not unlocked).
    bool closing = false;
};
