// The brick model: what a brick's frame name says, and the brick's remaining hits kept on
// its node.
//
// A breakable brick's frame is "ipad/brick/brick_<shape>_<colour>_<NN>level.png" with NN
// its hits left as two digits ("03level": three more hits); an unbreakable one is
// "ipad/brick/brick_<shape>_grey.png". A layout names each brick after its frame without
// the folder and ".png". Shapes and colours are the brick table's.
//
// Once a brick is in play (adopt), its look lives on the node as data: a hit that does
// not break it takes one off and shows the picture of the new count (stepDown). Nothing
// reads the node's name back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "pieces/BrickTable.h"

namespace engine {
class Node;
}

namespace pieces {

struct BrickLook {
    std::string shape;
    std::string colour;  // "" for a grey brick
    int hits = 0;        // hits left; 0 for a grey brick

    bool grey() const { return colour.empty(); }
    // A round brick gets a circle body; round and square ones keep their aspect on a
    // screen of another shape, the others stretch with it.
    bool round() const { return shape == "circle"; }
    bool keepsAspect() const { return round() || shape == "square"; }
    bool operator==(const BrickLook&) const = default;
};

// The look a frame or node name gives, or nothing for a name that is not a brick's (an
// unknown shape or colour, a hit count below 1). The folder and ".png" may be left out.
std::optional<BrickLook> parseBrickName(std::string_view name);
// "brick_square_blue_03level", "brick_circle_grey".
std::string brickName(const BrickLook& look);
// "ipad/brick/brick_square_blue_03level.png".
std::string brickFrame(const BrickLook& look);
// The step word of a hit count: "03level" for 3.
std::string brickStep(int hits);
// Where a colour stands in the table, or -1.
int brickColourIndex(std::string_view colour);
// Every brick picture the table promises: each shape in each colour at each hit count,
// and each shape's grey one.
std::vector<std::string> allBrickFrames();

// A brick's look kept on its node.
class BrickState : public engine::Ref {
public:
    explicit BrickState(BrickLook l) : look(std::move(l)) {}
    BrickLook look;
};

// Reads the node's name and keeps the look on the node; false (nothing kept) for a name
// that is not a brick's.
bool adopt(engine::Node* node);
// Keeps `look` on the node and shows its picture (for a brick made or changed by code).
void restyle(engine::Node* node, const BrickLook& look);
// The look kept on a node, or nullptr for a node that is not an adopted brick.
const BrickLook* lookOf(const engine::Node* node);
bool isGrey(const engine::Node* node);
// One hit: a brick with more than one hit left loses one, shows the picture of the new
// count and keeps its scale, position and body (true); a brick on its last hit, a grey
// one or a node that is not a brick is left alone (false).
bool stepDown(engine::Node* node);

}  // namespace pieces
