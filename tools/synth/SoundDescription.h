// A sound description as read from assets/sounds/*.txt (format: docs/format-sounds.md).
// An effect is a list of voices, each one oscillator with its envelope and filters; music
// is a set of instruments, patterns of notes on a step grid, and tracks that play the
// patterns one after another, all tracks together.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// A line-numbered problem in a description; main prints it as "FILE:LINE: message".
struct DescriptionError : std::runtime_error {
    DescriptionError(int line_, const std::string& message)
        : std::runtime_error(message), line(line_) {}
    int line;
};

// How one voice sounds: shared by effect voices and music instruments.
struct Timbre {
    Wave wave = Wave::Sine;
    float attack = 0.005f, decay = 0.1f, sustain = 0.0f, release = 0.05f;  // seconds; sustain 0..1
    float gain = 0.5f;                                                     // linear
    float duty = 0.5f;                     // square: share of the period spent high
    float detuneCents = 0.0f;              // a second oscillator this many cents above
    float lowpassFrom = 0, lowpassTo = 0;  // Hz, 0: off; swept over the note's length
    float highpass = 0;                    // Hz, 0: off
    float resonance = 0.707f;              // filter Q
    float dropRatio = 1.0f,
          dropTime = 0.0f;  // pitch starts dropRatio x higher, falls in dropTime s
    float vibratoRate = 0, vibratoCents = 0;
    float echoDelay = 0, echoFeedback = 0;  // s, gain of each repeat
    int echoRepeats = 0;
    unsigned seed = 1;  // noise
};

// One sounding note: a timbre started at a time, with a pitch that may sweep.
struct Note {
    float start = 0;                     // s
    float length = 0.1f;                 // s the note is held before its release
    float freqFrom = 440, freqTo = 440;  // Hz; exponential sweep over the held length
    float gain = 1.0f;                   // on top of the timbre's gain
    const Timbre* timbre = nullptr;
    unsigned seed = 1;
};

struct Description {
    enum class Kind { Effect, Music } kind = Kind::Effect;
    float length = 0;           // s: the effect's whole length, or the music's loop length
    float peakDb = -3.0f;       // effects: the loudest sample, dBFS
    float loudnessDb = -20.0f;  // music: the RMS level, dBFS
    int bitrate = 128;          // kbit/s
    std::vector<Timbre>
        timbres;  // owned here; notes point into it (reserved, never grows after parse)
    std::vector<Note> notes;
};

// Parses the text; throws DescriptionError naming the line of the first problem.
Description parseDescription(const std::string& text);

}  // namespace synth
