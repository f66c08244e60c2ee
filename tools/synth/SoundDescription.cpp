/*
 * Turns the text of a sound description into timbres and timed notes. The text is read line by
 * line: an effect's voices become notes at once, while a music's patterns and tracks are only
 * collected, and laid out on a step grid after the last line, when tempo, steps and every pattern
 * are known. Notes and patterns point at timbres stored in the description itself, so that storage
 * must not move while parsing. A line that breaks a rule throws a DescriptionError with a line
 * number, and no partial result is returned.
 */
#include "SoundDescription.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace synth {
namespace {

// Both the limit and the capacity reserved up front; the two must stay equal, or a push_back could
// reallocate and leave the timbre pointers dangling.
constexpr size_t kMaxTimbres = 256;

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The whole word must be consumed, so "12x" fails. strtof also accepts "inf" and "nan", and
// overflows to infinity, hence the finite check; an empty word leaves end on the terminator and
// needs its own test.
float number(int line, const std::string& word) {
    char* end = nullptr;
    float v = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v))
        throw DescriptionError(line, "'" + word + "' is not a number");
    return v;
}

// Zero passes; callers that cannot take it, such as duty and tempo, test for it themselves.
float positive(int line, const std::string& word) {
    float v = number(line, word);
    if (v < 0) throw DescriptionError(line, "'" + word + "' must not be negative");
    return v;
}

// "A4", "C#3", "Bb2" -> Hz (A4 = 440).
bool noteFrequency(const std::string& name, float& hz) {
    // Indexed by letter minus 'A'. A and B come out highest because the octave digit changes at C,
    // not at A.
    static const int offsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return false;
    int semis = offsets[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semis;
        ++i;
    } else if (name[i] == 'b') {
        --semis;
        ++i;
    }
    // Exactly one octave digit must remain. For "A#" i is already 2, so the length test fails
    // before name[i] is looked at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return false;
    // "A4" gives (4 + 1) * 12 + 9 = 69, hence 440 Hz; "C#3" gives 48 + 1 = 49, twenty semitones
    // lower, about 138.6 Hz.
    int midi = (name[i] - '0' + 1) * 12 + semis;
    hz = 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
    return true;
}

// Tries the word as a note first, then as plain Hz above 0 and up to 20000.
float frequency(int line, const std::string& word) {
    float hz;
    if (noteFrequency(word, hz)) return hz;
    hz = number(line, word);
    if (hz <= 0 || hz > 20000)
        throw DescriptionError(line, "frequency '" + word + "' out of range");
    return hz;
}

// "880" or "880>440" (a sweep), notes allowed.
void range(int line, const std::string& word, float& from, float& to, bool isFrequency) {
    size_t arrow = word.find('>');
    // Without an arrow, find returns npos, substr takes the whole word and both ends become equal,
    // which means no sweep. "880>" leaves b empty, which is then rejected as no number.
    std::string a = word.substr(0, arrow),
                b = arrow == std::string::npos ? a : word.substr(arrow + 1);
    from = isFrequency ? frequency(line, a) : positive(line, a);
    to = isFrequency ? frequency(line, b) : positive(line, b);
}

Wave waveNamed(int line, const std::string& word) {
    if (word == "sine") return Wave::Sine;
    if (word == "square") return Wave::Square;
    if (word == "saw") return Wave::Saw;
    if (word == "triangle") return Wave::Triangle;
    if (word == "noise") return Wave::Noise;
    throw DescriptionError(line,
                           "unknown wave '" + word + "' (sine, square, saw, triangle, noise)");
}

// Reads the timbre keys from words[from..]; keys it does not know are left in `rest`
// (key, value pairs) for the caller.
Timbre readTimbre(int line, const std::vector<std::string>& words, size_t from,
                  std::vector<std::pair<std::string, std::string>>& rest) {
    // Keys that are not given keep the defaults of Timbre.
    Timbre t;
    if (from >= words.size()) throw DescriptionError(line, "a wave is missing");
    t.wave = waveNamed(line, words[from]);
    // Steps over a key and one value; keys with more values advance i themselves by the surplus.
    for (size_t i = from + 1; i < words.size(); i += 2) {
        const std::string& key = words[i];
        // Fetches the k-th word after the key, and throws rather than read past the end of the
        // line.
        auto arg = [&](size_t k) -> const std::string& {
            if (i + k >= words.size()) throw DescriptionError(line, "'" + key + "' needs a value");
            return words[i + k];
        };
        if (key == "a")
            t.attack = positive(line, arg(1));
        else if (key == "d")
            t.decay = positive(line, arg(1));
        else if (key == "s") {
            t.sustain = positive(line, arg(1));
            if (t.sustain > 1) throw DescriptionError(line, "sustain is a level from 0 to 1");
        } else if (key == "r")
            t.release = positive(line, arg(1));
        else if (key == "gain")
            t.gain = positive(line, arg(1));
        else if (key == "duty") {
            t.duty = positive(line, arg(1));
            if (t.duty <= 0 || t.duty >= 1)
                throw DescriptionError(line, "duty lies between 0 and 1");
        } else if (key == "detune")
            t.detuneCents = number(line, arg(1));
        else if (key == "lp")
            range(line, arg(1), t.lowpassFrom, t.lowpassTo, true);
        else if (key == "hp")
            t.highpass = frequency(line, arg(1));
        else if (key == "q")
            t.resonance = positive(line, arg(1));
        else if (key == "seed")
            t.seed = static_cast<unsigned>(positive(line, arg(1)));
        else if (key == "drop") {  // drop RATIO TIME
            // Both values are read relative to the key, so i may only move after the second.
            t.dropRatio = positive(line, arg(1));
            t.dropTime = positive(line, arg(2));
            ++i;
        } else if (key == "vibrato") {  // vibrato RATE CENTS
            t.vibratoRate = positive(line, arg(1));
            t.vibratoCents = positive(line, arg(2));
            ++i;
        } else if (key == "echo") {  // echo DELAY FEEDBACK REPEATS
            t.echoDelay = positive(line, arg(1));
            t.echoFeedback = positive(line, arg(2));
            t.echoRepeats = static_cast<int>(positive(line, arg(3)));
            if (t.echoFeedback >= 1) throw DescriptionError(line, "echo feedback must be below 1");
            // Four words in all: two skipped here and two by the loop, so "echo 0.2 0.4 3 lp 900"
            // goes on at "lp".
            i += 2;
        } else {
            // An unknown key is taken to have exactly one value. A voice finds its at, dur and
            // freq here; an instrument rejects whatever is left.
            rest.emplace_back(key, arg(1));
        }
    }
    return t;
}

// An instrument's steps as written, one token per step. They are checked as notes only when a
// track plays the pattern, so line keeps the place of its first definition for those errors.
struct Pattern {
    const Timbre* timbre = nullptr;
    std::vector<std::string> steps;
    int line = 0;
};

// Expands "x*4" into four tokens.
void appendTokens(int line, const std::vector<std::string>& words, size_t from,
                  std::vector<std::string>& out) {
    // Serves patterns and tracks alike: "C4*2" becomes two steps, and "verse*2" in a track plays
    // that pattern twice.
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        size_t star = w.find('*');
        if (star == std::string::npos) {
            out.push_back(w);
            continue;
        }
        float n = number(line, w.substr(star + 1));
        // The count must be whole and from 1 to 1024, which also bounds how far one word can grow
        // the list.
        if (n < 1 || n > 1024 || n != std::floor(n))
            throw DescriptionError(line, "bad repeat in '" + w + "'");
        for (int k = 0; k < static_cast<int>(n); ++k) out.push_back(w.substr(0, star));
    }
}

}  // namespace

Description parseDescription(const std::string& text) {
    Description d;
    // Must come before the first addTimbre: the pointers it hands out stay valid only because the
    // vector never grows past this capacity.
    d.timbres.reserve(kMaxTimbres);
    std::map<std::string, const Timbre*> instruments;
    std::map<std::string, Pattern> patterns;
    struct Track {
        std::vector<std::string> names;
        int line;
    };
    std::vector<Track> tracks;
    // Zero means not given; the layout step refuses it before dividing by it.
    float tempo = 0;
    int stepsPerBeat = 4;
    bool sawKind = false;

    auto addTimbre = [&](int line, const Timbre& t) -> const Timbre* {
        if (d.timbres.size() >= kMaxTimbres)
            throw DescriptionError(line, "too many voices or instruments");
        d.timbres.push_back(t);
        return &d.timbres.back();
    };

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A comment starts at a '#' that begins a word, so "F#4" stays a note.
        std::string line = raw;
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' &&
                (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line.resize(i);
                break;
            }
        std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        auto one = [&]() -> const std::string& {
            if (w.size() != 2) throw DescriptionError(lineNo, "'" + key + "' takes one value");
            return w[1];
        };
        // The kind must be known first, since the voice and instrument branches below check it.
        if (!sawKind && key != "sound")
            throw DescriptionError(lineNo,
                                   "a description starts with 'sound effect' or 'sound music'");
        if (key == "sound") {
            if (sawKind) throw DescriptionError(lineNo, "'sound' given twice");
            const std::string& k = one();
            if (k == "effect")
                d.kind = Description::Kind::Effect;
            else if (k == "music")
                d.kind = Description::Kind::Music;
            else
                throw DescriptionError(lineNo, "sound is 'effect' or 'music'");
            sawKind = true;
        } else if (key == "length") {
            d.length = positive(lineNo, one());
        } else if (key == "peak") {
            // Read with number, not positive, because levels in dB below full scale are negative.
            d.peakDb = number(lineNo, one());
            if (d.peakDb > -0.5f)
                throw DescriptionError(lineNo, "peak must stay below full scale (at most -0.5)");
        } else if (key == "loudness") {
            d.loudnessDb = number(lineNo, one());
            if (d.loudnessDb > -3.0f)
                throw DescriptionError(lineNo, "loudness above -3 dBFS would clip");
        } else if (key == "bitrate") {
            d.bitrate = static_cast<int>(positive(lineNo, one()));
            if (d.bitrate < 32 || d.bitrate > 320)
                throw DescriptionError(lineNo, "bitrate lies between 32 and 320");
        } else if (key == "tempo") {
            tempo = positive(lineNo, one());
            if (tempo < 20 || tempo > 400)
                throw DescriptionError(lineNo, "tempo lies between 20 and 400");
        } else if (key == "steps") {
            stepsPerBeat = static_cast<int>(positive(lineNo, one()));
            if (stepsPerBeat < 1 || stepsPerBeat > 16)
                throw DescriptionError(lineNo, "steps lies between 1 and 16");
        } else if (key == "voice") {
            if (d.kind != Description::Kind::Effect)
                throw DescriptionError(lineNo, "voices belong to effects; music uses instruments");
            std::vector<std::pair<std::string, std::string>> rest;
            Timbre t = readTimbre(lineNo, w, 1, rest);
            Note n;
            // Zero stands for "no dur given" and is replaced after the last line; an explicit "dur
            // 0" is treated the same way.
            n.length = 0;
            // Noise may go without a pitch; the other waves must name one.
            bool hasPitch = t.wave == Wave::Noise;
            for (auto& [k, v] : rest) {
                if (k == "at")
                    n.start = positive(lineNo, v);
                else if (k == "dur")
                    n.length = positive(lineNo, v);
                else if (k == "freq" || k == "note") {
                    range(lineNo, v, n.freqFrom, n.freqTo, true);
                    hasPitch = true;
                } else
                    throw DescriptionError(lineNo, "unknown key '" + k + "'");
            }
            if (!hasPitch) throw DescriptionError(lineNo, "the voice needs 'freq'");
            n.seed = t.seed;
            n.timbre = addTimbre(lineNo, t);
            d.notes.push_back(n);
        } else if (key == "instrument") {
            if (d.kind != Description::Kind::Music)
                throw DescriptionError(lineNo, "instruments belong to music");
            if (w.size() < 3) throw DescriptionError(lineNo, "instrument NAME WAVE ...");
            // A second definition is an error, as patterns may already point at the first one's
            // timbre.
            if (instruments.count(w[1]))
                throw DescriptionError(lineNo, "instrument '" + w[1] + "' defined twice");
            std::vector<std::pair<std::string, std::string>> rest;
            Timbre t = readTimbre(lineNo, w, 2, rest);
            if (!rest.empty())
                throw DescriptionError(lineNo, "unknown key '" + rest.front().first + "'");
            instruments[w[1]] = addTimbre(lineNo, t);
        } else if (key == "pattern") {
            // pattern NAME INSTRUMENT tokens...; a further line "pattern NAME tokens..." continues
            // it.
            if (w.size() < 2) throw DescriptionError(lineNo, "pattern NAME INSTRUMENT steps...");
            // The first line for a name gives the instrument; on later lines everything after the
            // name is a step, so repeating the instrument there would add it as a token.
            auto it = patterns.find(w[1]);
            if (it == patterns.end()) {
                // The instrument has to be defined further up, whereas a track may name a pattern
                // that comes later.
                if (w.size() < 3 || !instruments.count(w[2]))
                    throw DescriptionError(lineNo,
                                           "pattern '" + w[1] + "' needs a known instrument");
                Pattern p;
                p.timbre = instruments[w[2]];
                p.line = lineNo;
                appendTokens(lineNo, w, 3, p.steps);
                patterns[w[1]] = p;
            } else {
                appendTokens(lineNo, w, 2, it->second.steps);
            }
        } else if (key == "track") {
            Track t{{}, lineNo};
            appendTokens(lineNo, w, 1, t.names);
            if (t.names.empty()) throw DescriptionError(lineNo, "an empty track");
            tracks.push_back(t);
        } else {
            throw DescriptionError(lineNo, "unknown line '" + key + "'");
        }
    }
    if (!sawKind) throw DescriptionError(lineNo, "empty description");

    if (d.kind == Description::Kind::Effect) {
        if (d.notes.empty()) throw DescriptionError(lineNo, "an effect needs at least one voice");
        if (d.length <= 0) throw DescriptionError(lineNo, "an effect needs its 'length'");
        // A voice without a duration lasts for its attack and decay: 0.01 and 0.3 make 0.31.
        for (Note& n : d.notes)
            if (n.length <= 0) n.length = n.timbre->attack + n.timbre->decay;
        return d;
    }

    // Music: lay the tracks' patterns out on the step grid.
    if (tempo <= 0) throw DescriptionError(lineNo, "music needs its 'tempo'");
    if (tracks.empty()) throw DescriptionError(lineNo, "music needs at least one track");
    // Seconds per step: tempo 120 with 4 steps per beat gives 60 / 120 / 4 = 0.125.
    const float step = 60.0f / tempo / static_cast<float>(stepsPerBeat);
    // Negative until the first track has been laid out, whose length the others must then match.
    long totalSteps = -1;
    for (const Track& t : tracks) {
        // Counting restarts at zero for every track, so tracks sound together while the patterns
        // within one follow each other.
        long at = 0;
        for (const std::string& name : t.names) {
            // "-" in a track is a rest of one bar of four beats.
            if (name == "-") {
                at += 4L * stepsPerBeat;
                continue;
            }
            auto it = patterns.find(name);
            if (it == patterns.end())
                throw DescriptionError(t.line, "unknown pattern '" + name + "'");
            const Pattern& p = it->second;
            const std::vector<std::string>& s = p.steps;
            for (size_t i = 0; i < s.size(); ++i) {
                // "." is silence. A "-" was already counted by the note it prolongs; with no note
                // before it in the pattern it is silent too.
                if (s[i] == "." || s[i] == "-") continue;
                // Ends one past the last held step: for "C4 - - ." hold goes from 1 to 3, so the
                // note lasts three steps. The scan stops at the pattern's end, so a note cannot be
                // held into the next pattern.
                size_t hold = i + 1;
                while (hold < s.size() && s[hold] == "-") ++hold;
                // "C4+E4+G4" is a chord; "x" is a hit at the instrument's own pitch (drums).
                std::string chord = s[i];
                size_t from = 0;
                // The test allows from to equal the size, so that "C4+" yields an empty last tone
                // and is refused instead of passing as "C4".
                while (from <= chord.size()) {
                    size_t plus = chord.find('+', from);
                    std::string tone = chord.substr(
                        from, plus == std::string::npos ? std::string::npos : plus - from);
                    Note n;
                    n.timbre = p.timbre;
                    // Computed from the whole step number rather than by adding up durations, so
                    // rounding errors do not build up over a long piece.
                    n.start = static_cast<float>(at + static_cast<long>(i)) * step;
                    n.length = static_cast<float>(hold - i) * step;
                    // The pitch an "x" keeps, whichever instrument plays it; a note name
                    // overwrites it.
                    float hz = 110.0f;
                    if (tone != "x" && !noteFrequency(tone, hz))
                        throw DescriptionError(
                            p.line, "pattern '" + name + "': '" + tone + "' is not a note");
                    n.freqFrom = n.freqTo = hz;
                    // The running note count gives notes of one instrument different seeds, while
                    // the same text yields the same seeds each time.
                    n.seed = p.timbre->seed * 7919u + static_cast<unsigned>(d.notes.size());
                    d.notes.push_back(n);
                    if (plus == std::string::npos) break;
                    from = plus + 1;
                }
            }
            // Moves on by the full pattern, trailing rests included.
            at += static_cast<long>(s.size());
        }
        // Tracks must match to the step; a shorter one has to be filled up with rests.
        if (totalSteps >= 0 && at != totalSteps)
            throw DescriptionError(t.line, "track lasts " + std::to_string(at) +
                                               " steps, the first one " +
                                               std::to_string(totalSteps));
        totalSteps = at;
    }
    // Replaces any 'length' line in a music description: 64 steps of 0.125 s last 8 s.
    d.length = static_cast<float>(totalSteps) * step;
    return d;
}

}  // namespace synth
