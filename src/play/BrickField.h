// The brick field of a play scene: the level's brick layer, each brick's body by its
// shape, a brick's damage and how many breakable bricks are left to clear. The layer is
// a child of the play scene; the field only points at it.
#pragma once

#include "pieces/Brick.h"

namespace engine {
class Node;
}

class BrickField {
public:
    engine::Node* layer() const { return layer_; }
    int left() const { return left_; }

    // The layer now in play (placed and added by the play scene), or nullptr.
    void setLayer(engine::Node* layer) { layer_ = layer; }
    // The layer leaves the play scene; the count is set back to `left`.
    void removeLayer(int left);
    // Each brick of the layer keeps its look and gets its size and body by its shape;
    // the breakable ones are added to the count.
    void adoptBricks();

    // Sized to the screen: the width by the screen's width and, for a uniform piece, the
    // height the same; otherwise the height by the screen's height.
    static void fixSize(engine::Node* node, bool uniform);
    // Static bodies that balls bounce off, tagged as bricks.
    static void giveBoxBody(engine::Node* node);
    static void giveCircleBody(engine::Node* node);

    // A ball's hit that need not break it: true when the brick lost a hit and stays,
    // false when this hit breaks it.
    static bool stepDown(engine::Node* brick) { return pieces::stepDown(brick); }
    // A breakable brick broke: one fewer to clear.
    void broken() { --left_; }
    bool cleared() const { return left_ <= 0; }
    // How many bricks make the last tenth of `bricks` (at least one).
    static int lastTenthOf(int bricks);

private:
    engine::Node* layer_ = nullptr;
    int left_ = 0;
};
