/*
 * Turns a level grid into a short printable text and back. encode tries several deflate
 * strategies, keeps the smallest stream, frames it with a length byte and a checksum, and spells
 * the bytes in 64 URL-safe characters. decode undoes this step by step and returns at the first
 * failed test with a Fault and its message. The order of the tests matters, since later steps
 * index and shift on the strength of earlier ones. Nothing is kept between calls.
 */
#include "game/ShareCode.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace sharecode {

namespace {

// A character's position is its 6-bit value. valueOf is the hand-written inverse, so the two must
// change together.
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// A payload is at most 1 + 255 + 4 bytes: anything longer is no code.
constexpr size_t MAX_BODY = (1 + 255 + 4) * 4 / 3 + 1;

int valueOf(char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '-') return 62;
    if (ch == '_') return 63;
    return -1;
}

// Only the low `bits` bits of acc are still to be written; older ones may shift out of the top
// without harm.
std::string toBase64(const std::vector<uint8_t>& bytes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += ALPHABET[(acc >> bits) & 63];
        }
    }
    // Left-over bits are padded with zeros on the right. The single byte 0xFF gives "_" (63), then
    // the last two bits as 110000, which is 48, "w".
    if (bits > 0) out += ALPHABET[(acc << (6 - bits)) & 63];
    return out;
}

uint32_t crcOf(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// Raw deflate (no zlib header: the checksum is ours) with the given strategy.
std::vector<uint8_t> deflateCells(const levelgrid::Grid& grid, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, strategy) != Z_OK) return {};
    // deflateBound gives room for the whole stream, so one deflate call with Z_FINISH can complete
    // it. An empty result means failure, and encode skips it.
    std::vector<uint8_t> out(deflateBound(&z, levelgrid::CELLS));
    std::array<uint8_t, levelgrid::CELLS> cells = grid.cells;
    z.next_in = cells.data();
    z.avail_in = levelgrid::CELLS;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return {};
    return out;
}

bool inflateCells(const uint8_t* data, size_t size, levelgrid::Grid& grid) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    // One byte more than the cells: a stream that holds more than a grid is caught.
    std::array<uint8_t, levelgrid::CELLS + 1> out{};
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // All three tests are needed: the stream has ended, no input is left behind it, and it gave
    // exactly 192 cells. The grid is written only after they pass.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == levelgrid::CELLS;
    inflateEnd(&z);
    if (!whole) return false;
    std::copy(out.begin(), out.begin() + levelgrid::CELLS, grid.cells.begin());
    return true;
}

Decoded refuse(Fault fault, const std::string& detail = {}) {
    Decoded d;
    d.fault = fault;
    d.message = faultMessage(fault);
    if (!detail.empty()) d.message += " (" + detail + ")";
    return d;
}

}  // namespace

// The texts are literals, so the pointer stays valid. refuse appends any detail in parentheses.
const char* faultMessage(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "";
        case Fault::NotACode:
            return "This is not a level code: a code starts with TS1.";
        case Fault::UnknownVersion:
            return "This code is from a newer game: its version is unknown here";
        case Fault::BadCharacters:
            return "This code has a character no code has";
        case Fault::Truncated:
            return "This code is cut short: a part is missing";
        case Fault::TooLong:
            return "This code is too long: something was added to it";
        case Fault::WrongChecksum:
            return "This code's checksum is wrong: a character was changed";
        case Fault::BadContent:
            return "This code holds no level that can be built";
    }
    return "";
}

std::string encode(const levelgrid::Grid& grid) {
    // The shortest of the strategies, the first one on a tie, so a grid has one code.
    std::vector<uint8_t> best;
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_FIXED, Z_RLE}) {
        std::vector<uint8_t> d = deflateCells(grid, strategy);
        if (!d.empty() && (best.empty() || d.size() < best.size())) best = std::move(d);
    }
    std::vector<uint8_t> payload;
    // The length has a single byte, so the stream must stay within 255 bytes. The checksum below
    // covers this byte too.
    payload.push_back(static_cast<uint8_t>(best.size()));
    payload.insert(payload.end(), best.begin(), best.end());
    const uint32_t crc = crcOf(payload.data(), payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back((crc >> shift) & 0xFF);
    return PREFIX + toBase64(payload);
}

Decoded decode(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return refuse(Fault::NotACode);
    const std::string code = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);

    // "TS", the version's digits, a dot.
    if (code.size() < 3 || code[0] != 'T' || code[1] != 'S') return refuse(Fault::NotACode);
    size_t at = 2;
    long version = 0;
    // Stopping at index 9 reads at most seven digits, so version cannot overflow. With an eighth
    // digit the dot test below fails and the text is no code.
    while (at < code.size() && at < 9 && code[at] >= '0' && code[at] <= '9')
        version = version * 10 + (code[at++] - '0');
    if (at == 2 || at >= code.size() || code[at] != '.') return refuse(Fault::NotACode);
    // Only the exact prefix: "TS01." is not the same text as "TS1.".
    if (version != VERSION || at != 3)
        return refuse(Fault::UnknownVersion, "version " + code.substr(2, at - 2));
    const std::string body = code.substr(at + 1);

    for (size_t i = 0; i < body.size(); ++i) {
        if (valueOf(body[i]) < 0) {
            const unsigned char ch = static_cast<unsigned char>(body[i]);
            const std::string shown = ch >= 0x21 && ch < 0x7F ? std::string("'") + body[i] + "'"
                                                              : "a control or non-ASCII byte";
            // The position counts from 1 in the trimmed code. In "TS1.A*" the dot is at index 3
            // and i is 1, so the star is reported at 6.
            return refuse(Fault::BadCharacters, shown + " at " + std::to_string(at + 2 + i));
        }
    }
    if (body.size() > MAX_BODY) return refuse(Fault::TooLong);
    // A remainder of one character carries 6 bits, too few for a byte, so no payload has that
    // length. This also ensures payload[0] exists below.
    if (body.empty() || body.size() % 4 == 1) return refuse(Fault::Truncated);

    std::vector<uint8_t> payload;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : body) {
        acc = (acc << 6) | static_cast<uint32_t>(valueOf(ch));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            payload.push_back((acc >> bits) & 0xFF);
        }
    }
    // The full size is the length byte, n stream bytes and 4 checksum bytes: n + 5.
    const size_t n = payload[0];
    if (payload.size() < n + 5) return refuse(Fault::Truncated);
    if (payload.size() > n + 5) return refuse(Fault::TooLong);
    // The bits past the last byte are zero in a code: anything else is another text.
    if ((acc & ((1u << bits) - 1)) != 0) return refuse(Fault::BadCharacters, "its last character");
    uint32_t stored = 0;
    for (size_t i = n + 1; i < n + 5; ++i) stored = (stored << 8) | payload[i];
    // Checked before inflating, so a mistyped character is reported as such and not as a bad
    // level.
    if (crcOf(payload.data(), n + 1) != stored) return refuse(Fault::WrongChecksum);

    Decoded d;
    if (!inflateCells(payload.data() + 1, n, d.grid))
        return refuse(Fault::BadContent, "its cells cannot be read");
    // The placed bricks are dropped; only the verdict and its reason are used.
    std::vector<levelgrid::Brick> bricks;
    std::string why;
    if (!levelgrid::placeBricks(d.grid, bricks, &why)) return refuse(Fault::BadContent, why);
    return d;
}

// "index.html?code=TS1.AB&x=1" gives "TS1.AB". A bare code is returned unchanged, since "=" is not
// in the alphabet and "code=" cannot occur in it.
std::string codeInText(const std::string& text) {
    const size_t key = text.find("code=");
    if (key == std::string::npos) return text;
    const size_t from = key + 5;
    const size_t end = text.find_first_of("&# \t\r\n", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The code needs no escaping, as its characters may all stand in a query.
std::string linkFor(const std::string& code) { return "index.html?code=" + code; }

}  // namespace sharecode
