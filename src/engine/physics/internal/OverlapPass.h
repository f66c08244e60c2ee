// Engine-private: the pairs of dynamic bodies that pass through each other but must be
// reported when they start to overlap.
//
// Box2D contacts for such pairs would cost dearly: every contact, touching or not, is
// scanned again for each time-of-impact event of the step, and a thousand balls crossing
// each other make thousands of them. Instead the world notes the dynamic bodies that
// report anything after each step, and this pass finds the pairs overlapping then by sweep
// and prune; a pair is reported when it starts to overlap. (Like sensors, this misses
// pairs that cross each other entirely within one step: at the game's speeds two balls
// move less than a ball's width per step.)
//
// The pass knows nothing of Box2D: a body is an opaque pointer it hands back, and the
// exact test of two shapes that are not both circles is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics {

// A set of pair keys (never 0) by open addressing, kept at most half full. Clearing keeps
// the table and empties only the slots in use, so a world that steps with the same crowd
// allocates nothing and a table once grown by a crowd costs nothing once it thins out.
class PairSet {
public:
    void clear();
    bool contains(uint64_t key) const;
    void insert(uint64_t key);
    size_t size() const { return used_.size(); }

private:
    size_t home(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void grow();
    std::vector<uint64_t> slots_;
    std::vector<uint32_t> used_;  // the slots that hold a key
    size_t mask_ = 0;
};

class OverlapPass {
public:
    struct Box {
        float minX, maxX, minY, maxY;
    };
    // One body noted for a step. The serial tells bodies apart across steps (a body made
    // anew gets a new one) and orders a pair: the lower serial is its first body. A circle
    // gives its centre and radius and is tested by them; radius 0 means another shape.
    // An extent carries all the comparisons of a pair whose boxes meet read, so no body is
    // reached for unless a shape is not a circle.
    struct Extent {
        Box box;
        uint32_t category, collision, contactTest, serial;
        float centreX, centreY;
        float radius;
        const void* body;
    };
    // Whether two shapes that are not both circles overlap (their boxes meet).
    using ExactTest = bool (*)(const void* a, const void* b);
    struct Pair {
        const void* first;
        const void* second;
    };

    explicit OverlapPass(ExactTest exact) : exact_(exact) {}

    // Starts noting the bodies of a step; notes one.
    void clear() { extents_.clear(); }
    void add(const Extent& e) { extents_.push_back(e); }
    size_t noted() const { return extents_.size(); }

    // The pairs among the noted bodies that overlap now but did not at the last find(),
    // in the order the sweep meets them. Pairs that bounce off each other, or that do not
    // both report the other, are left out: Box2D's own contacts report those.
    const std::vector<Pair>& find();

private:
    static bool overlap(const Extent& a, const Extent& b, ExactTest exact);

    ExactTest exact_;
    std::vector<Extent> extents_;                     // in the order they were noted
    std::vector<std::pair<float, uint32_t>> byLeft_;  // left edge, index into extents_
    std::vector<Box> sweep_;                          // the boxes in the order of byLeft_
    std::vector<uint32_t> met_;                       // indices into sweep_
    PairSet overlapping_, overlappingNow_;            // (first serial << 32) | second serial
    std::vector<Pair> began_;
};

}  // namespace engine::physics
