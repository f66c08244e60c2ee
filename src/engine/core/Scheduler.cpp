/*
 * Runs the per-step callbacks of nodes from three lists: updates, timers and actions. beginStep()
 * records the length of each list, tickTimers() and tickActions() walk no further than that, and
 * endStep() erases what was marked dead. Removal during a pass only marks an entry, so indices
 * stay valid while passDepth_ is above zero. Nodes are held as bare pointers and must be forgotten
 * before they die, while a live action entry holds one reference to its action. Adding an entry
 * goes with noteNode(), marking one dead with dropNode().
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <memory>

#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace engine {

namespace {
// Timers fire when their elapsed time is within this of the interval: sums of 1/60 s
// steps drift by far less than this, and far less than a step.
constexpr double TIMER_SLACK = 1e-6;
}  // namespace

Scheduler& Scheduler::instance() {
    static Scheduler scheduler;
    return scheduler;
}

// Entries of a node that may not tick stay in their lists; its timers gather no elapsed time
// meanwhile.
bool Scheduler::canTick(const Node* node) { return node->running_ && !node->paused_; }

// Call once for each entry marked dead. The node leaves owners_ when its count reaches zero, which
// is what lets the other methods return early.
void Scheduler::dropNode(Node* node) {
    auto it = owners_.find(node);
    if (it == owners_.end()) return;
    if (--it->second == 0) owners_.erase(it);
    needsSweep_ = true;
}

// -- update ----------------------------------------------------------------------------

void Scheduler::scheduleUpdate(Node* node) {
    // A second request is ignored while a live entry exists. A dead one does not count, so a node
    // can cancel and reschedule within one pass and gets a new place at the end.
    if (owners_.count(node)) {
        for (const UpdateEntry& e : updates_) {
            if (!e.dead && e.node == node) return;
        }
    }
    updates_.push_back({node});
    noteNode(node);
}

void Scheduler::unscheduleUpdate(Node* node) {
    if (!owners_.count(node)) return;
    for (UpdateEntry& e : updates_) {
        if (!e.dead && e.node == node) {
            e.dead = true;
            dropNode(node);
        }
    }
}

// -- timers ----------------------------------------------------------------------------

void Scheduler::schedule(Node* node, std::function<void(float)> cb, float interval, bool once,
                         const std::string& key) {
    // A key names at most one live timer per node: the old one dies, and the new one starts from
    // zero at the end of the list.
    unschedule(node, key);
    // A negative interval becomes 0, which fires on every step.
    Timer t{node, key, std::move(cb), std::max(0.0, static_cast<double>(interval)), 0.0, once};
    timers_.push_back(std::move(t));
    noteNode(node);
}

void Scheduler::unschedule(Node* node, const std::string& key) {
    if (!owners_.count(node)) return;
    for (Timer& t : timers_) {
        if (!t.dead && t.node == node && t.key == key) {
            t.dead = true;
            dropNode(node);
        }
    }
}

bool Scheduler::isScheduled(const Node* node, const std::string& key) const {
    if (!owners_.count(node)) return false;
    for (const Timer& t : timers_) {
        if (!t.dead && t.node == node && t.key == key) return true;
    }
    return false;
}

void Scheduler::unscheduleAll(Node* node) {
    if (!owners_.count(node)) return;
    unscheduleUpdate(node);
    for (Timer& t : timers_) {
        if (!t.dead && t.node == node) {
            t.dead = true;
            dropNode(node);
        }
    }
}

// -- actions ---------------------------------------------------------------------------

void Scheduler::addAction(Node* node, Action* action) {
    action->retain();
    actions_.push_back({node, action});
    noteNode(node);
}

void Scheduler::removeAction(Node* node, Action* action) {
    if (!owners_.count(node)) return;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].dead || actions_[i].node != node || actions_[i].action != action) continue;
        // Marked dead before stop(), so code run by stop() no longer finds this entry and cannot
        // release the action a second time.
        actions_[i].dead = true;
        dropNode(node);
        action->stop();
        action->release();
        return;
    }
}

void Scheduler::removeActionByTag(Node* node, int tag) {
    if (Action* a = getActionByTag(node, tag)) removeAction(node, a);
}

void Scheduler::removeAllActions(Node* node) {
    if (!owners_.count(node)) return;
    // Stopping may run code that adds entries: walk by index.
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].dead || actions_[i].node != node) continue;
        // Copied out because stop() may add entries and reallocate the vector.
        Action* a = actions_[i].action;
        actions_[i].dead = true;
        dropNode(node);
        a->stop();
        a->release();
    }
}

Action* Scheduler::getActionByTag(const Node* node, int tag) const {
    if (!owners_.count(node)) return nullptr;
    for (const ActionEntry& e : actions_) {
        if (!e.dead && e.node == node && e.action->getTag() == tag) return e.action;
    }
    return nullptr;
}

size_t Scheduler::actionCount(const Node* node) const {
    if (!owners_.count(node)) return 0;
    size_t n = 0;
    for (const ActionEntry& e : actions_) {
        if (!e.dead && e.node == node) ++n;
    }
    return n;
}

void Scheduler::forget(Node* node) {
    if (!owners_.count(node)) return;
    unscheduleAll(node);
    removeAllActions(node);
}

// -- the step --------------------------------------------------------------------------

void Scheduler::beginStep() {
    // Nothing is swept until endStep, so these counts stay valid for the whole step.
    ++passDepth_;
    inStep_ = true;
    // An entry added from here on lies beyond these limits and waits for the next step.
    updateLimit_ = updates_.size();
    timerLimit_ = timers_.size();
    actionLimit_ = actions_.size();
}

void Scheduler::endStep() {
    if (!inStep_) return;
    inStep_ = false;
    --passDepth_;
    sweep();
}

void Scheduler::tickTimers(float dt) {
    ++passDepth_;
    // Entries added by callbacks wait for the next step: only walk what existed before.
    const size_t updateCount = inStep_ ? updateLimit_ : updates_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        // Tested before the node is touched: the node of a dead entry may already be destroyed.
        if (updates_[i].dead) continue;
        Node* node = updates_[i].node;
        if (!canTick(node)) continue;
        // Holds the node through its own callback, which may drop the last other reference.
        RefPtr<Node> keep(node);
        node->update(dt);
    }

    const size_t timerCount = inStep_ ? timerLimit_ : timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        if (timers_[i].dead) continue;
        Node* node = timers_[i].node;
        if (!canTick(node)) continue;
        Timer& t = timers_[i];
        t.elapsed += dt;
        float reported = dt;
        if (t.interval > 0.0) {
            // With an interval of 0.1 and steps of 1/60 s, the sixth step fires even if the sum
            // lands a hair below 0.1.
            if (t.elapsed + TIMER_SLACK < t.interval) continue;
            // A one-shot timer reports all the time it waited, a repeating one its interval. At
            // interval 0.1 and elapsed 0.25 the call gets 0.1, and the remainder of 0.15 is capped
            // to 0.1, so the next step fires again.
            reported = static_cast<float>(t.once ? t.elapsed : t.interval);
            // At most one call per step; the remainder carries over.
            t.elapsed = std::min(t.elapsed - t.interval, t.interval);
            // Firing within the slack leaves a tiny negative remainder, which counts as none.
            if (t.elapsed < 0.0) t.elapsed = 0.0;
        }
        // Retired before the call, so the callback already sees its key as free and may schedule
        // it again.
        if (t.once) {
            t.dead = true;
            dropNode(node);
        }
        // The callback may replace its own timer (and so move this entry): call a copy.
        std::function<void(float)> cb = t.cb;
        RefPtr<Node> keep(node);
        cb(reported);
    }
    --passDepth_;
    sweep();
}

void Scheduler::tickActions(float dt) {
    ++passDepth_;
    const size_t count = inStep_ ? actionLimit_ : actions_.size();
    for (size_t i = 0; i < count; ++i) {
        if (actions_[i].dead) continue;
        Node* node = actions_[i].node;
        if (!canTick(node)) continue;
        RefPtr<Node> keepNode(node);
        // A step may remove its own action, which releases the list's reference; this one keeps
        // the action alive until the isDone() check is over.
        RefPtr<Action> keepAction(actions_[i].action);
        Action* a = actions_[i].action;
        // Starting is put off until the first tick, so an action added to a node that is not
        // running yet starts only once the node runs.
        if (!actions_[i].started) {
            actions_[i].started = true;
            a->startWithTarget(node);
        }
        a->step(dt);
        // Indexed afresh because step() may have grown the vector. A dead entry here was removed
        // during the step and has already been stopped and released.
        if (!actions_[i].dead && a->isDone()) {
            actions_[i].dead = true;
            dropNode(node);
            a->stop();
            a->release();
        }
    }
    --passDepth_;
    sweep();
}

void Scheduler::sweep() {
    // Between beginStep() and endStep() the depth stays at one or more, so the sweeps at the end
    // of both tick methods do nothing until endStep().
    if (passDepth_ > 0 || !needsSweep_) return;
    needsSweep_ = false;
    std::erase_if(updates_, [](const UpdateEntry& e) { return e.dead; });
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
    std::erase_if(actions_, [](const ActionEntry& e) { return e.dead; });
}

void Scheduler::clear() {
    std::vector<ActionEntry> actions;
    // Swapped out first, so code run by stop() finds no old entry to stop again and cannot alter
    // the list being walked.
    actions.swap(actions_);
    for (ActionEntry& e : actions) {
        if (e.dead) continue;
        e.action->stop();
        e.action->release();
    }
    updates_.clear();
    timers_.clear();
    owners_.clear();
    needsSweep_ = false;
    inStep_ = false;
    passDepth_ = 0;
}

}  // namespace engine
