/*
 * Sends the player's waiting runs, then shows one leaderboard at a time and lets the player change
 * the display name. init builds the screen and starts the upload; uploaded keeps its outcome as
 * words and hands over to showBoard, which requests the selected board, and drawBoard turns the
 * answer into labels under rows_. board_ is the selected board throughout, and uploadDone_ holds
 * back board requests until the upload has answered. The name field and the name button both end
 * in BoardsPlayer::setName, after which showPlayer refreshes the field.
 */
#include "screens/BoardsScene.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "engine/core/CreateInit.h"
#include "engine/core/Texts.h"
#include "engine/platform/App.h"
#include "game/Boards.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/PlayerName.h"
#include "game/SoundNames.h"
#include "screens/ButtonWiring.h"

namespace {

constexpr const char* kLayoutFile = "BoardsScene.csb";
constexpr const char* kFont = "Comfortaa-Bold.ttf";
constexpr float kRowHeight = 46.0f;
// The rows' area in unscaled units. init uses this size to find the area's lower left corner and
// drawBoard lays the rows out in it, so both depend on the same numbers.
constexpr float kAreaWidth = 708.0f;
constexpr float kAreaHeight = 520.0f;
const engine::Color3B kWhite{255, 255, 255};
const engine::Color3B kGold{255, 230, 140};
const engine::Color4B kOutline{43, 33, 80, 255};

// How much wider the visible area is than the design width. Nodes are scaled by it in both
// directions, so their proportions stay.
float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width /
           engine::App::instance().getDesignSize().width;
}

// An outlined label in the screen's font, or nullptr when the engine cannot create one, so callers
// check before placing it.
engine::Label* label(const std::string& text, float size, const engine::Color3B& color) {
    engine::Label* l = engine::Label::create(text, kFont, size);
    if (!l) return nullptr;
    l->setColor(color);
    l->setOutline(kOutline, 2);
    return l;
}

// Boards 0 to 3 are classic and 4 to 7 endless, each group in order of speed: index 6 gives
// "Endless, speed 3".
std::string boardTitle(int index) {
    char text[96];
    // The translated text is itself the format string, so a translation has to keep its single %i.
    // A result longer than the buffer is cut off, not written past the end.
    std::snprintf(text, sizeof text,
                  engine::tr(index < 4 ? "Classic, speed %i" : "Endless, speed %i").c_str(),
                  index % 4 + 1);
    return text;
}

const char* const kFirst[] = {"Swift",  "Brave", "Quiet",  "Lucky",
                              "Bright", "Bold",  "Clever", "Sunny"};
const char* const kSecond[] = {"Comet", "Falcon", "Otter",  "Pebble",
                               "Maple", "Spark",  "Harbor", "Lantern"};

}  // namespace

engine::Scene* BoardsScene::createScene() {
    BoardsScene* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

BoardsScene* BoardsScene::create() { return engine::createInit<BoardsScene>(); }

// The second word moves along with the first and shifts by one more after each round of eight.
// Index 0 gives "Swift Comet", 1 gives "Brave Falcon" and 8 gives "Swift Falcon"; all 64 pairs
// come up before index 64 starts over.
std::string BoardsScene::proposedName(size_t index) {
    const size_t a = index % std::size(kFirst);
    const size_t b = (index / std::size(kFirst) + index) % std::size(kSecond);
    return std::string(kFirst[a]) + " " + kSecond[b];
}

bool BoardsScene::init() {
    if (!Layer::init()) return false;
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setIsAtPlayingScene(false);
    loadAndDrawLayer(kLayoutFile);
    if (rootLayout) {
        const engine::Size visible = gm->getVisibleSize();
        // The background is fitted to the visible height, with the same factor for its width. A
        // picture without height is left alone, which avoids a division by zero.
        if (engine::Node* bg = rootLayout->getChildByName("boards_bg")) {
            const float h = bg->getContentSize().height;
            if (h > 0.0f) bg->setScale(visible.height / h);
        }
        for (const char* name : {"text_title", "text_board", "text_status", "text_player"})
            if (engine::Node* n = rootLayout->getChildByName(name)) n->setScale(widthFactor());
        if (auto* status = dynamic_cast<engine::Label*>(rootLayout->getChildByName("text_status")))
            status->setMaxLineWidth(680.0f);
        rows_ = engine::Node::create();
        if (engine::Node* area = rootLayout->getChildByName("rows_area")) {
            const float s = widthFactor();
            const engine::Vec2 anchor = area->getAnchorPoint();
            // Moves from the area's anchor point to its lower left corner, so that drawBoard can
            // count x from the left and y from the bottom. With an anchor of (0.5, 0.5) and s of 1
            // this subtracts (354, 260).
            rows_->setPosition(area->getPosition() -
                               engine::Vec2(anchor.x * kAreaWidth * s, anchor.y * kAreaHeight * s));
            rows_->setScale(s);
        }
        rows_->setName("boards_rows");
        addNameField();
        rootLayout->addChild(rows_);
        // Not drawn: where the screen stands, for scripts and tests to wait on.
        if (engine::Label* state = engine::Label::create("sending", kFont, 10.0f)) {
            state->setName(STATE_NODE);
            state->setVisible(false);
            rootLayout->addChild(state);
        }
        wireButtons();
    }
    if (!SceneParent::init()) return false;
    // The clamp keeps the first board among the four classic ones even when the stored speed is
    // out of range: speed 3 gives board 2, a stored 0 gives board 0.
    const int speed = std::clamp(gm->progress().getSpeedLevel(), 1, 4);
    board_ = speed - 1;
    if (engine::Node* n = rootLayout ? rootLayout->getChildByName("text_board") : nullptr)
        if (auto* l = dynamic_cast<engine::Label*>(n)) l->setString(boardTitle(board_));
    showPlayer();
    client_ = std::make_unique<BoardsClient>();
    // Without a player no upload starts and uploadDone_ stays false, so the arrows still change
    // the title but showBoard never sends a request.
    if (!Boards::instance().player()) {
        setStatus(engine::tr("No player key could be kept: the boards cannot be used."));
        return true;
    }
    setStatus(engine::tr("Sending your runs..."));
    client_->upload([this](const BoardsClient::Upload& u) { uploaded(u); });
    return true;
}

void BoardsScene::wireButtons() {
    const struct {
        const char* name;
        std::function<void()> act;
    } buttons[] = {
        {"btn_bd_back", [] { GameManager::sharedGameManager()->goMainMenu(); }},
        {"btn_bd_prev",
         [this] {
             // Adding the count before subtracting keeps the remainder from going negative: with
             // eight boards, going back from 0 gives 7.
             showBoard((board_ + BoardsClient::BOARD_COUNT - 1) % BoardsClient::BOARD_COUNT);
         }},
        {"btn_bd_next", [this] { showBoard((board_ + 1) % BoardsClient::BOARD_COUNT); }},
        {"btn_bd_name", [this] { nextName(); }},
        // The touch on it has confirmed the field already; this keeps it so if not.
        {"btn_bd_name_ok",
         [this] {
             if (nameField_ && nameField_->isFocused()) nameField_->submit();
         }},
    };
    const float s = widthFactor();
    for (const auto& b : buttons) {
        // The handler outlives the local `buttons` array, so it captures its own copy of the
        // function and not a reference to the entry.
        std::function<void()> act = b.act;
        engine::Node* node = wireChildButton(
            rootLayout, b.name, 0, [act](engine::Node*, engine::Button::TouchEventType type) {
                if (type != engine::Button::TouchEventType::Ended) return;
                GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
                act();
            });
        // Multiplies the scale the layout gave the button, so that differing x and y scales are
        // kept.
        if (node) node->setScale(node->getScaleX() * s, node->getScaleY() * s);
    }
}

// Back, Left and Right do what the back button and the arrows do, without the click sound.
void BoardsScene::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back)
        GameManager::sharedGameManager()->goMainMenu();
    else if (key == engine::KeyCode::Left)
        showBoard((board_ + BoardsClient::BOARD_COUNT - 1) % BoardsClient::BOARD_COUNT);
    else if (key == engine::KeyCode::Right)
        showBoard((board_ + 1) % BoardsClient::BOARD_COUNT);
}

// Puts the outcome of the upload into uploadWords_, which drawBoard adds to the status of every
// board shown later. With 3 runs sent and 1 refused it reads "3 new runs sent. 1 runs were
// refused."
void BoardsScene::uploaded(const BoardsClient::Upload& u) {
    // Set before showBoard below, which returns early without it. It is set after a failed upload
    // too, so the arrows can still ask for a board.
    uploadDone_ = true;
    char text[200] = "";
    if (!u.problem.empty()) {
        std::snprintf(text, sizeof text,
                      engine::tr("%i of your runs wait and go next time.").c_str(), u.left);
        uploadWords_ = u.problem + (u.left > 0 ? std::string(" ") + text : std::string());
    } else if (u.sent > 0) {
        std::snprintf(text, sizeof text, engine::tr("%i new runs sent.").c_str(), u.sent);
        uploadWords_ = text;
    } else {
        uploadWords_.clear();
    }
    if (u.refused > 0) {
        std::snprintf(text, sizeof text, engine::tr("%i runs were refused.").c_str(), u.refused);
        uploadWords_ += (uploadWords_.empty() ? "" : " ") + std::string(text);
    }
    if (!u.reached) {
        // Nothing more can be asked now: the screen says so and stays usable.
        setStatus(uploadWords_);
        setState("offline");
        return;
    }
    // The arrows may have moved board_ during the upload, so this loads the board whose title is
    // showing now.
    showBoard(board_);
}

// The title changes and the old rows go at once, before any answer, so rows of one board never
// stand under the title of another.
void BoardsScene::showBoard(int index) {
    board_ = index;
    if (engine::Node* n = rootLayout ? rootLayout->getChildByName("text_board") : nullptr)
        if (auto* l = dynamic_cast<engine::Label*>(n)) l->setString(boardTitle(board_));
    if (rows_) rows_->removeAllChildren();
    if (!uploadDone_ || !client_) return;  // the board is asked for once the runs are sent
    setStatus(engine::tr("Loading the board..."));
    setState("loading");
    const int asked = index;
    // Answers can arrive after the player has moved on. If board 2 was asked for and board 3 is
    // selected by then, the answer for 2 is dropped.
    client_->fetchBoard(index, [this, asked](const BoardsClient::Board& b) {
        if (asked == board_) drawBoard(b);
    });
}

void BoardsScene::drawBoard(const BoardsClient::Board& b) {
    if (rows_) rows_->removeAllChildren();
    if (!b.ok) {
        setStatus(b.problem + (uploadWords_.empty() ? "" : " " + uploadWords_));
        setState(b.reached ? "refused" : "offline");
        return;
    }
    // The first places, then (when the player is further down) a gap and the ones around.
    std::vector<const BoardsClient::Entry*> shown;
    // Ranks start after 0, so with an empty top list a first neighbour at rank 1 needs no gap,
    // while one at rank 5 does.
    long long lastRank = 0;
    for (const auto& e : b.top) {
        // The list holds pointers into `b`, so it must not be kept beyond this call. A nullptr
        // entry stands for the gap.
        shown.push_back(&e);
        lastRank = e.rank;
    }
    bool gap = false;
    for (const auto& e : b.around) {
        // The two lists can overlap. With places 1 to 10 on top and 9 to 13 around, 9 and 10 are
        // skipped and 11 follows directly; with 1 to 3 and 7 to 9, one gap goes in before 7.
        if (e.rank <= lastRank) continue;
        if (!gap && e.rank > lastRank + 1) {
            shown.push_back(nullptr);
            gap = true;
        }
        shown.push_back(&e);
        lastRank = e.rank;
    }
    // The player's own row is found by key, not by display name.
    const std::string me = Boards::instance().player() ? Boards::instance().player()->key() : "";
    // The centre of the top row: 520 - 23 = 497. Each following row is 46 lower, so the second is
    // at 451.
    float y = kAreaHeight - kRowHeight * 0.5f;
    for (const BoardsClient::Entry* e : shown) {
        if (!rows_) break;
        if (!e) {
            if (engine::Label* dots = label("...", 28.0f, kWhite)) {
                dots->setPosition(kAreaWidth * 0.5f, y);
                rows_->addChild(dots);
            }
            // The dots take up a full row.
            y -= kRowHeight;
            continue;
        }
        const engine::Color3B& color = e->player == me ? kGold : kWhite;
        engine::Label* rank = label(std::to_string(e->rank) + ".", 28.0f, color);
        engine::Label* name = label(engine::Label::drawable(e->name, kFont), 28.0f, color);
        engine::Label* value = label(std::to_string(e->value), 28.0f, color);
        if (rank) {
            if (e->player == me) rank->setName("my_rank");
            // Ranks end at x = 110 and values at 688, so their digits line up on the right, while
            // names start at 135 and grow to the right.
            rank->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
            rank->setPosition(110.0f, y);
            rows_->addChild(rank);
        }
        if (name) {
            name->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            name->setPosition(135.0f, y);
            rows_->addChild(name);
        }
        if (value) {
            value->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
            value->setPosition(kAreaWidth - 20.0f, y);
            rows_->addChild(value);
        }
        y -= kRowHeight;
    }
    std::string words;
    if (shown.empty()) words = engine::tr("Nobody is on this board yet.");
    char text[160] = "";
    if (b.mine) {
        std::snprintf(text, sizeof text, engine::tr("You are number %i here.").c_str(),
                      static_cast<int>(b.mine->rank));
        words += (words.empty() ? "" : " ") + std::string(text);
    } else {
        // board_ is still the board `b` describes, because showBoard passes on only the answer for
        // the selected board. On an empty endless board the status starts "Nobody is on this board
        // yet. Play endless at this speed to be on this board."
        words += (words.empty() ? "" : " ") +
                 engine::tr(board_ < 4 ? "Win levels at this speed to be on this board."
                                       : "Play endless at this speed to be on this board.");
    }
    if (b.waiting > 0) {
        std::snprintf(text, sizeof text,
                      engine::tr("%i of your runs are waiting for verification.").c_str(),
                      static_cast<int>(b.waiting));
        // No check for empty words is needed here, as one of the two branches above has just added
        // a sentence.
        words += " " + std::string(text);
    }
    if (!uploadWords_.empty()) words += " " + uploadWords_;
    setStatus(words);
    setState("shown");
}

void BoardsScene::setState(const std::string& state) {
    if (engine::Node* n = rootLayout ? rootLayout->getChildByName(STATE_NODE) : nullptr)
        if (auto* l = dynamic_cast<engine::Label*>(n)) l->setString(state);
}

// status_ is set even when the label is missing, so statusText() reports the latest message either
// way.
void BoardsScene::setStatus(const std::string& text) {
    status_ = text;
    if (engine::Node* n = rootLayout ? rootLayout->getChildByName("text_status") : nullptr)
        if (auto* l = dynamic_cast<engine::Label*>(n)) l->setString(text);
}

// Called from init only once rootLayout exists. Without a "name_area" in the layout nameField_
// stays null, which is why the other methods test it.
void BoardsScene::addNameField() {
    engine::Node* area = rootLayout->getChildByName("name_area");
    if (!area) return;
    nameField_ = engine::TextField::create(kFont, 30.0f, area->getContentSize());
    nameField_->setName(NAME_FIELD);
    nameField_->setMaxChars(PLAYER_NAME_MAX_CHARS);
    nameField_->setPlaceholder(engine::tr("Type a name"));
    nameField_->setPosition(area->getPosition());
    nameField_->setScale(widthFactor());
    nameField_->setOnSubmit([this](const std::string& typed) { keepTypedName(typed); });
    nameField_->setOnCancel([this] { showPlayer(); });
    // The OK button shows while the name is typed.
    nameField_->setOnFocusChange([this](bool focused) {
        // The button is looked up at each focus change, not here, since init wires the buttons
        // only after adding this field.
        if (engine::Node* ok = rootLayout->getChildByName("btn_bd_name_ok"))
            ok->setVisible(focused);
        // Opened like a button, it sounds like one.
        if (focused) GameManager::sharedGameManager()->playEffectAudio(SOUND_BUTTON);
    });
    rootLayout->addChild(nameField_);
}

// Without a player the caption is emptied and the field hidden. A field being typed in keeps its
// text, so a refresh does not overwrite a half-typed name.
void BoardsScene::showPlayer() {
    BoardsPlayer* p = Boards::instance().player();
    if (engine::Node* n = rootLayout ? rootLayout->getChildByName("text_player") : nullptr)
        if (auto* l = dynamic_cast<engine::Label*>(n))
            l->setString(p ? engine::tr("Your name on the boards:") : std::string());
    if (nameField_) {
        nameField_->setVisible(p != nullptr);
        if (p && !nameField_->isFocused()) nameField_->setText(p->name());
    }
}

void BoardsScene::keepTypedName(const std::string& typed) {
    BoardsPlayer* p = Boards::instance().player();
    if (!p) return;
    // Spaces the player left at the ends or doubled are not worth a refusal.
    std::string name;
    for (char c : typed) {
        // Drops a space at the start or after another space, which leaves at most one at the end
        // for the loop below: "  Bold   Otter " becomes "Bold Otter".
        if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
        name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string why;
    // Confirming the name already in use changes nothing and leaves the status as it was.
    if (name != p->name()) {
        if (p->setName(name, why))
            // The service takes the name from the runs it is sent.
            setStatus(engine::tr("Your new name shows on the boards with your next run sent."));
        else
            setStatus(engine::tr("This name cannot be kept:") + " " + engine::tr(why) + ".");
    }
    showPlayer();
}

void BoardsScene::nextName() {
    BoardsPlayer* p = Boards::instance().player();
    if (!p) return;
    // showPlayer leaves a focused field alone, so the focus has to go first for the new name to
    // appear in it.
    if (nameField_) nameField_->blur();
    std::string why;
    // The next proposal not equal to the name in use.
    std::string name = proposedName(nameIndex_++);
    // One step further is enough, because neighbouring proposals always differ in their first
    // word. If "Swift Comet" is in use and comes up, "Brave Falcon" is taken.
    if (name == p->name()) name = proposedName(nameIndex_++);
    // nameIndex_ has moved on already, so after a refusal the next press tries a different
    // proposal.
    if (!p->setName(name, why)) {
        setStatus(why);
        return;
    }
    setStatus(engine::tr("Your new name shows on the boards with your next run sent."));
    showPlayer();
}
