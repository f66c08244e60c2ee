/*
 * Writes mono float samples to disk, either as an MP3 encoded in memory or as a 16-bit PCM WAV
 * written straight to its file. The MP3 goes to a temporary file and is renamed only once
 * complete, so a failed write leaves an earlier file at the path as it was.
 */
#include "Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Synthesiser.h"

namespace synth {

std::string writeMp3(const std::string& path, const std::vector<float>& samples, int bitrate) {
    // The deleter runs lame_close on each early return below.
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) return "lame_init failed";
    lame_set_in_samplerate(lame.get(), kSampleRate);
    lame_set_out_samplerate(lame.get(), kSampleRate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), bitrate);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_quality(lame.get(), 5);
    // Makes LAME emit a placeholder frame first, which the tag copied in after the flush replaces.
    lame_set_bWriteVbrTag(lame.get(), 1);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) return "lame_init_params failed";

    std::vector<unsigned char> out;
    // LAME's worst case for one chunk, 1.25 * 8192 + 7200 = 17440 bytes; raise it together with
    // chunk.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * 8192 + 7200));
    const size_t chunk = 8192;
    for (size_t at = 0; at < samples.size(); at += chunk) {
        int n = static_cast<int>(std::min(chunk, samples.size() - at));
        int got =
            lame_encode_buffer_ieee_float(lame.get(), samples.data() + at, samples.data() + at, n,
                                          buf.data(), static_cast<int>(buf.size()));
        if (got < 0) return "lame_encode_buffer_ieee_float failed (" + std::to_string(got) + ")";
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    // The encoder still holds buffered samples; without the flush the end of the sound would be
    // lost.
    int got = lame_encode_flush(lame.get(), buf.data(), static_cast<int>(buf.size()));
    if (got < 0) return "lame_encode_flush failed";
    out.insert(out.end(), buf.begin(), buf.begin() + got);

    unsigned char tag[2880];
    size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    // The tag may only replace bytes that exist, so a missing or oversized one is an error.
    if (tagSize == 0 || tagSize > out.size()) return "no LAME tag frame";
    std::copy(tag, tag + tagSize, out.begin());

    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return "cannot write " + tmp;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) return "cannot write " + path;
    return "";
}

std::string writeWav(const std::string& path, const std::vector<float>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    auto u32 = [&](uint32_t v) {
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The 36 counts the header bytes after this field: 4 for WAVE, 8 + 16 for the fmt chunk, 8 for
    // the data chunk's head. One second, 44100 samples, is 88200 data bytes and gives 88236.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (float v : samples)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return std::fclose(f) == 0 ? "" : "cannot write " + path;
}

}  // namespace synth
