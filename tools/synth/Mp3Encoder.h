// MP3 files through libmp3lame: mono, 44.1 kHz, constant bit rate, no ID3 tag. The LAME
// tag frame (encoder delay and padding) is written back over the reserved first frame so
// decoders play exactly the samples given, without leading silence.
#pragma once

#include <string>
#include <vector>

namespace synth {

// Returns "" on success, else what went wrong.
std::string writeMp3(const std::string& path, const std::vector<float>& samples, int bitrate);
std::string writeWav(const std::string& path, const std::vector<float>& samples);

}  // namespace synth
