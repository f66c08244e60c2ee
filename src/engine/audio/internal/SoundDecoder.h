// Decodes a sound file completely through the SDL_mixer loader the game plays effects
// with, for checks of the game's sounds (lengths, levels, loops). Opens the mixer on the
// dummy driver when no one has opened it yet; leaves an opened mixer as it found it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

class SoundDecoder {
public:
    struct Sound {
        int sampleRate = 0;          // Hz of the mixer's output
        std::vector<float> samples;  // mono (channels averaged), -1 .. 1
        float seconds() const {
            return sampleRate > 0
                       ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                       : 0.0f;
        }
    };

    // nullopt, with `error` set, when the file cannot be decoded. `path` is a file path
    // (not a data name): checks read the built data tree directly.
    static std::optional<Sound> decodeFile(const std::string& path, std::string* error = nullptr);
};

}  // namespace engine
