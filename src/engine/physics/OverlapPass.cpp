/*
 * Finds the pairs that pass through each other and did not overlap at the previous find. A sweep
 * over the sorted boxes gives candidates, the masks drop pairs that bounce or go unreported, and
 * only then is the shape tested. The overlapping pairs go into a hash set, which is compared with
 * the one from the call before. The returned list is reused by the next call.
 */
#include "engine/physics/internal/OverlapPass.h"

#include <algorithm>

namespace engine::physics {

void PairSet::clear() {
    // Zeroes only the filled slots, so the cost follows the pairs held, not the table's size.
    for (uint32_t i : used_) slots_[i] = 0;
    used_.clear();
}

bool PairSet::contains(uint64_t key) const {
    if (used_.empty()) return false;
    // Key 0 means a free slot. The table is at most half full, so the probe always ends.
    for (size_t i = home(key);; i = (i + 1) & mask_) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void PairSet::insert(uint64_t key) {
    // 64 slots take 32 keys; the next insert doubles the table. Sizes stay powers of two, as the
    // mask needs.
    if (2 * (used_.size() + 1) > slots_.size()) grow();
    size_t i = home(key);
    while (slots_[i] != 0 && slots_[i] != key) i = (i + 1) & mask_;
    if (slots_[i] == key) return;
    slots_[i] = key;
    used_.push_back(static_cast<uint32_t>(i));
}

void PairSet::grow() {
    std::vector<uint64_t> old(std::max<size_t>(64, slots_.size() * 2), 0);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    used_.clear();
    for (uint64_t k : old)
        if (k != 0) insert(k);
}

bool OverlapPass::overlap(const Extent& a, const Extent& b, ExactTest exact) {
    if (a.radius > 0 && b.radius > 0) {
        const float dx = b.centreX - a.centreX, dy = b.centreY - a.centreY;
        const float r = a.radius + b.radius;
        // Circles that just touch do not overlap: radii 2 and 3 at distance 5 give 25 < 25.
        return dx * dx + dy * dy < r * r;
    }
    return exact(a.body, b.body);
}

// Sweep and prune: sorted by the left edge of their boxes, each body is compared with
// those that start before it ends. The sweep reads a packed array of boxes in that order.
const std::vector<OverlapPass::Pair>& OverlapPass::find() {
    began_.clear();
    if (extents_.size() < 2) {
        // Forgotten, so a pair that meets again later is reported as new.
        overlapping_.clear();
        return began_;
    }
    byLeft_.clear();
    for (uint32_t i = 0; i < extents_.size(); ++i) byLeft_.emplace_back(extents_[i].box.minX, i);
    std::sort(byLeft_.begin(), byLeft_.end(),
              [](const std::pair<float, uint32_t>& l, const std::pair<float, uint32_t>& r) {
                  return l.first < r.first;
              });
    sweep_.clear();
    for (const auto& [left, i] : byLeft_) sweep_.push_back(extents_[i].box);
    overlappingNow_.clear();
    const size_t n = sweep_.size();
    met_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Box e = sweep_[i];
        // The boxes that meet this one, gathered without a branch per box: which of them
        // meet is as good as random.
        size_t count = 0;
        for (size_t j = i + 1; j < n && sweep_[j].minX <= e.maxX; ++j) {
            // Written every time but kept only if count advances; otherwise the next box
            // overwrites it.
            met_[count] = static_cast<uint32_t>(j);
            count += static_cast<size_t>(sweep_[j].minY <= e.maxY) &
                     static_cast<size_t>(sweep_[j].maxY >= e.minY);
        }
        for (size_t k = 0; k < count; ++k) {
            const size_t j = met_[k];
            const Extent& ee = extents_[byLeft_[i].second];
            const Extent& oe = extents_[byLeft_[j].second];
            const bool bounce =
                (ee.category & oe.collision) != 0 && (oe.category & ee.collision) != 0;
            const bool report =
                (ee.category & oe.contactTest) != 0 && (oe.category & ee.contactTest) != 0;
            if (bounce || !report || !overlap(ee, oe, exact_)) continue;
            const bool eFirst = ee.serial < oe.serial;
            const Extent& first = eFirst ? ee : oe;
            const Extent& second = eFirst ? oe : ee;
            // The smaller serial goes in the high half, so serials 7 and 3 give one key in either
            // sweep order.
            const uint64_t key = (uint64_t{first.serial} << 32) | second.serial;
            overlappingNow_.insert(key);
            if (!overlapping_.contains(key)) began_.push_back({first.body, second.body});
        }
    }
    std::swap(overlapping_, overlappingNow_);
    return began_;
}

}  // namespace engine::physics
