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
constexpr float SIGN_SIZE = 34.0f;
constexpr float PULSE_SECONDS = 0.5f;

engine::Node* makeSign() {
    engine::Label* words =
        engine::Label::create(engine::tr(SIGN_TEXT), "Comfortaa-Bold.ttf", SIGN_SIZE);
    if (!words) return engine::Node::create();
    GameManager* gm = GameManager::sharedGameManager();
    const engine::Size visible = gm->getVisibleSize();
    const engine::Size design = engine::App::instance().getDesignSize();
    const float scale = visible.width / design.width;
    words->setAlignment(engine::TextAlign::Center);
    words->setOutline(engine::Color4B{43, 33, 80, 255}, 2);
    words->setScale(scale);
    words->setPosition(gm->getOrigin() + engine::Vec2(visible.width / 2, visible.height * 0.08f));
    words->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(PULSE_SECONDS, scale * 1.12f),
                                  engine::ScaleTo::create(PULSE_SECONDS, scale)})));
    return words;
}

void wait(engine::Node* scene, std::function<void()> then, bool shown) {
    if (!engine::laterdata::waiting()) {
        then();
        return;
    }
    if (!scene) return;
    const char* name = shown ? SIGN : QUIET;
    engine::Node* node = scene->getChildByName(name);
    if (!node) {
        node = shown ? makeSign() : engine::Node::create();
        node->setName(name);
        scene->addChild(node, 1000);
    }
    node->schedule(
        [node, then = std::move(then)](float) {
            if (engine::laterdata::waiting()) return;
            // (Unscheduled, this callback is gone: what it needs is copied first.)
            engine::Node* self = node;
            std::function<void()> go = then;
            self->unschedule("wait");
            self->setVisible(false);
            self->runAction(engine::RemoveSelf::create());
            go();
        },
        0.0f, "wait");
}

}  // namespace

void thenGo(std::function<void()> then) {
    wait(engine::App::instance().getRunningScene(), std::move(then), true);
}
void quietly(engine::Node* owner, std::function<void()> then) {
    wait(owner, std::move(then), false);
}

}  // namespace datawait
