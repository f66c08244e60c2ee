// BoardsClient: the requests of the boards screen, through the engine's HTTP client, every
// answer on the main thread (nothing waits). Its callbacks never run once it is destroyed.
//
// upload() sends, one after another, the run files of the save folder the service has not
// acknowledged yet (a list of what was sent, by the file's digest and the service's
// address, is kept in `boards-sent.json`). 202 and 200 are sent, 409 the service has it
// already, any other refusal (a 4xx) is said and not sent again while the file stays the
// same; no answer, 429 or a 5xx stops the round: the rest wait for the next opening.
// Runs played before the boards were configured have no random start of the player's and
// are not sent (the service would refuse them).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
struct HttpResponse;
}

class BoardsClient {
public:
    BoardsClient();
    ~BoardsClient();
    BoardsClient(const BoardsClient&) = delete;
    BoardsClient& operator=(const BoardsClient&) = delete;

    static constexpr const char* SENT_FILE = "boards-sent.json";
    // The boards' names in the screen's order: classic then endless, speeds 1..4.
    static std::string boardName(int index);  // 0..7
    static constexpr int BOARD_COUNT = 8;

    struct Upload {
        int sent = 0;         // acknowledged now
        int known = 0;        // the service had them
        int refused = 0;      // refused now (reasons in the log)
        int unbound = 0;      // played before the boards: not sendable
        int left = 0;         // not sent this time: they wait
        bool reached = true;  // false: no answer at all (offline)
        std::string problem;  // why the round stopped ("" when it did not)
    };
    void upload(std::function<void(const Upload&)> done);

    struct Entry {
        long long rank = 0;
        std::string player;
        std::string name;  // as the service sent it: shown through safeText()
        long long value = 0;
    };
    struct Board {
        bool ok = false;
        bool reached = true;
        std::string problem;
        std::string board;
        bool known = false;              // the service knows this player (a run of theirs arrived)
        long long waiting = 0;           // the player's runs not yet verified
        std::optional<Entry> mine;       // the player's place on this board
        std::vector<Entry> top, around;  // the first ones; the ones around the player
    };
    void fetchBoard(int index, std::function<void(const Board&)> done);

    // A text from the service made fit for the screen: invalid UTF-8 and control
    // characters dropped, cut to `maxChars` characters.
    static std::string safeText(const std::string& text, size_t maxChars);
    // Words for a failed request (no answer, busy, refused).
    static std::string problemOf(const engine::HttpResponse* r, bool& reached);

private:
    struct State;
    static void sendNext(const std::shared_ptr<State>& st);
    std::shared_ptr<State> state_;
};
