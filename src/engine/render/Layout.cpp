// Layout files: a JSON node tree ("tessellon-layout", version 1), see docs/formats.md.
//
// What is fatal (one log line, no tree): the file missing, malformed JSON, a wrong format
// or version, a node that is not an object, a missing or unknown "type", "children" that
// is not a list. What is skipped (one log line per field, the rest of the file builds): a
// field of the wrong type or out of range, an unknown field, a refused or missing picture.
// Every number is checked to be finite and within its field's range before it reaches a
// node (and through the node the physics and the renderer); the file's size and nesting
// are capped (engine/DataLimits.h).
#include "engine/render/Layout.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/DataLimits.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Texts.h"
#include "engine/render/LayoutFields.h"
#include "engine/render/Widgets.h"

namespace engine {

namespace {

using nlohmann::json;

// Turns layout text into a tree of nodes and gives percentage sizes and positions their real
// values. createNode hands over a tree kept by buildAhead if there is one; otherwise it reads the
// file and passes the text to createNodeFromString, which checks length, syntax, format and
// version before a Builder walks the root object. build makes a node, applies the fields of its
// type, then the common ones, and recurses into the children; a null at any depth ends the whole
// build. doLayout runs once the tree is complete, since a child's percentages need its parent's
// final size.
constexpr const char* kFormat = "tessellon-layout";
constexpr int kVersion = 1;

// The fields each node type understands, beyond the common ones.
const std::set<std::string> kCommonFields = {
    "type",  "name",     "tag", "position", "percentPosition", "percentSize", "anchor",  "size",
    "scale", "rotation", "z",   "visible",  "opacity",         "color",       "children"};
// Serves both "sprite" and "image": the two differ in whether "size" and "percentSize" are
// accepted, not in the fields of their own.
const std::set<std::string> kSpriteFields = {"frame", "file"};
const std::set<std::string> kButtonFields = {"normal",     "pressed",   "disabled",
                                             "title",      "titleFont", "titleFontSize",
                                             "titleColor", "enabled",   "bright"};
const std::set<std::string> kLabelFields = {"text",         "font",         "fontSize",    "align",
                                            "maxLineWidth", "outlineColor", "outlineWidth"};
const std::set<std::string> kPanelFields = {"swallowTouches", "backgroundColor", "background",
                                            "frame", "file"};

using layoutfields::colorValue;
using layoutfields::inRange;
using layoutfields::rangeOf;
using layoutfields::rangeText;

class Builder : public layoutfields::FieldReader {
public:
    using FieldReader::FieldReader;

    // nullptr when something fatal was found (already logged).
    Node* build(const json& j, const std::string& path);

private:
    // Runs after the type's own fields are applied, so a "size" given to an image, button or panel
    // is set after its pictures are. "z" is accepted here as a known field but read by build,
    // which needs it when it adds the child to its parent.
    void applyCommon(Node* n, const json& j, const std::string& path, const std::string& type);
    void applyButton(Button* b, const json& j, const std::string& path);
    void applyLabel(Label* l, const json& j, const std::string& path);
    void applyPanel(Panel* p, const json& j, const std::string& path);
};

void Builder::applyCommon(Node* n, const json& j, const std::string& path,
                          const std::string& type) {
    // An "image" is left out on purpose of the rule: it takes a size from the file, where a
    // "sprite" or "label" gets a log line instead.
    const bool sizedByContent = type == "label" || type == "sprite";
    std::string s;
    if (readString(j, "name", path, s)) n->setName(s);
    int tag = 0;
    if (readInt(j, "tag", path, INT32_MIN, INT32_MAX, tag)) n->setTag(tag);
    Vec2 v;
    if (readVec2(j, "anchor", path, v)) n->setAnchorPoint(v);
    if (j.contains("size") && sizedByContent)
        skip(path, "size",
             "is taken from the " + std::string(type == "label" ? "text" : "picture") +
                 " (use an image to stretch a picture)");
    else if (readVec2(j, "size", path, v))
        n->setContentSize({v.x, v.y});
    if (j.contains("percentSize") && sizedByContent)
        skip(path, "percentSize", "does not apply to a " + type);
    else if (readVec2(j, "percentSize", path, v))
        n->setPercentSize(v);
    // With both fields given, "percentPosition" wins for a child, because layoutChildren later
    // overwrites the position with the computed one. The root is nobody's child in that pass, so
    // it keeps its plain "position".
    if (readVec2(j, "position", path, v)) n->setPosition(v);
    if (readVec2(j, "percentPosition", path, v)) n->setPercentPosition(v);
    // One number scales both axes, so 1.5 gives (1.5, 1.5); a pair sets each axis. A value that is
    // neither falls through to readVec2, which logs it and leaves the scale alone.
    if (j.contains("scale")) {
        float f = 1.0f;
        if (j["scale"].is_number()) {
            if (inRange(j["scale"], rangeOf("scale"))) {
                f = j["scale"].get<float>();
                n->setScale(f, f);
            } else {
                skip(path, "scale", "should be a number from " + rangeText(rangeOf("scale")));
            }
        } else if (readVec2(j, "scale", path, v)) {
            n->setScale(v.x, v.y);
        }
    }
    float f = 0.0f;
    if (readNumber(j, "rotation", path, f)) n->setRotation(f);
    bool b = true;
    if (readBool(j, "visible", path, b)) n->setVisible(b);
    int o = 255;
    if (readInt(j, "opacity", path, 0, 255, o)) n->setOpacity(uint8_t(o));
    Color4B c;
    // Alpha is refused here: [255, 0, 0, 128] is skipped as a whole. Transparency has its own
    // field, "opacity".
    if (readColor(j, "color", path, false, c)) n->setColor({c.r, c.g, c.b});

    // Null for a plain "node", which has the common fields alone; the loop below tests for that
    // before looking in the set.
    const std::set<std::string>* own = type == "sprite" || type == "image" ? &kSpriteFields
                                       : type == "button"                  ? &kButtonFields
                                       : type == "label"                   ? &kLabelFields
                                       : type == "panel"                   ? &kPanelFields
                                                                           : nullptr;
    // Catches misspelt names and fields that belong to another type. It only logs: the node has
    // its values by now, and a known field with a bad value was already reported by its reader.
    for (const auto& [key, value] : j.items()) {
        if (!kCommonFields.count(key) && !(own && own->count(key)))
            skip(path, key, "is not a field of a " + type);
    }
}

// The name and type variables are shared by the three pictures. That works because each load
// happens only after a successful readPicture, which has just overwritten both.
void Builder::applyButton(Button* b, const json& j, const std::string& path) {
    std::string name;
    TextureResType type = TextureResType::Plist;
    // readPicture said so in the log when a picture is not there; one that is there but
    // cannot be decoded is said by the texture cache. The button goes without it.
    if (readPicture(j, "normal", path, name, type))
        static_cast<void>(b->loadTextureNormal(name, type));
    if (readPicture(j, "pressed", path, name, type))
        static_cast<void>(b->loadTexturePressed(name, type));
    if (readPicture(j, "disabled", path, name, type))
        static_cast<void>(b->loadTextureDisabled(name, type));
    bool flag = true;
    if (readBool(j, "enabled", path, flag)) b->setEnabled(flag);
    if (readBool(j, "bright", path, flag)) b->setBright(flag);
    std::string title;
    // The font, size and colour of the title are looked at only when "title" itself is a valid
    // string; without it they have no effect and give no log line.
    if (readString(j, "title", path, title)) {
        b->setTitleText(tr(title));
        Label* l = b->getTitleLabel();
        std::string font;
        if (readString(j, "titleFont", path, font)) l->setFont(font);
        float size = 0;
        // The range of "titleFontSize" begins at 0, so 0 gets through readNumber and has to be
        // stopped here; the label then keeps the size it had.
        if (readNumber(j, "titleFontSize", path, size) && size > 0) l->setFontSize(size);
        Color4B c;
        if (readColor(j, "titleColor", path, false, c)) l->setColor({c.r, c.g, c.b});
    }
}

void Builder::applyLabel(Label* l, const json& j, const std::string& path) {
    std::string s;
    if (readString(j, "font", path, s)) l->setFont(s);
    float f = 0;
    // A size of 0 passes the range check (0 to 1000) and is turned down here with its own message.
    if (readNumber(j, "fontSize", path, f)) {
        if (f > 0)
            l->setFontSize(f);
        else
            skip(path, "fontSize", "should be above 0");
    }
    if (readNumber(j, "maxLineWidth", path, f)) l->setMaxLineWidth(std::max(0.0f, f));
    if (readString(j, "align", path, s)) {
        if (s == "left")
            l->setAlignment(TextAlign::Left);
        else if (s == "center")
            l->setAlignment(TextAlign::Center);
        else if (s == "right")
            l->setAlignment(TextAlign::Right);
        else
            skip(path, "align", "should be \"left\", \"center\" or \"right\"");
    }
    int w = 0;
    Color4B c{0, 0, 0, 255};
    // Both fields are read before the test. Calling the readers inside the || would leave the
    // width unread whenever a colour is present, and lose its log line if it is bad.
    const bool hasColor = readColor(j, "outlineColor", path, true, c);
    const bool hasWidth = readInt(j, "outlineWidth", path, 0, 64, w);
    // Either field alone turns the outline on: a colour without a width is drawn 2 wide, a width
    // without a colour is opaque black. An explicit width of 0 is passed on as 0, not replaced by
    // 2.
    if (hasColor || hasWidth) l->setOutline(c, hasWidth ? w : 2);
    // The text is set last, when font, size, line width, alignment and outline are already in
    // place.
    if (readString(j, "text", path, s)) l->setString(tr(s));
}

void Builder::applyPanel(Panel* p, const json& j, const std::string& path) {
    bool b = false;
    if (readBool(j, "swallowTouches", path, b)) p->setSwallowTouches(b);
    std::string name;
    TextureResType type = TextureResType::Plist;
    bool picture = false;
    // The first key present decides, in the order "background", "frame", "file". If its picture is
    // refused the panel goes without one; the later keys are not tried as a fallback.
    if (j.contains("background")) {
        picture = readPicture(j, "background", path, name, type);
    } else if (j.contains("frame")) {
        picture = readString(j, "frame", path, name) &&
                  pictureExists(name, TextureResType::Plist, path, "frame");
    } else if (j.contains("file")) {
        type = TextureResType::Local;
        picture = readString(j, "file", path, name) && pictureExists(name, type, path, "file");
    }
    if (picture) p->setBackgroundImage(name, type);
    Color4B c;
    // A valid "backgroundColor" wins over "color", and may carry alpha. The fallback uses
    // colorValue, which does not log, because applyCommon reads "color" again and reports a bad
    // one there; readColor would say it twice.
    if (readColor(j, "backgroundColor", path, true, c)) {
        p->setBackgroundColor(c);
    } else if (!j.contains("background") && !j.contains("frame") && !j.contains("file") &&
               j.contains("color") && colorValue(j["color"], false, c)) {
        // A plain panel with a colour is a filled rectangle (its opacity fades it).
        p->setBackgroundColor(c);
    }
}

// Returns nullptr after one log line for a fatal fault, and the callers above pass that null
// straight up. The path serves the log lines and grows with the depth, as in "root/menu/#2".
Node* Builder::build(const json& j, const std::string& path) {
    // The parser has refused files nested deeper than this already; the builder's own
    // recursion is bounded by it.
    if (!j.is_object()) {
        fatal(path, "a node should be an object");
        return nullptr;
    }
    if (!j.contains("type") || !j["type"].is_string()) {
        fatal(path, "\"type\" is missing or not a string");
        return nullptr;
    }
    const std::string type = j["type"].get<std::string>();

    Node* n = nullptr;
    if (type == "node") {
        n = Node::create();
    } else if (type == "sprite" || type == "image") {
        // An ImageView is handled through its Sprite base, so both types share the picture code
        // below. If no picture is given or found, the node is still built, just without one.
        Sprite* s = type == "sprite" ? new Sprite() : new ImageView();
        s->autorelease();
        std::string name;
        if (j.contains("frame")) {
            if (readString(j, "frame", path, name) &&
                pictureExists(name, TextureResType::Plist, path, "frame"))
                static_cast<void>(s->initWithSpriteFrameName(name));  // the frame was found above
            if (j.contains("file")) skip(path, "file", "is ignored when a frame is given");
        } else if (readString(j, "file", path, name) &&
                   pictureExists(name, TextureResType::Local, path, "file")) {
            // Found above; a file that cannot be decoded is said by the texture cache.
            static_cast<void>(s->initWithFile(name));
        }
        n = s;
    } else if (type == "button") {
        Button* b = Button::create();
        applyButton(b, j, path);
        n = b;
    } else if (type == "label") {
        // 24 is the font size a label keeps when "fontSize" is absent or skipped.
        Label* l = Label::create("", "", 24.0f);
        applyLabel(l, j, path);
        n = l;
    } else if (type == "panel") {
        Panel* p = Panel::create();
        applyPanel(p, j, path);
        n = p;
    } else {
        fatal(path, "unknown node type \"" + type + "\"");
        return nullptr;
    }
    // Must come after the branches above, as every type shares this step and its settings are
    // meant to land on a node that already has its content.
    applyCommon(n, j, path, type);

    if (j.contains("children")) {
        const json& kids = j["children"];
        if (!kids.is_array()) {
            fatal(path, "\"children\" should be a list");
            return nullptr;
        }
        // A child is named in the log by its "name" when that is a string, else by its index from
        // 0: the third child of the root without a name is "root/#2".
        for (size_t i = 0; i < kids.size(); ++i) {
            std::string childPath = path + "/";
            if (kids[i].is_object() && kids[i].contains("name") && kids[i]["name"].is_string())
                childPath += kids[i]["name"].get<std::string>();
            else
                childPath += "#" + std::to_string(i);
            Node* child = build(kids[i], childPath);
            // One fatal child gives up the whole tree, including the siblings already built, so a
            // caller never gets a partial layout.
            if (!child) return nullptr;
            int z = 0;
            // The child was built, so it is known to be an object here. A "z" that is missing, not
            // whole or out of range leaves the order at 0.
            if (kids[i].contains("z") && !readInt(kids[i], "z", childPath, INT32_MIN, INT32_MAX, z))
                z = 0;
            n->addChild(child, z);
        }
    }
    return n;
}

// Works from the top down: a child's size is set before the recursion, because its own children
// measure themselves against it. Percentages are fractions, so in a parent of 800 by 600 a
// percentSize of (0.5, 0.25) gives 400 by 150 and a percentPosition of (0.5, 0.5) gives (400,
// 300). Running it again does not accumulate, since the stored fractions are applied to the
// current parent size.
void layoutChildren(Node* n) {
    const Size& s = n->getContentSize();
    for (Node* c : n->getChildren()) {
        if (const auto& ps = c->getPercentSize())
            c->setContentSize({ps->x * s.width, ps->y * s.height});
        if (const auto& pp = c->getPercentPosition())
            c->setPosition({pp->x * s.width, pp->y * s.height});
        layoutChildren(c);
    }
}

}  // namespace

namespace {
// Trees built ahead, by file, each waiting for its createNode.
std::map<std::string, RefPtr<Node>>& treesAhead() {
    static std::map<std::string, RefPtr<Node>> trees;
    return trees;
}
}  // namespace

// The kept tree is looked up first; calling createNode straight away would take it out of the map
// and hand it over. The map holds the reference, so the pointer returned is borrowed and a failed
// build stores nothing.
Node* LayoutLoader::buildAhead(const std::string& file) {
    if (Node* kept = builtAhead(file)) return kept;
    Node* tree = createNode(file);
    if (tree) treesAhead()[file] = tree;
    return tree;
}

Node* LayoutLoader::builtAhead(const std::string& file) {
    const auto it = treesAhead().find(file);
    return it == treesAhead().end() ? nullptr : it->second.get();
}

void LayoutLoader::dropBuiltAhead(const std::string& except) {
    std::erase_if(treesAhead(), [&](const auto& kept) { return kept.first != except; });
}

Node* LayoutLoader::createNode(const std::string& file) {
    if (auto it = treesAhead().find(file); it != treesAhead().end()) {
        // Handed over as a fresh tree is: its one reference in the frame's pool.
        RefPtr<Node> tree = std::move(it->second);
        treesAhead().erase(it);
        tree->retain();
        tree->autorelease();
        return tree.get();
    }
    FileUtils& files = FileUtils::instance();
    // Looked up before reading so that a missing file and an unreadable one are told apart: if
    // readText still answers "not found" after this, the log says "cannot be read".
    if (files.fullPathForFilename(file).empty()) {
        log("layout %s: not found", file.c_str());
        return nullptr;
    }
    std::string why;
    const auto text = files.readText(file, &why);
    if (!text) {
        log("layout %s: %s", file.c_str(), why == "not found" ? "cannot be read" : why.c_str());
        return nullptr;
    }
    return createNodeFromString(*text, file);
}

Node* LayoutLoader::createNodeFromString(const std::string& text, const std::string& sourceName) {
    // Checked before parsing, so an oversized text costs no parse. It also covers texts handed in
    // directly, without a file.
    if (text.size() > datalimits::MAX_FILE_BYTES) {
        log("layout %s: is %zu bytes, more than the %zu this game reads", sourceName.c_str(),
            text.size(), datalimits::MAX_FILE_BYTES);
        return nullptr;
    }
    json doc;
    std::string detail;
    switch (datalimits::parseJson(text, doc, detail)) {
        case datalimits::ParseResult::Ok:
            break;
        case datalimits::ParseResult::Malformed:
            log("layout %s: malformed JSON: %s", sourceName.c_str(), detail.c_str());
            return nullptr;
        case datalimits::ParseResult::TooDeep:
            log("layout %s: %s", sourceName.c_str(), detail.c_str());
            return nullptr;
    }
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat) {
        log("layout %s: not a layout file (\"format\" should be \"%s\")", sourceName.c_str(),
            kFormat);
        return nullptr;
    }
    // The version has to be written as an integer: 1.0 and "1" are refused. It is compared as long
    // long because narrowing to int could turn 4294967297 into 1 and let it pass.
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<long long>() != kVersion) {
        log("layout %s: unsupported \"version\" %s (this game reads %d)", sourceName.c_str(),
            doc.contains("version") ? doc["version"].dump().c_str() : "(missing)", kVersion);
        return nullptr;
    }
    if (!doc.contains("root")) {
        log("layout %s: \"root\" is missing", sourceName.c_str());
        return nullptr;
    }
    Builder builder(sourceName);
    Node* root = builder.build(doc["root"], "root");
    if (root) doLayout(root);
    return root;
}

void doLayout(Node* root) {
    if (root) layoutChildren(root);
}

}  // namespace engine
