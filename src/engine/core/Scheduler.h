// Scheduler: the per-step clock of nodes: update callbacks, keyed interval timers and
// running actions. Engine internal; game code reaches it through Node.
//
// Entries run in the order they were scheduled (deterministic runs). Entries of a node
// tick only while the node is part of the running scene and not paused. Entries added
// while a pass runs wait for the next step; entries removed while a pass runs are only
// marked and swept after it, so callbacks may cancel themselves or others, and remove or
// destroy any node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class Scheduler {
public:
    static Scheduler& instance();

    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);

    void schedule(Node* node, std::function<void(float)> cb, float interval, bool once,
                  const std::string& key);
    void unschedule(Node* node, const std::string& key);
    bool isScheduled(const Node* node, const std::string& key) const;
    void unscheduleAll(Node* node);  // timers and update

    void addAction(Node* node, Action* action);  // retains
    void removeAction(Node* node, Action* action);
    void removeActionByTag(Node* node, int tag);
    void removeAllActions(Node* node);
    Action* getActionByTag(const Node* node, int tag) const;
    size_t actionCount(const Node* node) const;

    // Everything of a node (its destructor calls this).
    void forget(Node* node);

    // One fixed step: beginStep, (the physics step), updates and timers, then actions,
    // endStep. Entries added after beginStep (by the physics callbacks too) first run on
    // the next step.
    void beginStep();
    void tickTimers(float dt);
    void tickActions(float dt);
    void endStep();

    // Drops every entry (App::reset).
    void clear();

    size_t timerCount() const { return timers_.size(); }

private:
    struct Timer {
        Node* node;
        std::string key;
        std::function<void(float)> cb;
        double interval;
        double elapsed = 0.0;
        bool once;
        bool dead = false;
    };
    struct UpdateEntry {
        Node* node;
        bool dead = false;
    };
    struct ActionEntry {
        Node* node;
        Action* action;
        bool started = false;
        bool dead = false;
    };

    static bool canTick(const Node* node);
    void sweep();
    void noteNode(Node* node) { ++owners_[node]; }
    void dropNode(Node* node);

    std::vector<UpdateEntry> updates_;
    std::vector<Timer> timers_;
    std::vector<ActionEntry> actions_;
    // How many live entries each node owns: lets a node without any skip the scans.
    std::unordered_map<const Node*, uint32_t> owners_;
    bool needsSweep_ = false;
    int passDepth_ = 0;
    bool inStep_ = false;
    size_t updateLimit_ = 0, timerLimit_ = 0, actionLimit_ = 0;
};

}  // namespace engine
