// The App's scenes: the running scene, a scene replacing it at once or through a fade to
// a colour and back (the new scene takes over in the middle, the old one is destroyed at
// the end), and the fade's progress in fixed steps.
#include "engine/input/EventDispatcher.h"
#include "engine/platform/internal/AppImpl.h"

namespace engine {

namespace {
// Slack for comparing accumulated step times with the fade's marks.
constexpr float TIME_SLACK = 1e-4f;
}  // namespace

void retireScene(RefPtr<Scene>& scene) {
    if (!scene) return;
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
    // Destroyed when the frame's pool drains, never under a running callback.
    scene->retain();
    scene->autorelease();
    scene = nullptr;
}

void App::runWithScene(Scene* scene) {
    if (!scene) return;
    RefPtr<Scene> keep(scene);
    if (impl_->inTransition) {
        retireScene(impl_->next);
        retireScene(impl_->outgoing);
        impl_->inTransition = false;
    }
    if (impl_->running.get() == scene) return;
    retireScene(impl_->running);
    impl_->running = keep;
    EventDispatcher::instance().dropTouch();
    scene->onEnter();
}

void App::replaceScene(Scene* scene, float seconds, const Color3B& color) {
    if (!scene) return;
    if (!impl_->running || seconds <= 0.0f) {
        runWithScene(scene);
        return;
    }
    RefPtr<Scene> keep(scene);
    if (impl_->inTransition) {
        // A new change during a fade: the one running finishes at once.
        if (impl_->next) {
            retireScene(impl_->running);
            impl_->running = impl_->next;
            impl_->next = nullptr;
            impl_->running->onEnter();
        }
        retireScene(impl_->outgoing);
    }
    impl_->inTransition = true;
    impl_->next = keep;
    impl_->transitionTime = 0.0f;
    impl_->transitionDuration = seconds;
    impl_->transitionColor = color;
    EventDispatcher::instance().dropTouch();
    impl_->fingerDown = false;
}

Scene* App::getRunningScene() const { return impl_->running.get(); }

bool App::isInTransition() const { return impl_->inTransition; }

void App::advanceTransition(float dt) {
    Impl& m = *impl_;
    if (!m.inTransition) return;
    m.transitionTime += dt;
    if (m.next && m.transitionTime + TIME_SLACK >= m.transitionDuration * 0.5f) {
        // The middle of the fade: the new scene takes over, the old one waits to die.
        m.outgoing = m.running;
        if (m.outgoing && m.outgoing->isRunning()) m.outgoing->onExit();
        m.running = m.next;
        m.next = nullptr;
        m.running->onEnter();
    }
    if (m.transitionTime + TIME_SLACK >= m.transitionDuration) {
        retireScene(m.outgoing);
        m.inTransition = false;
    }
}

}  // namespace engine
