// synth: renders one sound description to an MP3 file (and, for listening, a WAV).
//
//   synth DESCRIPTION OUTPUT.mp3 [--wav OUTPUT.wav]
//
// Prints one line with the sound's length and levels. A malformed description prints
// "DESCRIPTION:LINE: problem" and exits with status 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Mp3Encoder.h"
#include "SoundDescription.h"
#include "Synthesiser.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs("usage: synth DESCRIPTION OUTPUT.mp3 [--wav OUTPUT.wav]\n", stdout);
        return 0;
    }
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--wav")) {
        std::fprintf(stderr, "usage: synth DESCRIPTION OUTPUT.mp3 [--wav OUTPUT.wav]\n");
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", source.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    synth::Description d;
    try {
        d = synth::parseDescription(text.str());
    } catch (const synth::DescriptionError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), e.line, e.what());
        return 1;
    }
    std::vector<float> samples = synth::render(d);
    synth::Levels l = synth::measure(samples);
    std::string problem = synth::writeMp3(output, samples, d.bitrate);
    if (problem.empty() && argc == 5) problem = synth::writeWav(argv[4], samples);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s:0: %s\n", source.c_str(), problem.c_str());
        return 1;
    }
    std::printf("synth: %s %.2f s, peak %.1f dBFS, rms %.1f dBFS\n",
                output.substr(output.find_last_of('/') + 1).c_str(),
                samples.size() / static_cast<double>(synth::kSampleRate), l.peakDb, l.rmsDb);
    return 0;
}
