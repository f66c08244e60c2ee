/*
 * Turns elapsed time into changes of a node. An action is bound with startWithTarget, stepped
 * until isDone and then stopped; Sequence and RepeatForever drive their children through this same
 * cycle. ActionInterval::step converts time to progress and passes it to update, where the simple
 * actions do their work. The easing actions keep the time themselves and hand a bent progress to
 * the inner action's update. Containers retain their children, and a cleared target_ tells them
 * that a child's step ended the run.
 */
#include "engine/core/Action.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/Node.h"

namespace engine {

namespace {
// An interval action is done when its elapsed time is within this of its duration: the
// sum of sixty 1/60 s float steps misses 1 s by about 1e-7.
constexpr float DONE_SLACK = 1e-4f;

template <typename T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}
}  // namespace

// -- ActionInterval --------------------------------------------------------------------

bool ActionInterval::isDone() const { return !firstTick_ && elapsed_ + DONE_SLACK >= duration_; }

// Resets the clock so that the same object can run again. firstTick_ keeps a zero-length action
// from counting as done before its first step.
void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0f;
    firstTick_ = true;
}

// Progress is elapsed over duration: 0.25 s into 0.5 s gives 0.5. The slack test matches isDone,
// so the step that finishes the action passes exactly 1, which MoveTo and ScaleTo compare for. A
// zero duration skips the division and gives 1 at once.
void ActionInterval::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    float t = 1.0f;
    if (duration_ > 0.0f && elapsed_ + DONE_SLACK < duration_)
        t = std::max(0.0f, elapsed_ / duration_);
    update(t);
}

// -- simple actions --------------------------------------------------------------------

DelayTime* DelayTime::create(float seconds) {
    return autoreleased(new DelayTime(std::max(0.0f, seconds)));
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return autoreleased(new CallFunc(std::move(fn)));
}

void CallFunc::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    called_ = false;  // a repeated sequence calls again
}

// The flag is set before the call, so an update reached again from inside fn_ does not call it
// twice.
void CallFunc::update(float) {
    if (called_) return;
    called_ = true;
    if (fn_) fn_();
}

MoveTo* MoveTo::create(float seconds, const Vec2& target) {
    return autoreleased(new MoveTo(std::max(0.0f, seconds), target));
}

// The start position is read here and not in create, so a move later in a sequence begins where
// the earlier ones left the node.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (!target_) return;
    // The last step lands exactly on the target (eased values may overshoot 1 on the way).
    target_->setPosition(t == 1.0f ? to_ : from_ + (to_ - from_) * t);
}

Place* Place::create(const Vec2& p) { return autoreleased(new Place(p)); }

void Place::update(float) {
    if (target_) target_->setPosition(p_);
}

ScaleTo* ScaleTo::create(float seconds, float sx, float sy) {
    return autoreleased(new ScaleTo(std::max(0.0f, seconds), sx, sy));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}

// Going from 1 to 2, progress 0.5 sets 1.5; at exactly 1 the end values are set directly, free of
// rounding.
void ScaleTo::update(float t) {
    if (!target_) return;
    if (t == 1.0f)
        target_->setScale(toX_, toY_);
    else
        target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return autoreleased(new RemoveSelf(cleanup)); }

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

// -- Sequence --------------------------------------------------------------------------

namespace {
float totalDuration(const std::vector<ActionInterval*>& actions) {
    float d = 0.0f;
    for (const ActionInterval* a : actions) d += a->getDuration();
    return d;
}
}  // namespace

Sequence* Sequence::create(std::initializer_list<ActionInterval*> actions) {
    return create(std::vector<ActionInterval*>(actions));
}

// Null entries are dropped, so a caller may pass an optional step as nullptr.
Sequence* Sequence::create(const std::vector<ActionInterval*>& actions) {
    std::vector<ActionInterval*> kept;
    for (ActionInterval* a : actions) {
        if (a) kept.push_back(a);
    }
    return autoreleased(new Sequence(std::move(kept)));
}

// The base class is initialised before actions_, so the durations are summed before the vector is
// moved from. Each child is retained because create handed it out autoreleased.
Sequence::Sequence(std::vector<ActionInterval*> a)
    : ActionInterval(totalDuration(a)), actions_(std::move(a)) {
    for (ActionInterval* action : actions_) action->retain();
}

Sequence::~Sequence() {
    for (ActionInterval* action : actions_) action->release();
}

// Only the first child is bound now; each later one is bound when its turn comes and reads its
// start values then.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

// Time left over when a timed child ends is not carried on: with a 0.1 s delay and a 0.25 s step,
// the other 0.15 s is lost. target_ is read after the child's step, so the caller must keep this
// sequence alive throughout.
void Sequence::step(float dt) {
    firstTick_ = false;
    elapsed_ += dt;
    // The step's time goes to the current child; when it ends, the next one starts at once
    // (so an instant action right after a move runs on the move's last step).
    float left = dt;
    while (current_ < actions_.size()) {
        ActionInterval* a = actions_[current_];
        a->step(left);
        if (!target_) return;  // a child stopped this sequence (or removed its node)
        if (!a->isDone()) return;
        a->stop();
        ++current_;
        if (current_ >= actions_.size()) return;
        actions_[current_]->startWithTarget(target_);
        // Instant children run now; timed ones begin with the next step.
        left = 0.0f;
        if (actions_[current_]->getDuration() > 0.0f) return;
    }
}

// Judged by position, not time: two 0.1 s delays stepped by 0.25 s have used up the total after
// one step, yet the second has not run. An empty sequence is done after its first step.
bool Sequence::isDone() const { return current_ >= actions_.size() && !firstTick_; }

// Only the current child can still be bound: earlier ones were stopped as they ended, later ones
// never started. The child goes first, while target_ is still set.
void Sequence::stop() {
    if (target_ && current_ < actions_.size()) actions_[current_]->stop();
    ActionInterval::stop();
}

// -- RepeatForever ---------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    if (!inner) return nullptr;
    return autoreleased(new RepeatForever(inner));
}

RepeatForever::RepeatForever(ActionInterval* inner) : inner_(inner) { inner_->retain(); }

RepeatForever::~RepeatForever() { inner_->release(); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

// The restarted inner action waits for the next call to be stepped, so a zero-length one runs once
// per step instead of looping here forever.
void RepeatForever::step(float dt) {
    inner_->step(dt);
    if (!target_) return;
    if (inner_->isDone()) {
        inner_->stop();
        inner_->startWithTarget(target_);
    }
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

float RepeatForever::getDuration() const { return std::numeric_limits<float>::infinity(); }

// -- elastic easing --------------------------------------------------------------------

namespace {

// The quarter-period shift s makes the wave reach 1 at t = 1. With period 1, t = 0.5 gives
// -0.03125: the value dips below the start before rising. The ends are returned exactly, as the
// formula is not quite 0 at t = 0.
float elasticIn(float t, float period) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float s = period / 4.0f;
    const float u = t - 1.0f;
    return -std::pow(2.0f, 10.0f * u) *
           std::sin((u - s) * 2.0f * std::numbers::pi_v<float> / period);
}

// Mirror of elasticIn, equal to 1 - elasticIn(1 - t): with period 1, t = 0.5 gives 1.03125, just
// past the end.
float elasticOut(float t, float period) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float s = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) *
               std::sin((t - s) * 2.0f * std::numbers::pi_v<float> / period) +
           1.0f;
}

// The curves divide by the period, so zero, negative and NaN values become 0.3.
float validPeriod(float period) { return period > 0.0f ? period : 0.3f; }

}  // namespace

EaseElasticIn* EaseElasticIn::create(ActionInterval* inner, float period) {
    if (!inner) return nullptr;
    return autoreleased(new EaseElasticIn(inner, validPeriod(period)));
}

// Takes over the inner duration, since this action does the timing and the inner one is never
// stepped. The inner action must therefore do its work in update; a Sequence, whose update is
// empty, would change nothing.
EaseElasticIn::EaseElasticIn(ActionInterval* inner, float period)
    : ActionInterval(inner->getDuration()), inner_(inner), period_(period) {
    inner_->retain();
}

EaseElasticIn::~EaseElasticIn() { inner_->release(); }

// The inner action is bound too, so that it records its start values before the first update.
void EaseElasticIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseElasticIn::update(float t) { inner_->update(elasticIn(t, period_)); }

void EaseElasticIn::stop() {
    inner_->stop();
    ActionInterval::stop();
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* inner, float period) {
    if (!inner) return nullptr;
    return autoreleased(new EaseElasticOut(inner, validPeriod(period)));
}

EaseElasticOut::EaseElasticOut(ActionInterval* inner, float period)
    : ActionInterval(inner->getDuration()), inner_(inner), period_(period) {
    inner_->retain();
}

EaseElasticOut::~EaseElasticOut() { inner_->release(); }

void EaseElasticOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// Progress 1 passes through elasticOut unchanged, so the inner action still lands exactly on its
// end value.
void EaseElasticOut::update(float t) { inner_->update(elasticOut(t, period_)); }

void EaseElasticOut::stop() {
    inner_->stop();
    ActionInterval::stop();
}

}  // namespace engine
