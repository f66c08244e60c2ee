/*
 * Turns a description into mono samples. render hands each note to renderNote, which builds it
 * once in its own buffer, then adds that buffer and its echoes to a shared mix. The mix grows when
 * a note rings past the end; music folds that tail back onto the start, an effect cuts it off.
 * Measuring and scaling come last, so the gain accounts for the folding, DC removal or fade.
 */
#include "Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// RBJ biquad, direct form I.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void lowpass(double hz, double q) { set(hz, q, false); }
    void highpass(double hz, double q) { set(hz, q, true); }
    float run(float x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }

private:
    void set(double hz, double q, bool high) {
        // Keeps the cutoff between 10 Hz and 19845 Hz, below half the sample rate, so alpha stays
        // positive for a positive q.
        hz = std::clamp(hz, 10.0, kSampleRate * 0.45);
        double w = kTwoPi * hz / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        double a0 = 1 + alpha;
        if (high) {
            b0 = (1 + c) / 2;
            b1 = -(1 + c);
            b2 = (1 + c) / 2;
        } else {
            b0 = (1 - c) / 2;
            b1 = 1 - c;
            b2 = (1 - c) / 2;
        }
        a1 = -2 * c;
        a2 = 1 - alpha;
        // Dividing by a0 here spares run the division. The sample history is left alone, so a
        // filter can be retuned in mid-note.
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 /= a0;
        a2 /= a0;
    }
};

// Band-limited step correction for square and saw edges.
double polyBlep(double t, double dt) {
    // Just after the wrap the result climbs from -1 to 0, just before it from 0 to 1. With dt =
    // 0.01, t = 0.005 gives 0.5 + 0.5 - 0.25 - 1 = -0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0;
    unsigned noise = 1;

    float next(Wave wave, double hz, float duty) {
        double dt = hz / kSampleRate;
        double v = 0;
        switch (wave) {
            case Wave::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Wave::Triangle:
                v = 1.0 - 4.0 * std::fabs(phase - 0.5);
                break;
            case Wave::Saw:
                v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
                break;
            case Wave::Square: {
                v = phase < duty ? 1.0 : -1.0;
                v += polyBlep(phase, dt);
                // Phase measured from the falling edge and wrapped into 0..1, so the same
                // correction serves that edge with opposite sign. With duty 0.25, phase 0.1
                // becomes 0.85.
                double shifted = phase - duty + (phase < duty ? 1.0 : 0.0);
                v -= polyBlep(shifted, dt);
                break;
            }
            case Wave::Noise:
                noise = noise * 1664525u + 1013904223u;
                // Uses the top 24 bits, giving -1 up to just under 1; the low bits of such a
                // generator repeat quickly.
                v = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
                break;
        }
        phase += dt;
        phase -= std::floor(phase);
        return static_cast<float>(v);
    }
};

// Level of the envelope `t` seconds after the note began, held for `held` seconds.
float envelope(const Timbre& t, float time, float held) {
    auto level = [&](float x) {
        if (x < t.attack) return t.attack > 0 ? x / t.attack : 1.0f;
        x -= t.attack;
        if (x < t.decay) return 1.0f + (t.sustain - 1.0f) * (x / t.decay);
        return t.sustain;
    };
    if (time < held) return level(time);
    // Release fades from the level reached, not from full. With attack 0.005, decay 0.1, sustain 0
    // and release 0.05, a note held 0.055 s is let go at 0.5 and is at 0.25 by 0.08 s.
    float atRelease = level(held);
    float x = time - held;
    if (t.release <= 0 || x >= t.release) return 0.0f;
    return atRelease * (1.0f - x / t.release);
}

float noteDuration(const Note& n) {
    const Timbre& t = *n.timbre;
    // With no sustain the note has died once attack and decay are over.
    float held = t.sustain > 0 ? n.length : std::min(n.length, t.attack + t.decay);
    return held + t.release;
}

void renderNote(const Note& n, std::vector<float>& out) {
    const Timbre& t = *n.timbre;
    const float total = noteDuration(n);
    const size_t count = static_cast<size_t>(std::ceil(total * kSampleRate));
    std::vector<float> buf(count);
    Oscillator a, b;
    a.noise = n.seed * 2654435761u + 1u;
    // A different seed and a quarter-period offset keep the second oscillator from starting as a
    // copy of the first.
    b.noise = a.noise ^ 0x9e3779b9u;
    b.phase = 0.25;
    Biquad lp, hp;
    const bool useLp = t.lowpassFrom > 0, useHp = t.highpass > 0;
    if (useHp) hp.highpass(t.highpass, 0.707);
    const double detune = std::pow(2.0, t.detuneCents / 1200.0);
    const double sweep = n.freqTo / n.freqFrom;
    for (size_t i = 0; i < count; ++i) {
        float time = static_cast<float>(i) / kSampleRate;
        // Progress stops at 1, so the pitch sweep rests at freqTo through the release. It is even
        // in ratio: 440 to 880 Hz passes about 622 Hz halfway.
        double progress = n.length > 0 ? std::min(1.0, time / static_cast<double>(n.length)) : 1.0;
        double hz = n.freqFrom * std::pow(sweep, progress);
        if (t.dropRatio != 1.0f && t.dropTime > 0)
            hz *= 1.0 + (t.dropRatio - 1.0) * std::exp(-5.0 * time / t.dropTime);
        if (t.vibratoRate > 0)
            hz *= std::pow(2.0, t.vibratoCents / 1200.0 * std::sin(kTwoPi * t.vibratoRate * time));
        float v = a.next(t.wave, hz, t.duty);
        if (t.detuneCents != 0) v = 0.5f * (v + b.next(t.wave, hz * detune, t.duty));
        // Retuning every 32 samples, about 0.7 ms, saves work; i = 0 counts, so the filter is set
        // before its first run. This sweep spans the release too, unlike the pitch.
        if (useLp && (i % 32) == 0) {
            double f = t.lowpassFrom * std::pow(static_cast<double>(t.lowpassTo) / t.lowpassFrom,
                                                std::min(1.0, time / static_cast<double>(total)));
            lp.lowpass(f, t.resonance);
        }
        if (useLp) v = lp.run(v);
        if (useHp) v = hp.run(v);
        buf[i] = v * envelope(t, time, n.length) * t.gain * n.gain;
    }
    // The note and its echoes.
    float echoGain = 1.0f;
    // k = 0 is the note itself at full gain. With feedback 0.5 the repeats follow at 0.5, 0.25 and
    // so on.
    for (int k = 0; k <= t.echoRepeats; ++k) {
        size_t start = static_cast<size_t>(std::lround((n.start + k * t.echoDelay) * kSampleRate));
        if (start + count > out.size()) out.resize(start + count, 0.0f);
        for (size_t i = 0; i < count; ++i) out[start + i] += buf[i] * echoGain;
        echoGain *= t.echoFeedback;
    }
}

float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

Levels measure(const std::vector<float>& s) {
    double peak = 0, sum = 0;
    for (float v : s) {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
        sum += static_cast<double>(v) * v;
    }
    double rms = s.empty() ? 0 : std::sqrt(sum / s.size());
    // The floor of 1e-9 makes silence read as -180 dB instead of minus infinity, which keeps the
    // gain in render finite.
    return {static_cast<float>(20 * std::log10(std::max(peak, 1e-9))),
            static_cast<float>(20 * std::log10(std::max(rms, 1e-9)))};
}

std::vector<float> render(const Description& d) {
    const size_t length = static_cast<size_t>(std::lround(d.length * kSampleRate));
    std::vector<float> mix(length, 0.0f);
    for (const Note& n : d.notes) renderNote(n, mix);

    std::vector<float> out(length, 0.0f);
    const bool loop = d.kind == Description::Kind::Music;
    if (loop) {
        for (size_t i = 0; i < mix.size(); ++i) out[i % length] += mix[i];
        // Remove DC the way a loop hears it: one pass to settle the filter, then the real one.
        double x1 = 0, y1 = 0;
        // The first pass writes nothing back, so the second reads unfiltered samples with x1 and
        // y1 carried over from the loop's end.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < length; ++i) {
                double x = out[i], y = x - x1 + 0.9995 * y1;
                x1 = x;
                y1 = y;
                if (pass == 1) out[i] = static_cast<float>(y);
            }
    } else {
        std::copy(mix.begin(), mix.begin() + static_cast<long>(std::min(length, mix.size())),
                  out.begin());
        // A short fade so a cut-off tail does not click.
        const size_t fade = std::min(length, static_cast<size_t>(kSampleRate / 200));
        for (size_t i = 0; i < fade; ++i) out[length - 1 - i] *= static_cast<float>(i) / fade;
    }

    Levels l = measure(out);
    float gain = 1.0f;
    if (loop) {
        // With rms -30, peak -10 and a target of -20 dB this asks for +10 dB, but the cap below
        // allows only +7, leaving the loop at -23 rms.
        gain = dbToGain(d.loudnessDb - l.rmsDb);
        // Never let the loudest moment of a track come near full scale.
        gain = std::min(gain, dbToGain(-3.0f - l.peakDb));
    } else {
        gain = dbToGain(d.peakDb - l.peakDb);
    }
    for (float& v : out) v *= gain;
    return out;
}

}  // namespace synth
