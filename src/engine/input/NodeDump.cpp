// The node dump of scripts (docs/scripts.md) and the path that finds a node by names.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/Node.h"
#include "engine/input/Script.h"
#include "engine/input/TextField.h"
#include "engine/physics/Physics.h"
#include "engine/render/Widgets.h"

namespace engine {

using Json = nlohmann::ordered_json;

// -- finding nodes -----------------------------------------------------------------------

namespace {

// Every descendant of `node` in draw order (children with z < 0 before their parent).
void collectDrawOrder(Node* node, std::vector<Node*>& out, bool includeSelf) {
    // The split works only if getChildren() lists children by rising z: the first loop stops at
    // the first child with z >= 0 and the second carries on from the same index. Children with z
    // -1, 0 and 2 give the subtree of -1, the node, then the subtrees of 0 and 2.
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i], out, true);
    // Only the outermost call may pass false, so a search never matches the node it starts from.
    if (includeSelf) out.push_back(node);
    for (; i < children.size(); ++i) collectDrawOrder(children[i], out, true);
}

// Empty parts are dropped, so "/a//b/" gives a and b, and "" gives no parts at all, which makes
// findNodeByPath return its root.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/')) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

// Each name narrows the search to the subtree of the last match, without going back: for "a/b" the
// topmost a is taken, and the search fails if b lies only under another a.
Node* findNodeByPath(Node* root, const std::string& path) {
    Node* current = root;
    for (const std::string& name : splitPath(path)) {
        // Stops for a null root as well as for a name the previous round did not find;
        // collectDrawOrder would dereference either.
        if (!current) return nullptr;
        std::vector<Node*> order;
        collectDrawOrder(current, order, false);
        Node* found = nullptr;
        for (Node* n : order) {
            if (n->getName() == name) found = n;  // later in draw order lies on top
        }
        current = found;
    }
    return current;
}

// -- the dump ----------------------------------------------------------------------------

namespace {

// Both numbers are stored as floats, so formatInto gives them two decimals even when they are
// whole: 3 is written 3.00.
Json pair(float a, float b) { return Json::array({a, b}); }

// The keys come out in the order they are assigned here, since ordered_json keeps insertion order.
// A script reaches them through the "body" entry, as in "body.velocity".
Json bodySummary(const PhysicsBody& body) {
    Json j;
    j["shape"] = body.shapeName();
    const Size s = body.getShapeSize();
    j["size"] = pair(s.width, s.height);
    j["dynamic"] = body.isDynamic();
    const Vec2 v = body.getVelocity();
    j["velocity"] = pair(v.x, v.y);
    j["category"] = body.getCategoryBitmask();
    j["collision"] = body.getCollisionBitmask();
    j["contactTest"] = body.getContactTestBitmask();
    return j;
}

// Recursive: appends to `out`, with `depth` counting the enclosing arrays and objects. A negative
// `indent` selects the one-line form.
void formatInto(const Json& v, int indent, int depth, std::string& out) {
    const bool pretty = indent >= 0;
    // `pad` indents the members and `padEnd` the closing bracket: indent 2 at depth 1 gives 4 and
    // 2 spaces. The test of `pretty` keeps a negative indent from being cast to a huge size.
    const std::string pad =
        pretty ? std::string(static_cast<size_t>(indent * (depth + 1)), ' ') : "";
    const std::string padEnd = pretty ? std::string(static_cast<size_t>(indent * depth), ' ') : "";
    switch (v.type()) {
        // Only floating-point values get decimals; integers such as the tag take the default
        // branch and stay whole.
        case Json::value_t::number_float: {
            char buf[64];
            double d = v.get<double>();
            // JSON has no infinity or NaN, so both are written as 0.00.
            if (!std::isfinite(d)) d = 0.0;
            if (std::fabs(d) < 0.005) d = 0.0;  // no "-0.00"
            std::snprintf(buf, sizeof buf, "%.2f", d);
            out += buf;
            break;
        }
        case Json::value_t::array: {
            // Short arrays of numbers (points, sizes) stay on one line.
            bool flat = true;
            // One nested array or object is enough to break the whole array over lines. An empty
            // array counts as flat and prints as [].
            for (const Json& e : v) flat = flat && e.is_primitive();
            out += '[';
            bool first = true;
            for (const Json& e : v) {
                // The space follows the comma only where the next element stays on the same line;
                // otherwise a line break comes next.
                if (!first) out += flat || !pretty ? ", " : ",";
                if (!flat && pretty) out += "\n" + pad;
                formatInto(e, indent, depth + 1, out);
                first = false;
            }
            if (!flat && pretty && !v.empty()) out += "\n" + padEnd;
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += pretty ? "," : ", ";
                if (pretty) out += "\n" + pad;
                // Going through a Json string gives the key its quotes and escapes.
                out += Json(it.key()).dump();
                out += ": ";
                formatInto(it.value(), indent, depth + 1, out);
                first = false;
            }
            if (pretty && !v.empty()) out += "\n" + padEnd;
            out += '}';
            break;
        }
        default:
            out += v.dump();
            break;
    }
}

}  // namespace

// `node` must not be null. Keys that only some nodes have (enabled, text, focused, body) are left
// out for the others, so an expect on them reports "no such property".
Json dumpNode(Node* node, bool withChildren) {
    Json j;
    j["type"] = node->typeName();
    j["name"] = node->getName();
    j["tag"] = node->getTag();
    j["z"] = node->getLocalZOrder();
    j["position"] = pair(node->getPositionX(), node->getPositionY());
    const Vec2 w = node->getWorldPosition();
    j["worldPosition"] = pair(w.x, w.y);
    j["size"] = pair(node->getContentSize().width, node->getContentSize().height);
    j["scale"] = pair(node->getScaleX(), node->getScaleY());
    j["rotation"] = node->getRotation();
    j["visible"] = node->isVisible();
    j["opacity"] = node->getOpacity();
    if (auto* button = dynamic_cast<Button*>(node)) {
        j["enabled"] = button->isEnabled();
        j["bright"] = button->isBright();
    }
    if (auto* label = dynamic_cast<Label*>(node)) j["text"] = label->getString();
    if (auto* field = dynamic_cast<TextField*>(node)) {
        j["text"] = field->getText();
        j["focused"] = field->isFocused();
    }
    if (PhysicsBody* body = node->getPhysicsBody()) j["body"] = bodySummary(*body);
    if (withChildren) {
        Json children = Json::array();
        for (Node* child : node->getChildren()) children.push_back(dumpNode(child, true));
        j["children"] = std::move(children);
    }
    return j;
}

std::string formatDump(const Json& value, int indent) {
    std::string out;
    formatInto(value, indent, 0, out);
    return out;
}

}  // namespace engine
