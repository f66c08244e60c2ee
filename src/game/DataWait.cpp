/*
 * Runs a callback at once or, while engine::laterdata is still waiting, from a check scheduled on
 * a node. thenGo puts that check on a pulsing label in the running scene, quietly on the node it
 * is given. Either check unschedules itself before it calls the callback, so the callback runs
 * once.
 */
#include "game/DataWait.h"

#include "engine/core/Action.h"
#include "engine/core/LaterData.h"
#include "engine/core/Scene.h"
#include "engine/core/Texts.h"
#include "engine/platform/App.h"
#include "engine/render/Widgets.h"
#include "game/GameManager.h"

namespace datawait {

namespace {

constexpr const char* QUIET = "data_wait_quiet";
constexpr float SIGN_SIZE = 40.0f;
constexpr float PULSE_SECONDS = 0.5f;

engine::Node* makeSign() {
    engine::Label* words =
        engine::Label::create(engine::tr(SIGN_TEXT), "Comfortaa-Bold.ttf", SIGN_SIZE);
    // Without a label the wait still needs a node to carry its check, so a plain one stands in.
    if (!words) return engine::Node::create();
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = gm->getVisibleSize();
    const engine::Size design = engine::App::instance().getDesignSize();
    const float scale = visible.width / design.width;
    words->setAlignment(engine::TextAlign::Center);
    words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
    words->setScale(scale);
    // Between the main menu's title and its first button, where nothing else is.
    words->setPosition(gm->getOrigin() + engine::Vec2(visible.width / 2, visible.height * 0.66f));
    // ScaleTo takes absolute sizes, so both ends include the screen's scale: at 0.5 the sign
    // swings between 0.5 and 0.56.
    words->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(PULSE_SECONDS, scale * 1.12f),
                                  engine::ScaleTo::create(PULSE_SECONDS, scale)})));
    return words;
}

}  // namespace

void thenGo(std::function<void()> then) {
    if (!engine::laterdata::waiting()) {
        then();
        return;
    }
    engine::Scene* scene = engine::App::instance().getRunningScene();
    // With no running scene there is nothing to hold the check, and `then` is dropped.
    if (!scene) return;
    // Found by name, so repeated presses share one sign instead of stacking several.
    engine::Node* node = scene->getChildByName(SIGN);
    if (!node) {
        node = makeSign();
        node->setName(SIGN);
        scene->addChild(node, 1000);
    }
    node->schedule(
        [node, then = std::move(then)](float) {
            if (engine::laterdata::waiting()) return;
            // (Unscheduled, this callback is gone: what it needs is copied first.)
            engine::Node* self = node;
            std::function<void()> go = then;
            self->unschedule("wait");
            // Hidden right away, as the removal itself is left to an action. The callback comes
            // last because it may change the scene.
            self->setVisible(false);
            self->runAction(engine::RemoveSelf::create());
            go();
        },
        0.0f, "wait");
}

// Nothing is added to the screen: its owner checks once a frame.
void quietly(engine::Node* owner, std::function<void()> then) {
    if (!engine::laterdata::waiting()) {
        then();
        return;
    }
    // A null owner matters only while data is missing: `then` is dropped.
    if (!owner) return;
    owner->schedule(
        [owner, then = std::move(then)](float) {
            if (engine::laterdata::waiting()) return;
            engine::Node* self = owner;
            std::function<void()> go = then;
            self->unschedule(QUIET);
            go();
        },
        0.0f, QUIET);
}

}  // namespace datawait
