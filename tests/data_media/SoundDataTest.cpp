// The game's sounds as the game hears them: each file the game names exists, decodes
// through the mixer's loader, lasts as long as its use allows, stays below full scale;
// effects peak between -6 and -1 dBFS, the two music loops share one loudness below the
// effects and join their end to their start without a jump or a gap. The synthesiser
// refuses broken descriptions, naming the file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/audio/internal/SoundDecoder.h"
#include "game/SoundNames.h"

namespace {

struct SoundCase {
    const char* file;
    float minSeconds, maxSeconds;
    bool music;
};

// Effects heard many times a second stay under 0.25 s; jingles under 3 s.
const SoundCase kSounds[] = {
    {SOUND_BUTTON, 0.03f, 0.25f, false},       {SOUND_BRICK, 0.03f, 0.25f, false},
    {SOUND_WALL, 0.03f, 0.25f, false},         {SOUND_PAD, 0.03f, 0.25f, false},
    {SOUND_GET_ITEM, 0.1f, 1.0f, false},       {SOUND_BOMB, 0.5f, 2.5f, false},
    {SOUND_BALL_DROP_LOSE, 0.2f, 1.5f, false}, {SOUND_GAME_WIN, 0.5f, 3.0f, false},
    {SOUND_GAME_LOSE, 0.5f, 3.0f, false},      {MUSIC_MAIN, 40.0f, 180.0f, true},
    {MUSIC_GAMEPLAY, 40.0f, 180.0f, true},
};

float db(double linear) { return static_cast<float>(20.0 * std::log10(std::max(linear, 1e-9))); }

double rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(count, 1)));
}

float peakOf(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// The loudest 50 ms of a sound: how loud it is while it sounds, whatever its tail.
double loudestWindow(const std::vector<float>& s, int rate) {
    size_t w = static_cast<size_t>(rate / 20);
    double best = 0;
    for (size_t at = 0; at + w <= s.size(); at += w / 2) best = std::max(best, rms(s, at, w));
    return best;
}

class GameSounds : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const SoundCase& c : kSounds) {
            std::string error;
            auto s = engine::SoundDecoder::decodeFile(
                std::string(TESSELLON_TEST_DATA_DIR) + "/sounds/" + c.file, &error);
            if (s)
                decoded_[c.file] = *s;
            else
                errors_[c.file] = error;
        }
    }
    static const engine::SoundDecoder::Sound* sound(const char* file) {
        auto it = decoded_.find(file);
        return it == decoded_.end() ? nullptr : &it->second;
    }
    static std::map<std::string, engine::SoundDecoder::Sound> decoded_;
    static std::map<std::string, std::string> errors_;
};
std::map<std::string, engine::SoundDecoder::Sound> GameSounds::decoded_;
std::map<std::string, std::string> GameSounds::errors_;

TEST_F(GameSounds, EveryPreloadedEffectIsChecked) {
    for (const char* effect : SOUND_EFFECTS_PRELOAD_ORDER)
        EXPECT_TRUE(std::any_of(std::begin(kSounds), std::end(kSounds), [&](const SoundCase& c) {
            return std::string(c.file) == effect;
        })) << effect;
}

TEST_F(GameSounds, DecodeWithALengthInRangeAndBelowFullScale) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.file);
        const auto* s = sound(c.file);
        ASSERT_NE(s, nullptr) << errors_[c.file];
        EXPECT_GE(s->seconds(), c.minSeconds);
        EXPECT_LE(s->seconds(), c.maxSeconds);
        float peak = peakOf(s->samples);
        EXPECT_LT(peak, 0.99f) << "a sample reaches full scale";
        if (!c.music) {
            EXPECT_GE(db(peak), -6.0f);
            EXPECT_LE(db(peak), -1.0f);
        }
    }
}

TEST_F(GameSounds, MusicSharesOneLoudnessBelowTheEffects) {
    const auto *menu = sound(MUSIC_MAIN), *play = sound(MUSIC_GAMEPLAY);
    ASSERT_TRUE(menu && play);
    float menuDb = db(rms(menu->samples, 0, menu->samples.size()));
    float playDb = db(rms(play->samples, 0, play->samples.size()));
    EXPECT_NEAR(menuDb, playDb, 1.0f);
    for (const SoundCase& c : kSounds) {
        if (c.music || !sound(c.file)) continue;
        float effectDb = db(loudestWindow(sound(c.file)->samples, sound(c.file)->sampleRate));
        EXPECT_GT(effectDb, std::max(menuDb, playDb) + 3.0f)
            << c.file << " would drown in the music";
    }
}

// Across the seam the wave neither jumps (a click) nor falls silent (a gap).
TEST_F(GameSounds, MusicLoopsWithoutAClickOrAGap) {
    for (const char* file : {MUSIC_MAIN, MUSIC_GAMEPLAY}) {
        SCOPED_TRACE(file);
        const auto* s = sound(file);
        ASSERT_NE(s, nullptr);
        const std::vector<float>& x = s->samples;
        const size_t w = static_cast<size_t>(s->sampleRate / 100);  // 10 ms
        ASSERT_GT(x.size(), 2 * w);
        float steepest = 0;
        for (size_t i = x.size() - w; i + 1 < x.size(); ++i)
            steepest = std::max(steepest, std::fabs(x[i + 1] - x[i]));
        for (size_t i = 0; i + 1 < w; ++i)
            steepest = std::max(steepest, std::fabs(x[i + 1] - x[i]));
        EXPECT_LE(std::fabs(x.front() - x.back()), 2.0f * steepest + 0.01f);
        // Encoder delay or padding left in the file would show as silence at an end.
        EXPECT_GT(rms(x, x.size() - w, w), 0.005) << "silent end";
        EXPECT_GT(rms(x, 0, w), 0.005) << "silent start";
    }
}

struct BadDescription {
    const char* file;
    int line;
    const char* problem;
};

class SynthRejects : public testing::TestWithParam<BadDescription> {};

TEST_P(SynthRejects, NamingFileAndLine) {
    const BadDescription& bad = GetParam();
    std::string src = std::string(TESSELLON_SOURCE_DIR) + "/tests/data_media/fixtures/" + bad.file;
    std::string out = std::string(TESSELLON_BINARY_DIR) + "/bad_sound_" + bad.file + ".mp3";
    std::remove(out.c_str());
    FILE* pipe =
        popen((std::string(TESSELLON_SYNTH) + " " + src + " " + out + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) text += buf;
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(text.find(src + ":" + std::to_string(bad.line) + ":"), std::string::npos) << text;
    EXPECT_NE(text.find(bad.problem), std::string::npos) << text;
    FILE* written = std::fopen(out.c_str(), "rb");
    EXPECT_EQ(written, nullptr) << "no output for a broken description";
    if (written) std::fclose(written);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, SynthRejects,
                         testing::Values(BadDescription{"bad_wave.txt", 4, "unknown wave"},
                                         BadDescription{"bad_number.txt", 4, "not a number"},
                                         BadDescription{"bad_track.txt", 7, "track lasts"},
                                         BadDescription{"bad_note.txt", 4, "not a note"}),
                         [](const testing::TestParamInfo<BadDescription>& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

namespace {

std::string readAll(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The build may rebuild a sound at any time: the file must not change when its source
// did not (noise is seeded, nothing reads the clock).
TEST(Synth, SameSourceGivesTheSameFile) {
    std::string src = std::string(TESSELLON_SOURCE_DIR) + "/assets/sounds/bomb.txt";
    std::string out = std::string(TESSELLON_BINARY_DIR) + "/again_bomb.mp3";
    std::remove(out.c_str());
    ASSERT_EQ(std::system(
                  (std::string(TESSELLON_SYNTH) + " " + src + " " + out + " > /dev/null").c_str()),
              0);
    std::string again = readAll(out),
                built = readAll(std::string(TESSELLON_TEST_DATA_DIR) + "/sounds/bomb.mp3");
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(again == built);
}

}  // namespace
