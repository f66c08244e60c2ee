// Actions: timed changes of a node, run by Node::runAction.
//
// Every action is reference counted and created autoreleased by its `create`. An action
// runs on one node at a time. Interval actions reach their exact end value on their last
// step (a MoveTo of 1 s ends exactly at its target after 60 steps of 1/60 s, counting the
// first step after runAction). Instant actions run on the first step after runAction; in a
// Sequence, an instant action right after a timed one runs on that one's last step.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    Node* getTarget() const { return target_; }

    virtual bool isDone() const = 0;
    // Engine use: bind to a node, then advance by dt seconds.
    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void step(float dt) = 0;
    virtual void stop() { target_ = nullptr; }
    // Duration in seconds (0 for instant actions, infinity for RepeatForever).
    virtual float getDuration() const = 0;

protected:
    Node* target_ = nullptr;

private:
    int tag_ = INVALID_TAG;
};

// An action with a duration; `update(t)` receives progress t in [0, 1].
class ActionInterval : public Action {
public:
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getDuration() const override { return duration_; }
    virtual void update(float t) = 0;

protected:
    explicit ActionInterval(float duration) : duration_(duration) {}
    float duration_;
    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    void update(float) override {}

private:
    explicit DelayTime(float d) : ActionInterval(d) {}
};

class CallFunc : public ActionInterval {
public:
    static CallFunc* create(std::function<void()> fn);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    explicit CallFunc(std::function<void()> fn) : ActionInterval(0.0f), fn_(std::move(fn)) {}
    std::function<void()> fn_;
    bool called_ = false;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float seconds, const Vec2& target);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    MoveTo(float d, Vec2 to) : ActionInterval(d), to_(to) {}
    Vec2 from_, to_;
};

// Jumps to a position at once (an instant action).
class Place : public ActionInterval {
public:
    static Place* create(const Vec2& p);
    void update(float t) override;

private:
    explicit Place(Vec2 p) : ActionInterval(0.0f), p_(p) {}
    Vec2 p_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float s) { return create(seconds, s, s); }
    static ScaleTo* create(float seconds, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), toX_(sx), toY_(sy) {}
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

// Detaches the target from its parent (with or without clean-up).
class RemoveSelf : public ActionInterval {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;

private:
    explicit RemoveSelf(bool c) : ActionInterval(0.0f), cleanup_(c) {}
    bool cleanup_;
};

class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<ActionInterval*> actions);
    static Sequence* create(const std::vector<ActionInterval*>& actions);
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float) override {}
    void stop() override;

private:
    explicit Sequence(std::vector<ActionInterval*> a);
    std::vector<ActionInterval*> actions_;
    size_t current_ = 0;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* inner);
    ~RepeatForever() override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    float getDuration() const override;

private:
    explicit RepeatForever(ActionInterval* inner);
    ActionInterval* inner_;
};

// Elastic easing of an inner interval action; period as in the classic elastic curve
// (0.3 is the usual springiness; the game uses 1.0).
class EaseElasticIn : public ActionInterval {
public:
    static EaseElasticIn* create(ActionInterval* inner, float period = 0.3f);
    ~EaseElasticIn() override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    EaseElasticIn(ActionInterval* inner, float period);
    ActionInterval* inner_;
    float period_;
};

class EaseElasticOut : public ActionInterval {
public:
    static EaseElasticOut* create(ActionInterval* inner, float period = 0.3f);
    ~EaseElasticOut() override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    EaseElasticOut(ActionInterval* inner, float period);
    ActionInterval* inner_;
    float period_;
};

}  // namespace engine
