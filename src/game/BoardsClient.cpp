/*
 * Uploads saved runs to the leaderboards service one by one and fetches what the screen shows for
 * a board. An upload builds a queue from the save folder, less the runs already listed on disk,
 * and each answer updates the list in memory and starts the next request; the list is written when
 * the round ends. Fetching a board chains up to three requests that fill one shared result.
 * Requests hold only a weak pointer to the client's state, so an answer arriving after the client
 * is gone does nothing.
 */
#include "game/BoardsClient.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Texts.h"
#include "engine/core/Utf8.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "game/Boards.h"
#include "game/GameConfig.h"
#include "game/RunFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t ANSWER_CAP = 64u << 10;  // a board's answer is a few kilobytes
constexpr long RUN_TIMEOUT_MS = 30000;    // a run is up to 8 MB
constexpr int TOP_COUNT = 5;
constexpr int AROUND_COUNT = 2;
constexpr size_t MAX_NAME_CHARS = 24;

struct Pending {
    std::string file;  // name inside runs/
    std::string text;
    std::string digest;
};

// Falls back to an empty list when the file is missing, too large, malformed or made for another
// address. Acknowledgements from one service say nothing about another, so changing the address
// makes every bound run eligible again.
json readSent(const fs::path& path, const std::string& url) {
    std::string text, why, detail;
    json doc;
    if (!engine::datalimits::readBoundedFile(path.string(), engine::datalimits::MAX_FILE_BYTES,
                                             text, why) ||
        engine::datalimits::parseJson(text, doc, detail) != engine::datalimits::ParseResult::Ok ||
        !doc.is_object() || doc.value("url", std::string()) != url || !doc.contains("runs") ||
        !doc["runs"].is_object())
        return json{{"url", url}, {"runs", json::object()}};
    return doc;
}

void writeSent(const fs::path& path, const json& doc) {
    std::error_code ec;
    // Written beside the real file and renamed over it at the end, so a write that fails halfway
    // leaves the previous list intact.
    const fs::path temp = path.string() + ".new";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump() << "\n";
        out.flush();
        if (!out) {
            engine::log("boards: cannot write %s", temp.c_str());
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) engine::log("boards: cannot keep %s: %s", path.c_str(), ec.message().c_str());
}

// Rank and value must be integers or the entry is dropped; player and name are optional and stay
// empty when absent or of another type.
std::optional<BoardsClient::Entry> entryOf(const json& j) {
    if (!j.is_object() || !j.contains("rank") || !j["rank"].is_number_integer() ||
        !j.contains("value") || !j["value"].is_number_integer())
        return std::nullopt;
    BoardsClient::Entry e;
    e.rank = j["rank"].get<long long>();
    e.value = j["value"].get<long long>();
    if (j.contains("player") && j["player"].is_string()) e.player = j["player"];
    if (j.contains("name") && j["name"].is_string())
        e.name = BoardsClient::safeText(j["name"].get<std::string>(), MAX_NAME_CHARS);
    return e;
}

std::vector<BoardsClient::Entry> entriesOf(const json& doc) {
    std::vector<BoardsClient::Entry> out;
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array()) return out;
    for (const json& j : doc["entries"])
        if (auto e = entryOf(j)) out.push_back(*e);
    return out;
}

// Gives a null JSON value for no answer or a body that does not parse, so callers check for an
// object before reading fields.
json parsed(const engine::HttpResponse* r) {
    json doc;
    std::string detail;
    if (!r ||
        engine::datalimits::parseJson(r->body, doc, detail) != engine::datalimits::ParseResult::Ok)
        return json();
    return doc;
}

}  // namespace

// Owned by the client through a shared pointer. Callbacks take a strong reference only while they
// run, so destroying the client is what silences answers still on their way.
struct BoardsClient::State {
    std::string url;
    // upload
    std::vector<Pending> queue;
    // Index of the run being sent. It moves on only once that run's answer is handled, because the
    // callback finds its run through it.
    size_t next = 0;
    Upload upload;
    // The list as read from disk plus this round's answers: file name to digest and status, under
    // "runs".
    json sent;
    fs::path sentPath;
    std::function<void(const Upload&)> uploadDone;
};

BoardsClient::BoardsClient() : state_(std::make_shared<State>()) {
    state_->url = GameConfig::get().boardsUrl;
}

BoardsClient::~BoardsClient() = default;

// The index counts four speeds per mode: 2 gives "classic-3", and 5 gives 5 % 4 + 1 = 2, so
// "endless-2".
std::string BoardsClient::boardName(int index) {
    const int speed = index % 4 + 1;
    return std::string(index < 4 ? "classic-" : "endless-") + std::to_string(speed);
}

std::string BoardsClient::safeText(const std::string& text, size_t maxChars) {
    // Invalid bytes, controls and the marks that turn or hide text never reach the screen.
    return engine::utf8::clean(text, maxChars);
}

std::string BoardsClient::problemOf(const engine::HttpResponse* r, bool& reached) {
    // Status 0 counts as no answer, the same as a null response.
    reached = r && r->status != 0;
    const engine::Texts& t = engine::Texts::instance();
    if (!reached) return t.tr("The boards cannot be reached: you seem to be offline.");
    // Must be tested before the general refusal text below, since 429 is also a 4xx.
    if (r->status == 429) return t.tr("The boards are busy: try again in a minute.");
    if (r->status >= 500) return t.tr("The boards are not available right now.");
    std::string why;
    const json doc = parsed(r);
    if (doc.is_object() && doc.contains("error") && doc["error"].is_string())
        why = safeText(doc["error"].get<std::string>(), 120);
    if (why.empty()) why = "HTTP " + std::to_string(r->status);
    return t.tr("The boards refused:") + " " + why;
}

void BoardsClient::upload(std::function<void(const Upload&)> done) {
    State& s = *state_;
    s.queue.clear();
    s.next = 0;
    s.upload = Upload{};
    s.uploadDone = std::move(done);
    const std::string& dir = Boards::instance().saveDir();
    BoardsPlayer* player = Boards::instance().player();
    const fs::path sentPath = fs::path(dir) / SENT_FILE;
    s.sent = readSent(sentPath, s.url);
    // With the error code passed, a missing runs folder yields no files instead of an exception;
    // the round then ends at once, and `done` runs before upload() returns.
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(dir) / "runs", ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting by path gives a fixed sending order.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string text, why;
        if (!engine::datalimits::readBoundedFile(f.string(), RunFile::MAX_BYTES, text, why))
            continue;
        const std::optional<RunFile> run = RunFile::parse(text, why);
        if (!run) continue;
        if (run->nonce.empty() || !player) {
            ++s.upload.unbound;
            continue;
        }
        const std::string name = f.filename().string();
        // Taken before the text is moved into the queue. The digest covers the whole file, so an
        // edited file no longer matches its record and is sent again.
        const std::string digest = runbinding::digestHex(text);
        const json& known = s.sent["runs"];
        // Any recorded status counts, refused included, as long as the digest is the same.
        if (known.contains(name) && known[name].value("digest", std::string()) == digest) continue;
        s.queue.push_back({name, std::move(text), digest});
    }
    s.sentPath = sentPath;
    sendNext(state_);
}

// One request after another; each answer sends the next.
void BoardsClient::sendNext(const std::shared_ptr<State>& st) {
    BoardsPlayer* p = Boards::instance().player();
    // The end of every round, whether the queue ran out, was empty from the start or was cut short
    // by a failure.
    if (st->next >= st->queue.size() || !p) {
        writeSent(st->sentPath, st->sent);
        // Moved out first, so the state no longer holds the callback when it runs and it is called
        // once per round.
        auto finish = std::move(st->uploadDone);
        if (finish) finish(st->upload);
        return;
    }
    const Pending& run = st->queue[st->next];
    engine::HttpRequest req;
    req.method = engine::HttpRequest::Method::Post;
    req.url = st->url + "/v1/runs";
    req.contentType = "application/json";
    req.body = p->envelope(run.text);
    req.maxAnswerBytes = ANSWER_CAP;
    req.timeoutMs = RUN_TIMEOUT_MS;
    // A strong pointer here would keep the state alive past the client and let the callback run
    // after its destruction.
    std::weak_ptr<State> weak = st;
    engine::App::instance().http().send(req, [weak](const engine::HttpResponse* r) {
        auto s = weak.lock();
        if (!s) return;
        const Pending& sentRun = s->queue[s->next];
        const long status = r ? r->status : 0;
        if (status == 200 || status == 202 || status == 409) {
            (status == 409 ? s->upload.known : s->upload.sent) += 1;
            s->sent["runs"][sentRun.file] = {{"digest", sentRun.digest},
                                             {"status", status == 409 ? "known" : "sent"}};
        } else if (status >= 400 && status < 500 && status != 429) {
            ++s->upload.refused;
            bool reached = true;
            const std::string why = problemOf(r, reached);
            engine::log("boards: %s was refused: %s", sentRun.file.c_str(), why.c_str());
            s->sent["runs"][sentRun.file] = {{"digest", sentRun.digest}, {"status", "refused"}};
        } else {
            // No answer, busy or away: this run and the rest wait for the next opening.
            s->upload.problem = problemOf(r, s->upload.reached);
            // Counts the run that just failed: with 5 queued and `next` at 2, 3 are left. None of
            // them is recorded, so the next round queues them again.
            s->upload.left = static_cast<int>(s->queue.size() - s->next);
            // Jumping to the end makes the call below take the finishing branch, which saves the
            // list and reports.
            s->next = s->queue.size();
            sendNext(s);
            return;
        }
        ++s->next;
        sendNext(s);
    });
}

// Asks for the player, then the top entries, then the entries around the player. Each step starts
// in the previous one's callback, and the first failure ends the chain with `ok` still false.
void BoardsClient::fetchBoard(int index, std::function<void(const Board&)> done) {
    BoardsPlayer* player = Boards::instance().player();
    // Shared by all the callbacks, since this function returns before the answers arrive.
    auto board = std::make_shared<Board>();
    board->board = boardName(index);
    if (!player) {
        board->problem = engine::Texts::instance().tr("No player key could be kept.");
        done(*board);
        return;
    }
    const std::string key = player->key();
    const std::string base = state_->url + "/v1/";
    std::weak_ptr<State> weak = state_;
    auto get = [](const std::string& url, engine::HttpClient::Callback cb) {
        engine::HttpRequest req;
        req.url = url;
        req.maxAnswerBytes = ANSWER_CAP;
        engine::App::instance().http().send(req, std::move(cb));
    };
    auto fail = [board, done](const engine::HttpResponse* r) {
        board->problem = problemOf(r, board->reached);
        done(*board);
    };
    get(base + "players/" + key, [=](const engine::HttpResponse* r) {
        if (!weak.lock()) return;
        // An unknown player is a normal case, not a failure: the top of the board is still
        // fetched.
        if (r && r->status == 404) {
            board->known = false;
        } else if (!r || !r->succeeded) {
            fail(r);
            return;
        } else {
            const json doc = parsed(r);
            board->known = true;
            if (doc.is_object()) {
                if (doc.contains("waiting") && doc["waiting"].is_number_integer())
                    board->waiting = doc["waiting"].get<long long>();
                if (doc.contains("boards") && doc["boards"].is_object() &&
                    doc["boards"].contains(board->board)) {
                    json mine = doc["boards"][board->board];
                    if (mine.is_object()) {
                        // The player's place is completed with the key and the name from the
                        // enclosing document, so entryOf() can read it like any other entry and
                        // clean the name.
                        mine["player"] = key;
                        mine["name"] = doc.value("name", std::string());
                        board->mine = entryOf(mine);
                    }
                }
            }
        }
        get(base + "boards/" + board->board + "/top?n=" + std::to_string(TOP_COUNT),
            [=](const engine::HttpResponse* r2) {
                if (!weak.lock()) return;
                if (!r2 || !r2->succeeded) {
                    fail(r2);
                    return;
                }
                // A body that cannot be read gives an empty list here, not a failed board.
                board->top = entriesOf(parsed(r2));
                // Without a place on this board there is nothing to centre on, so the result is
                // complete after two requests.
                if (!board->mine) {
                    board->ok = true;
                    done(*board);
                    return;
                }
                get(base + "boards/" + board->board + "/around/" + key +
                        "?n=" + std::to_string(AROUND_COUNT),
                    [=](const engine::HttpResponse* r3) {
                        if (!weak.lock()) return;
                        if (!r3 || !r3->succeeded) {
                            fail(r3);
                            return;
                        }
                        board->around = entriesOf(parsed(r3));
                        board->ok = true;
                        done(*board);
                    });
            });
    });
}
