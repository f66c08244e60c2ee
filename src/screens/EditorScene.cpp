// EditorScene: creation, the grid and the palette, and drawing what the model holds.
#include "screens/EditorScene.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Action.h"
#include "engine/core/CreateInit.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/render/Sprite.h"
#include "game/CodeLevel.h"
#include "game/EditorModel.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/LevelGrid.h"
#include "game/ShareCode.h"
#include "game/SoundNames.h"
#include "screens/ButtonWiring.h"

using namespace levelgrid;

namespace {

constexpr const char* kLayoutFile = "EditorScene.csb";
// The side of a grid cell in design points: 16 columns by 12 rows make a field of 704 by 528.
constexpr float kCell = 44.0f;
// A cell count as design points' factor.
constexpr float fl(int v) { return static_cast<float>(v); }
constexpr const char* kFont = "Comfortaa-Bold.ttf";
// The palette: its area in design points, the size of a swatch, the gap between two.
constexpr float kPaletteWidth = 720.0f;
// Seven steps take 644 of the palette's 720 points, which leaves 38 free at each side.
constexpr float kSwatchStep = 92.0f;
constexpr int kZGrid = 3, kZPanel = 20;

const engine::Color4B kCellColour{255, 255, 255, 28};
const engine::Color4B kSelectionColour{120, 200, 255, 90};
const engine::Color4B kMarkShade{20, 0, 10, 140};
const engine::Color4B kMarkColour{255, 50, 50, 255};

// The buttons of the layout and what each does.
struct ButtonAction {
    const char* name;
    EditorScene::Action action;
};
// CLEAR_SELECTION has no row, so no layout button wired from this table starts it. A name must
// match the layout's child exactly, or wireChildButton finds nothing and that action stays without
// a button.
constexpr ButtonAction kButtons[] = {
    {"btn_ed_paint", EditorScene::PAINT},   {"btn_ed_erase", EditorScene::ERASE},
    {"btn_ed_select", EditorScene::SELECT}, {"btn_ed_mirror", EditorScene::MIRROR},
    {"btn_ed_copy", EditorScene::COPY},     {"btn_ed_paste", EditorScene::PASTE},
    {"btn_ed_undo", EditorScene::UNDO},     {"btn_ed_redo", EditorScene::REDO},
    {"btn_ed_check", EditorScene::CHECK},   {"btn_ed_test", EditorScene::TEST},
    {"btn_ed_share", EditorScene::SHARE},   {"btn_ed_open", EditorScene::OPEN},
    {"btn_ed_save", EditorScene::SAVE},     {"btn_ed_levels", EditorScene::LEVELS},
    {"btn_ed_help", EditorScene::HELP},     {"btn_ed_back", EditorScene::BACK},
};

std::string frameOf(int kind) { return "ipad/brick/" + brickName(kind) + ".png"; }

// The ratio of visible to design width: with a design width of 768, a visible width of 1152 gives
// 1.5. Heights are scaled by the same number, so cells stay square.
float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width /
           engine::App::instance().getDesignSize().width;
}

// A node placed with its bottom-left corner where a layout area's is, scaled by the width
// factor, so its children are laid out in design points.
engine::Node* nodeOverArea(engine::Node* root, const char* areaName, float width, float height) {
    // The returned node has no parent yet; the caller adds it to the layout. When the area is
    // missing it sits at the origin.
    engine::Node* node = engine::Node::create();
    const float s = widthFactor();
    engine::Vec2 at(0.0f, 0.0f);
    if (engine::Node* area = root ? root->getChildByName(areaName) : nullptr) {
        const engine::Vec2 anchor = area->getAnchorPoint();
        // Steps back from the anchor to the corner using the size passed in, not the area's own.
        // For an area at (384, 600) with a centred anchor, 704 by 528 at scale 1 gives (384 - 352,
        // 600 - 264) = (32, 336).
        at = area->getPosition() - engine::Vec2(anchor.x * width * s, anchor.y * height * s);
    }
    node->setPosition(at);
    node->setScale(s);
    node->setContentSize(engine::Size(width, height));
    return node;
}

}  // namespace

engine::Scene* EditorScene::createScene() {
    EditorScene* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

EditorScene* EditorScene::create() { return engine::createInit<EditorScene>(); }

// Test play is ended and the mode reset before anything is drawn, so the session no longer
// describes a level in play while the editor is open.
bool EditorScene::init() {
    if (!Layer::init()) return false;
    GameManager* gm = GameManager::sharedGameManager();
    // Back from a test play: the game is no longer playing the editor's level.
    CodeLevel::instance().endTestPlay();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setIsAtPlayingScene(false);
    loadAndDrawLayer(kLayoutFile);
    moreMethod();
    if (!SceneParent::init()) return false;
    // Switched on last, so an init that fails earlier leaves the editing keys off; onExit is the
    // counterpart that switches them off.
    engine::App::instance().setEditingKeys(true);
    return true;
}

void EditorScene::onExit() {
    engine::App::instance().setEditingKeys(false);
    SceneParent::onExit();
}

// The order matters. The message label is found first because buildPalette moves it, the grid is
// built before the palette because the palette is placed relative to it, and refresh comes after
// both because it fills the nodes buildGrid creates. Without a layout nothing is built.
void EditorScene::moreMethod() {
    if (!rootLayout) return;
    const engine::Size visible = GameManager::sharedGameManager()->getVisibleSize();
    if (engine::Node* bg = rootLayout->getChildByName("editor_bg")) {
        const float h = bg->getContentSize().height;
        // Scales the background evenly until its height fills the screen: 1024 points on a visible
        // height of 1536 give 1.5. A zero height is skipped to avoid the division.
        if (h > 0.0f) bg->setScale(visible.height / h);
    }
    if (engine::Node* title = rootLayout->getChildByName("text_title"))
        title->setScale(widthFactor());
    messageLabel = dynamic_cast<engine::Label*>(rootLayout->getChildByName("text_message"));
    if (messageLabel) {
        messageLabel->setScale(widthFactor());
        messageLabel->setMaxLineWidth(740.0f);
    }
    // The palette starts on the kind the model holds.
    const Kind k = kindOf(EditorModel::instance().kind());
    paletteShape = k.shape;
    paletteColour = k.colour;
    // A grey kind is always built with 0 hits, so 1 is remembered instead; picking a colour
    // afterwards then gives a brick with a valid number of hits.
    paletteHits = k.grey() ? 1 : k.hits;
    buildGrid();
    buildPalette();
    wireButtons();
    addTouchListener();
    refresh();
    // The message appears only while the grid still encodes to the cleared code. Any edit that
    // changes the code hides it on the next opening.
    const std::string code = CodeLevel::instance().code();
    if (!code.empty() && CodeLevel::instance().isCleared(code) &&
        sharecode::encode(EditorModel::instance().grid()) == code)
        showMessage(CLEARED_TEXT);
}

// Three layers share the grid's coordinates: empty cells at 0, bricks at 1, marks and selection at
// 2. The cells are made once; refresh empties and refills only the other two.
void EditorScene::buildGrid() {
    gridNode = nodeOverArea(rootLayout, "grid_area", COLUMNS * kCell, ROWS * kCell);
    gridNode->setName("editor_grid");
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            engine::LayerColor* cell =
                engine::LayerColor::create(kCellColour, kCell - 2, kCell - 2);
            // Row 0 is at the top while y grows upwards, so the row is turned over: with 12 rows,
            // row 0 lands at 11 * 44 + 1 = 485 and row 11 at 1. The 1-point offset centres the
            // 42-point square in its cell.
            cell->setPosition(fl(c) * kCell + 1, fl(ROWS - 1 - r) * kCell + 1);
            gridNode->addChild(cell, 0);
        }
    }
    bricksNode = engine::Node::create();
    gridNode->addChild(bricksNode, 1);
    marksNode = engine::Node::create();
    marksNode->setName("editor_marks");
    gridNode->addChild(marksNode, 2);
    rootLayout->addChild(gridNode, kZGrid);
}

void EditorScene::buildPalette() {
    paletteNode = nodeOverArea(rootLayout, "palette_area", kPaletteWidth, 150.0f);
    // On a tall screen the palette and the message come up under the grid.
    if (gridNode) {
        const float s = widthFactor();
        const float under = gridNode->getPositionY() - 56.0f * s;
        if (messageLabel) messageLabel->setPositionY(gridNode->getPositionY() - 24.0f * s);
        // The palette is only ever raised, never lowered. At scale 1 with the grid at y 336, the
        // limit is 280: a palette at 100 has its top at 250 and moves up to 130, while one at 200
        // stays.
        if (paletteNode->getPositionY() + 150.0f * s < under)
            paletteNode->setPositionY(under - 150.0f * s);
    }
    paletteNode->setName("editor_palette");
    rootLayout->addChild(paletteNode, kZGrid);
    refreshPalette();
}

// Throws the swatches away and builds them from paletteShape, paletteColour and paletteHits, since
// each picture depends on the other choices. The pick callbacks change one of these values and
// then call act(PAINT).
void EditorScene::refreshPalette() {
    if (!paletteNode) return;
    paletteNode->removeAllChildren();
    const bool grey = paletteColour < 0;
    // Captures by reference, which holds only because it is called before this method returns. The
    // touch listener inside outlives the call and therefore keeps its own copy of pick.
    auto swatch = [&](const std::string& name, int kind, float x, float y, bool chosen,
                      std::function<void()> pick) {
        engine::Button* b = engine::Button::create(frameOf(kind));
        if (!b) return;
        b->setName(name);
        b->setPosition(x, y);
        const engine::Size size = b->getContentSize();
        const float longest = std::max(size.width, size.height);
        // Fits the longer side into 84 points, less than the 92-point step, so neighbours do not
        // touch. A picture 168 long is scaled by 0.5; one 44 long would need 1.9 and is held at
        // 1.4.
        if (longest > 0.0f) b->setScale(std::min(1.4f, 84.0f / longest));
        b->setFocused(chosen);
        // The palette is made again by the pick: on the next frame, not under this button.
        b->addTouchEventListener([this, pick](engine::Node*, engine::Button::TouchEventType type) {
            if (type != engine::Button::TouchEventType::Ended) return;
            GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
            runAction(engine::CallFunc::create(pick));
        });
        paletteNode->addChild(b);
    };
    const float top = 112.0f, bottom = 38.0f;
    // The centre of the first column: (720 - 644) / 2 + 46 = 84. Column 6 is then at 84 + 6 * 92 =
    // 636.
    const float left = (kPaletteWidth - 7 * kSwatchStep) / 2.0f + kSwatchStep / 2.0f;
    // Shapes, in the chosen colour and hits; then the hits of a coloured brick.
    for (int s = 0; s < SHAPE_COUNT; ++s) {
        const int kind = kindId({s, paletteColour, grey ? 0 : paletteHits});
        swatch("swatch_shape_" + std::string(shapeWord(s)), kind, left + fl(s) * kSwatchStep, top,
               s == paletteShape, [this, s] {
                   paletteShape = s;
                   act(PAINT);
               });
    }
    // Grey has no hits to choose, so the loop does not run for it; paletteHits keeps its value for
    // the next coloured pick. The swatches start at column 4, right of the shapes.
    for (int h = 1; h <= MAX_HITS && !grey; ++h) {
        const int kind = kindId({SQUARE, paletteColour, h});
        swatch("swatch_hits_" + std::to_string(h), kind, left + fl(3 + h) * kSwatchStep, top,
               h == paletteHits, [this, h] {
                   paletteHits = h;
                   act(PAINT);
               });
    }
    // The six colours and grey.
    for (int c = -1; c < COLOUR_COUNT; ++c) {
        // Grey is colour -1 and must go with 0 hits. It is made first but placed in column 6,
        // after the six colours in columns 0 to 5.
        const int kind = kindId({SQUARE, c, c < 0 ? 0 : paletteHits});
        swatch("swatch_colour_" + std::string(colourWord(c)), kind,
               left + fl(c < 0 ? 6 : c) * kSwatchStep, bottom, c == paletteColour, [this, c] {
                   paletteColour = c;
                   act(PAINT);
               });
    }
    // Hands the combined choice to the model on each rebuild, so strokes paint the kind that the
    // palette shows as chosen.
    EditorModel::instance().setKind(kindId({paletteShape, paletteColour, grey ? 0 : paletteHits}));
}

// To be run once: a second run would multiply the button scales by the width factor again. The tag
// is 0 for each button because the listener carries its action by value and needs no tag.
void EditorScene::wireButtons() {
    const float s = widthFactor();
    for (const ButtonAction& b : kButtons) {
        const Action action = b.action;
        engine::Node* node =
            wireChildButton(rootLayout, b.name, 0,
                            [this, action](engine::Node*, engine::Button::TouchEventType type) {
                                if (type != engine::Button::TouchEventType::Ended) return;
                                GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
                                act(action);
                            });
        // The layout's scale is the button's size on a 768-wide screen.
        if (node) node->setScale(node->getScaleX() * s, node->getScaleY() * s);
    }
}

// Redraws from the model after each change rather than patching what is on screen, so no node from
// an earlier refresh may be kept. It uses bricksNode, marksNode and rootLayout unchecked and must
// not run before buildGrid.
void EditorScene::refresh() {
    const EditorModel& model = EditorModel::instance();
    bricksNode->removeAllChildren();
    std::vector<Brick> bricks;
    placeBricks(model.grid(), bricks);
    for (const Brick& b : bricks) {
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frameOf(b.kind));
        if (!sprite) continue;
        sprite->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        // The centre of the brick. One at column 2, row 3, two cells wide and one high, gives x =
        // (2 + 1) * 44 = 132 and y = (12 - 3 - 0.5) * 44 = 374.
        sprite->setPosition((fl(b.col) + fl(b.width) * 0.5f) * kCell,
                            (fl(ROWS - b.row) - fl(b.height) * 0.5f) * kCell);
        sprite->setName(brickName(b.kind));
        bricksNode->addChild(sprite);
    }
    marksNode->removeAllChildren();
    const EditorModel::Rect& sel = model.selection();
    if (!sel.empty()) {
        engine::LayerColor* box = engine::LayerColor::create(kSelectionColour, fl(sel.cols) * kCell,
                                                             fl(sel.rows) * kCell);
        // The bottom-left corner: a selection from row 2 over 3 rows starts at y = (12 - 2 - 3) *
        // 44 = 308.
        box->setPosition(fl(sel.col) * kCell, fl(ROWS - sel.row - sel.rows) * kCell);
        box->setName("selection");
        marksNode->addChild(box);
    }
    // A marked brick: darkened, in a bright frame, so it shows on any colour.
    for (const auto& [c, r] : marked) {
        // The check names a brick by its top-left cell: the mark covers the whole brick.
        const float w = fl(kindWidth(model.grid().at(c, r))) * kCell;
        const float h = fl(kindHeight(model.grid().at(c, r))) * kCell;
        engine::LayerColor* mark = engine::LayerColor::create(kMarkShade, w, h);
        mark->setPosition(fl(c) * kCell, fl(ROWS - r) * kCell - h);
        mark->setName("problem");
        const float t = 4.0f;
        // Each bar is x, y, width and height inside the mark: bottom, top, left and right edge, 4
        // points thick. They lie within the brick's outline, so a mark does not spill onto its
        // neighbours.
        const float bars[4][4] = {{0, 0, w, t}, {0, h - t, w, t}, {0, 0, t, h}, {w - t, 0, t, h}};
        for (const auto& bar : bars) {
            engine::LayerColor* edge = engine::LayerColor::create(kMarkColour, bar[2], bar[3]);
            edge->setPosition(bar[0], bar[1]);
            mark->addChild(edge);
        }
        marksNode->addChild(mark);
    }
    // The tool in use is lit.
    const EditorModel::Tool tool = model.tool();
    const std::pair<const char*, EditorModel::Tool> tools[] = {
        {"btn_ed_paint", EditorModel::Tool::Paint},
        {"btn_ed_erase", EditorModel::Tool::Erase},
        {"btn_ed_select", EditorModel::Tool::Select},
        {"btn_ed_paste", EditorModel::Tool::Paste},
    };
    for (const auto& [name, t] : tools)
        if (auto* b = dynamic_cast<engine::Button*>(rootLayout->getChildByName(name)))
            b->setFocused(t == tool);
    // Changes only the look. setEnabled is not called, so act must cope with an action that has
    // nothing to do.
    auto enable = [this](const char* name, bool on) {
        if (auto* b = dynamic_cast<engine::Button*>(rootLayout->getChildByName(name))) {
            b->setBright(on);
            b->setOpacity(on ? 255 : 120);
        }
    };
    enable("btn_ed_undo", model.canUndo());
    enable("btn_ed_redo", model.canRedo());
    enable("btn_ed_paste", model.hasCopy());
    enable("btn_ed_copy", !sel.empty());
}

void EditorScene::showMessage(const std::string& text) {
    messageText = text;
    if (messageLabel) messageLabel->setString(text);
}

// Node space removes the grid's position and scale, so the plain 44-point cell applies on any
// screen. Local (100, 500) gives column 2 and row 12 - 1 - 11 = 0. Both outputs are written even
// for a point off the grid; only a missing grid leaves them untouched.
bool EditorScene::cellAt(const engine::Vec2& world, int& col, int& row) const {
    if (!gridNode) return false;
    const engine::Vec2 local = gridNode->convertToNodeSpace(world);
    // Rounding down, not towards zero: a point 10 to the left of the grid is column -1, where a
    // bare cast would give 0.
    col = static_cast<int>(std::floor(local.x / kCell));
    row = ROWS - 1 - static_cast<int>(std::floor(local.y / kCell));
    return local.x >= 0.0f && local.y >= 0.0f && col < COLUMNS && row >= 0 && row < ROWS;
}

void EditorScene::addTouchListener() {
    engine::TouchListener listener;
    listener.swallowTouches = true;
    listener.onTouchBegan = [this](engine::Touch* t) {
        int c = 0, r = 0;
        // An open panel or a point off the grid refuses the touch, so no stroke begins and nothing
        // is drawn beneath the panel.
        if (panel || !cellAt(t->getLocation(), c, r)) return false;
        // The marks belong to the grid as it was checked; a new stroke may change those bricks, so
        // the marks go first.
        marked.clear();
        EditorModel::instance().strokeBegin(c, r);
        refresh();
        return true;
    };
    listener.onTouchMoved = [this](engine::Touch* t) {
        int c = 0, r = 0;
        cellAt(t->getLocation(), c, r);
        // Off the grid a drag keeps to its edge.
        const engine::Vec2 local = gridNode->convertToNodeSpace(t->getLocation());
        // No clamping here: a drag just past the left or right edge passes column -1 or 16, so
        // strokeMove has to accept cells outside the grid.
        c = static_cast<int>(std::floor(local.x / kCell));
        r = ROWS - 1 - static_cast<int>(std::floor(local.y / kCell));
        EditorModel::instance().strokeMove(c, r);
        refresh();
    };
    listener.onTouchEnded = [this](engine::Touch*) {
        EditorModel::instance().strokeEnd();
        refresh();
    };
    // A cancelled touch closes the stroke in the same way, so no stroke is left open when the next
    // one begins.
    listener.onTouchCancelled = listener.onTouchEnded;
    // The class name is needed: this method has the same name without parameters and hides the one
    // inherited from Node.
    engine::Node::addTouchListener(listener);
}
