/*
 * Turns a run into JSON text and back, and keeps that text in a file. toJson() and parse() mirror
 * each other, so a change to a field's form has to be made in both. parse() fills a local RunFile
 * and returns it once all its checks have passed; otherwise the caller gets nullopt and the first
 * fault in `why`. Its order matters: the mode is read before the level and result it restricts,
 * and the step count before the events and checks it bounds. The build name is read but not
 * compared with buildId() here.
 */
#include "game/RunFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"
#include "game/GameConstants.h"

namespace {

// Raised whenever a change to the play code, the physics or the random draws can make an
// old run play differently: a run names the simulation it was played on.
constexpr int SIMULATION = 1;

// Largest distance from zero an event's value may have, compared as a double before the value is
// narrowed to float.
constexpr double MAX_VALUE = engine::datalimits::MAX_COORDINATE;

// The letters are the enumerators' own char values, so the cast is valid once the switch has let
// one through. A kind added to RunFile::Kind needs its letter here too, or parse() refuses the
// runs toJson() writes with it. `out` is untouched on false.
bool kindOf(const std::string& s, RunFile::Kind& out) {
    if (s.size() != 1) return false;
    switch (s[0]) {
        case 'b':
        case 'm':
        case 'e':
        case 'c':
        case 'h':
        case 'p':
        case 'r':
            out = static_cast<RunFile::Kind>(s[0]);
            return true;
        default:
            return false;
    }
}

// toJson() and parse() both ask this, so it decides whether an event has two elements or three on
// either side.
bool hasValue(RunFile::Kind k) { return k == RunFile::Kind::Moved || k == RunFile::Kind::Pointer; }

// A whole number of a JSON field within [lo, hi].
bool intField(const nlohmann::json& j, const char* name, long long lo, long long hi, long long& out,
              std::string& why) {
    auto it = j.find(name);
    // The JSON library holds a number written as 3.0 as a float, so it is refused here although it
    // is whole.
    if (it == j.end() || !it->is_number_integer()) {
        why = std::string("\"") + name + "\" is missing or not a whole number";
        return false;
    }
    const long long v = it->get<long long>();
    if (v < lo || v > hi) {
        why = std::string("\"") + name + "\" is out of range";
        return false;
    }
    out = v;
    return true;
}

// A 64-bit unsigned number written as decimal text (JSON numbers lose bits past 2^53).
bool u64Field(const nlohmann::json& j, const char* name, uint64_t& out, std::string& why) {
    auto it = j.find(name);
    // Set ahead of the checks so that each early return below reports it, and cleared once the
    // number has passed.
    why = std::string("\"") + name + "\" is missing or not a decimal text";
    if (it == j.end() || !it->is_string()) return false;
    const std::string s = it->get<std::string>();
    // strtoull would also take leading blanks and a sign, so anything but digits is turned away
    // first. Twenty digits is the length of the largest value, 18446744073709551615.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // "0" passes but "007" does not, so each value has a single spelling.
    if (s.size() > 1 && s[0] == '0') return false;
    // strtoull reports overflow through errno and does not reset it on success, so it is zeroed
    // first. 99999999999999999999 has 20 digits, passes the length test and is caught by the errno
    // test.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    why.clear();
    return true;
}

// The optional "checks": [[step, "16 hex digits"], ...], steps rising within the run.
bool parseChecks(const nlohmann::json& j, RunFile& run, std::string& why) {
    auto checks = j.find("checks");
    if (checks == j.end()) return true;
    why = "\"checks\" is not a list of [step, digest] in step order";
    // Needs run.steps to be set already: a run of 1500 steps may hold at most 1500 / 600 + 1 = 3
    // checks.
    if (!checks->is_array() || checks->size() > run.steps / RunFile::CHECK_EVERY + 1) return false;
    uint64_t last = 0;
    for (const auto& c : *checks) {
        if (!c.is_array() || c.size() != 2 || !c[0].is_number_unsigned() || !c[1].is_string())
            return false;
        const uint64_t step = c[0].get<uint64_t>();
        const std::string hex = c[1].get<std::string>();
        // As `last` starts at 0, a check at step 0 is refused, and so is a repeated step. A step
        // need not be a multiple of CHECK_EVERY, because RunCapture::check() records the step at
        // which the digest was really taken.
        if (step <= last || step > run.steps || hex.size() != 16 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return false;
        // Sixteen hex digits are exactly 64 bits, so this conversion cannot overflow and needs no
        // errno test.
        run.checks.push_back({step, std::strtoull(hex.c_str(), nullptr, 16)});
        last = step;
    }
    why.clear();
    return true;
}

}  // namespace

std::string RunFile::buildId() {
    // parse() refuses a build name longer than 64 characters, so the version text has to leave
    // room for the parts around it.
    return std::string("tessellon-") + TESSELLON_VERSION + "-sim" + std::to_string(SIMULATION);
}

std::string RunFile::fileNameFor(bool endlessMode, int levelNumber, int speedLevel) {
    // The longest name, with two ints of 11 characters each, takes 42 characters and the
    // terminator.
    char name[64];
    if (endlessMode)
        std::snprintf(name, sizeof name, "runs/endless-s%d.json", speedLevel);
    else
        std::snprintf(name, sizeof name, "runs/classic-%d-s%d.json", levelNumber, speedLevel);
    return name;
}

std::string RunFile::toJson() const {
    // ordered_json keeps keys in the order they are set, so the lines below also fix the order of
    // fields in the file.
    nlohmann::ordered_json j;
    j["format"] = FORMAT;
    j["build"] = build;
    j["mode"] = endless ? "endless" : "classic";
    j["level"] = level;
    j["speed"] = speed;
    j["aim"] = aim;
    j["items"] = items;
    j["frame"] = {frameWidth, frameHeight};
    j["random"] = {{"seed", std::to_string(random.seed)}, {"draws", std::to_string(random.draws)}};
    // Left out when empty because parse() accepts a missing nonce but refuses one that is not
    // NONCE_CHARS long.
    if (!nonce.empty()) j["nonce"] = nonce;
    j["steps"] = steps;
    j["result"] = endless ? "over" : (won ? "win" : "over");
    j["score"] = score;
    // Each event as [steps since the previous one, kind] or [.., kind, value].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Events at steps 10, 10 and 25 are written with gaps 10, 0 and 15. Steps must not fall from
    // one event to the next, or the unsigned difference would wrap.
    uint64_t at = 0;
    for (const Event& e : events) {
        nlohmann::ordered_json one = {e.step - at, std::string(1, static_cast<char>(e.kind))};
        if (hasValue(e.kind)) one.push_back(e.value);
        list.push_back(std::move(one));
        at = e.step;
    }
    j["events"] = std::move(list);
    if (!checks.empty()) {
        nlohmann::ordered_json marks = nlohmann::ordered_json::array();
        // Sixteen digits and the terminator. Short digests are padded, 0xab becoming
        // 00000000000000ab, since parseChecks() demands the full width.
        char hex[17];
        for (const Check& c : checks) {
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(c.hash));
            marks.push_back({c.step, std::string(hex)});
        }
        j["checks"] = std::move(marks);
    }
    return j.dump();
}

std::optional<RunFile> RunFile::parse(const std::string& text, std::string& why) {
    if (text.size() > MAX_BYTES) {
        why = "the run is larger than " + std::to_string(MAX_BYTES) + " bytes";
        return std::nullopt;
    }
    nlohmann::json j;
    std::string detail;
    if (engine::datalimits::parseJson(text, j, detail) != engine::datalimits::ParseResult::Ok) {
        why = "not JSON: " + detail;
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    RunFile run;
    long long v = 0;
    // With both ends equal to FORMAT, no other format number passes.
    if (!intField(j, "format", FORMAT, FORMAT, v, why)) return std::nullopt;
    auto build = j.find("build");
    if (build == j.end() || !build->is_string() || build->get<std::string>().size() > 64) {
        why = "\"build\" is missing or not a short text";
        return std::nullopt;
    }
    run.build = build->get<std::string>();
    auto mode = j.find("mode");
    if (mode == j.end() || !mode->is_string() || (*mode != "classic" && *mode != "endless")) {
        why = "\"mode\" is neither \"classic\" nor \"endless\"";
        return std::nullopt;
    }
    run.endless = *mode == "endless";
    // An endless run is accepted with level 1 alone, a classic one with any level up to
    // LEVEL_COUNT.
    if (!intField(j, "level", 1, run.endless ? 1 : LEVEL_COUNT, v, why)) return std::nullopt;
    run.level = static_cast<int>(v);
    if (!intField(j, "speed", SPEED_SLOW, SPEED_SUPER, v, why)) return std::nullopt;
    run.speed = static_cast<int>(v);
    auto aim = j.find("aim");
    if (aim == j.end() || !aim->is_boolean()) {
        why = "\"aim\" is missing or not true or false";
        return std::nullopt;
    }
    run.aim = aim->get<bool>();
    auto items = j.find("items");
    if (items == j.end() || !items->is_array() || items->size() > MAX_ITEMS) {
        why = "\"items\" is missing or not a short list";
        return std::nullopt;
    }
    for (const auto& item : *items) {
        if (!item.is_number_integer() || item.get<long long>() < -1 ||
            item.get<long long>() > 100) {
            why = "an item of \"items\" is not an item kind";
            return std::nullopt;
        }
        run.items.push_back(item.get<int>());
    }
    auto frame = j.find("frame");
    if (frame == j.end() || !frame->is_array() || frame->size() != 2 || !(*frame)[0].is_number() ||
        !(*frame)[1].is_number()) {
        why = "\"frame\" is not [width, height]";
        return std::nullopt;
    }
    run.frameWidth = (*frame)[0].get<float>();
    run.frameHeight = (*frame)[1].get<float>();
    // 394 passes, while 394.5 differs from its floor and is refused.
    if (!engine::datalimits::finiteWithin(run.frameWidth, 1, 16384) ||
        !engine::datalimits::finiteWithin(run.frameHeight, 1, 16384) ||
        run.frameWidth != std::floor(run.frameWidth) ||
        run.frameHeight != std::floor(run.frameHeight)) {
        why = "\"frame\" is not a frame size in whole pixels";
        return std::nullopt;
    }
    auto random = j.find("random");
    if (random == j.end() || !random->is_object()) {
        why = "\"random\" is missing";
        return std::nullopt;
    }
    if (!u64Field(*random, "seed", run.random.seed, why) ||
        !u64Field(*random, "draws", run.random.draws, why))
        return std::nullopt;
    if (run.random.draws > (1ull << 32)) {
        why = "\"draws\" is out of range";
        return std::nullopt;
    }
    if (auto nonce = j.find("nonce"); nonce != j.end()) {
        const bool good =
            nonce->is_string() && nonce->get<std::string>().size() == NONCE_CHARS &&
            nonce->get<std::string>().find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!good) {
            why = "\"nonce\" is not " + std::to_string(NONCE_CHARS) + " lowercase hex digits";
            return std::nullopt;
        }
        run.nonce = nonce->get<std::string>();
    }
    if (!intField(j, "steps", 1, static_cast<long long>(MAX_STEPS), v, why)) return std::nullopt;
    run.steps = static_cast<uint64_t>(v);
    auto result = j.find("result");
    // An endless run cannot claim a win, which matches toJson() writing "over" for it whatever
    // `won` holds.
    if (result == j.end() || !result->is_string() || (*result != "win" && *result != "over") ||
        (run.endless && *result == "win")) {
        why = "\"result\" is neither \"win\" nor \"over\"";
        return std::nullopt;
    }
    run.won = *result == "win";
    if (!intField(j, "score", 0, INT32_MAX, v, why)) return std::nullopt;
    run.score = static_cast<int>(v);
    auto events = j.find("events");
    if (events == j.end() || !events->is_array() || events->size() > MAX_EVENTS) {
        why = "\"events\" is missing or longer than " + std::to_string(MAX_EVENTS);
        return std::nullopt;
    }
    uint64_t at = 0;
    run.events.reserve(events->size());
    for (const auto& e : *events) {
        Event ev;
        // The order of these tests matters: the size guards the indexing, and kindOf() sets
        // ev.kind before hasValue() reads it. [5, "b"] and [5, "m", 2.5] pass; [5, "b", 2.5] does
        // not.
        if (!e.is_array() || e.size() < 2 || e.size() > 3 || !e[0].is_number_unsigned() ||
            !e[1].is_string() || !kindOf(e[1].get<std::string>(), ev.kind) ||
            e.size() != (hasValue(ev.kind) ? 3u : 2u)) {
            why = "an event is not [steps, kind] or [steps, kind, value]";
            return std::nullopt;
        }
        const uint64_t gap = e[0].get<uint64_t>();
        // `at` stays within run.steps, so this subtraction cannot wrap, whereas at + gap could
        // with a huge gap. With 100 steps and `at` at 90, a gap of 10 passes and 11 is refused.
        if (gap > run.steps - at) {
            why = "an event comes after the run's end";
            return std::nullopt;
        }
        at += gap;
        ev.step = at;
        if (e.size() == 3) {
            if (!e[2].is_number() ||
                !engine::datalimits::finiteWithin(e[2].get<double>(), -MAX_VALUE, MAX_VALUE)) {
                why = "an event's value is not a finite distance";
                return std::nullopt;
            }
            ev.value = e[2].get<float>();
        }
        run.events.push_back(ev);
    }
    if (!parseChecks(j, run, why)) return std::nullopt;
    return run;
}

bool RunFile::save(const std::string& saveDir) const {
    namespace fs = std::filesystem;
    // fileName() already contains the "runs/" part, so the parent created below is that folder
    // inside saveDir.
    const fs::path path = fs::path(saveDir) / fileName();
    std::error_code ec;
    // An error here is not reported by itself: without the folder the stream below fails to open,
    // and save() returns false there.
    fs::create_directories(path.parent_path(), ec);
    // The temporary file sits beside the final one, so the rename stays within one folder.
    const fs::path temp = path.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << toJson();
        // Pushes the buffered text out now, so that a failed write shows in the stream's state
        // before it is tested. The stream then closes at the end of this block, ahead of the
        // rename.
        out.flush();
        if (!out) {
            engine::log("runs: cannot write %s", temp.string().c_str());
            fs::remove(temp, ec);
            return false;
        }
    }
    // Until this succeeds, an earlier best run under the same name stays as it was. rename() sets
    // `ec` afresh, so an error left by create_directories() is not taken for its result.
    fs::rename(temp, path, ec);
    if (ec) {
        engine::log("runs: cannot keep %s: %s", path.string().c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<RunFile> RunFile::load(const std::string& path, std::string& why) {
    std::string text;
    // Trouble with reading the file and faults in its contents both reach the caller as nullopt
    // with `why`.
    if (!engine::datalimits::readBoundedFile(path, MAX_BYTES, text, why)) return std::nullopt;
    return parse(text, why);
}
