// BoardsScene: our leaderboards, when the game has a boards service (Boards::enabled).
// Opening it first sends the runs the service does not have yet, then shows one of the
// eight boards (classic and endless at the four speeds; the arrows go through them,
// starting at the classic board of the current speed): its first places, the player's own
// place and the players around it, how many of the player's runs still wait for
// verification, and plain words when the service cannot be reached or refuses. Every
// request runs in the background; the back button and the back key leave at any time.
// The player's display name is a field to type in (Enter, OK or a touch elsewhere keeps
// it once the name rules take it; Escape gives back the name in use), or one of the
// proposed names ("Another name").
#pragma once

#include <memory>
#include <string>

#include "engine/input/TextField.h"
#include "game/BoardsClient.h"
#include "screens/SceneParent.h"

class BoardsScene : public SceneParent {
public:
    static engine::Scene* createScene();
    static BoardsScene* create();

    bool init() override;
    void onKeyReleased(engine::KeyCode key) override;

    int boardIndex() const { return board_; }
    void showBoard(int index);
    // The player picks another of the proposed names.
    void nextName();
    // The player confirmed `typed` in the name field: kept when the name rules take it
    // (spaces at its ends and doubled ones dropped first), otherwise the screen says why
    // and the field shows the name in use again.
    void keepTypedName(const std::string& typed);
    const std::string& statusText() const { return status_; }

    // The name field (engine::TextField).
    static constexpr const char* NAME_FIELD = "name_field";

    // An undrawn label saying where the screen stands: "sending", "loading", "shown",
    // "offline" or "refused". The player's own rank on the board is the label "my_rank".
    static constexpr const char* STATE_NODE = "boards_state";

    // Proposed display names, in the order "Another name" gives them.
    static std::string proposedName(size_t index);

private:
    void wireButtons();
    void uploaded(const BoardsClient::Upload& u);
    void drawBoard(const BoardsClient::Board& b);
    void setStatus(const std::string& text);
    void setState(const std::string& state);
    void showPlayer();
    void addNameField();

    std::unique_ptr<BoardsClient> client_;
    int board_ = 0;
    bool uploadDone_ = false;
    std::string uploadWords_;
    std::string status_;
    size_t nameIndex_ = 0;
    engine::Node* rows_ = nullptr;
    engine::TextField* nameField_ = nullptr;
};
