/*
 * Translates between brick names and BrickLook, and keeps a look on a node as its user object.
 * parseBrickName takes a name apart and brickName and brickFrame put it together, sharing
 * brickStep for the count so that both sides agree on its spelling. adopt stores a parsed look;
 * from then on lookOf reads it and restyle replaces it, updating name and picture with it.
 * stepDown goes through both, lowering the count by one.
 */
#include "pieces/Brick.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/render/Sprite.h"

namespace pieces {

namespace {

constexpr std::string_view kFolder = "ipad/brick/";
constexpr std::string_view kPrefix = "brick_";
constexpr std::string_view kExtension = ".png";
constexpr std::string_view kGrey = "grey";
constexpr std::string_view kStepSuffix = "level";

template <size_t N>
bool known(const std::array<const char*, N>& words, std::string_view w) {
    // w is a string_view, so this compares the characters and not the pointers.
    return std::any_of(words.begin(), words.end(), [w](const char* k) { return w == k; });
}

// Splits off the text up to the next '_' (all of it when there is none).
std::string_view nextWord(std::string_view& rest) {
    const size_t cut = rest.find('_');
    std::string_view word = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    return word;
}

}  // namespace

// "ipad/brick/brick_square_blue_03level.png" is cut to "square_blue_03level", then read as square,
// blue and the digits "03", giving 3 hits. The words are views into the caller's text until they
// are copied into the look.
std::optional<BrickLook> parseBrickName(std::string_view name) {
    if (name.starts_with(kFolder)) name.remove_prefix(kFolder.size());
    if (name.ends_with(kExtension)) name.remove_suffix(kExtension.size());
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    BrickLook look;
    look.shape = std::string(nextWord(name));
    if (!known(kBrickShapes, look.shape)) return std::nullopt;
    const std::string_view colour = nextWord(name);
    if (colour == kGrey) {
        // A grey brick carries no count, so "grey_03level" is refused; the look returned keeps its
        // empty colour and 0 hits.
        if (!name.empty()) return std::nullopt;
        return look;
    }
    if (!known(kBrickColours, colour)) return std::nullopt;
    look.colour = std::string(colour);
    // What is left is the step: two digits or more, then "level".
    if (name.size() < 2 + kStepSuffix.size() || !name.ends_with(kStepSuffix)) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - kStepSuffix.size());
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), look.hits);
    // Refuses a number too large for int, other characters among the digits ("0x"), and zero or
    // negative counts.
    if (ec != std::errc() || end != digits.data() + digits.size() || look.hits < 1)
        return std::nullopt;
    if (brickStep(look.hits) != name) return std::nullopt;  // "3level", "+3", "003level"
    return look;
}

std::string brickStep(int hits) {
    char text[24];
    // %s needs a terminated string; data() gives one because kStepSuffix views a whole literal.
    // The longest int takes 11 characters, so with "level" and the terminator 17 of the 24 bytes
    // are used.
    std::snprintf(text, sizeof text, "%02d%s", hits, kStepSuffix.data());
    return text;
}

std::string brickName(const BrickLook& look) {
    std::string name = std::string(kPrefix) + look.shape + "_";
    return look.grey() ? name + std::string(kGrey)
                       : name + look.colour + "_" + brickStep(look.hits);
}

std::string brickFrame(const BrickLook& look) {
    return std::string(kFolder) + brickName(look) + std::string(kExtension);
}

int brickColourIndex(std::string_view colour) {
    for (size_t i = 0; i < kBrickColours.size(); ++i)
        if (colour == kBrickColours[i]) return static_cast<int>(i);
    return -1;
}

// The size is shapes x (colours x kBrickMaxHits + 1): 2 shapes, 4 colours and 3 hits would give
// 26.
std::vector<std::string> allBrickFrames() {
    std::vector<std::string> out;
    for (const char* shape : kBrickShapes) {
        for (const char* colour : kBrickColours)
            for (int hits = kBrickMaxHits; hits >= 1; --hits)
                out.push_back(brickFrame({shape, colour, hits}));
        out.push_back(brickFrame({shape, "", 0}));
    }
    return out;
}

bool adopt(engine::Node* node) {
    if (!node) return false;
    std::optional<BrickLook> look = parseBrickName(node->getName());
    if (!look) return false;
    auto* state = new BrickState(std::move(*look));
    node->setUserObject(state);
    state->release();  // the node holds it
    return true;
}

// A user object of another type gives nullptr through the cast. The pointer leads into the node's
// own state, so a later restyle changes what it shows.
const BrickLook* lookOf(const engine::Node* node) {
    if (!node) return nullptr;
    auto* state = dynamic_cast<const BrickState*>(node->getUserObject());
    return state ? &state->look : nullptr;
}

bool isGrey(const engine::Node* node) {
    const BrickLook* look = lookOf(node);
    return look && look->grey();
}

void restyle(engine::Node* node, const BrickLook& look) {
    if (!node) return;
    auto* state = dynamic_cast<BrickState*>(node->getUserObject());
    if (state) {
        state->look = look;
    } else {
        state = new BrickState(look);
        node->setUserObject(state);
        state->release();
    }
    // The name follows the look so that a dump of the tree reads right.
    node->setName(brickName(look));
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    // A node that is not a sprite still gets its look and name, just no picture.
    if (!sprite) return;
    const std::string frame = brickFrame(look);
    if (engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(frame)) {
        sprite->setTexture(picture->getTexture());
        sprite->setTextureRect(picture->getTextureRect());
    } else {
        engine::log("brick: no picture %s; the brick keeps the one it has", frame.c_str());
    }
}

// A brick with 3 hits answers true twice (3 to 2, 2 to 1) and then false. False also covers grey
// bricks and other nodes, so a caller that breaks bricks on false has to tell these apart with
// isGrey.
bool stepDown(engine::Node* node) {
    const BrickLook* look = lookOf(node);
    if (!look || look->grey() || look->hits <= 1) return false;
    BrickLook next = *look;
    --next.hits;
    restyle(node, next);
    return true;
}

}  // namespace pieces
