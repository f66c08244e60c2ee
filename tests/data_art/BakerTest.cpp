// The atlas baker on small fixtures: straight alpha in its pictures, the same bytes on a
// second bake, picture files kept out of the atlas, and broken sources refused with the
// file (and line) named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// Runs the baker as a separate process on small source trees and checks its exit status, its
// printed text and the files it writes. Each test writes its sources into a scratch folder of its
// own, starts a bake or layout command through run(), and reads the results from an output path
// beside the sources. The tests expect status 0 for success and 1 for a refusal, and search the
// printed text for the file or token at fault.
class BakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests running at once in separate processes do
        // not delete each other's files.
        dir_ = fs::path(TESSELLON_BINARY_DIR) / "test_tmp" /
               ("baker_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that died before TearDown may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "art");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& rel, const std::string& text) {
        fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the baker starts.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Runs the baker; returns its exit status and fills `output` with what it printed.
    int run(const std::string& args, std::string& output) {
        // popen passes on standard output only; the redirection brings error messages into the
        // same string.
        std::string cmd = std::string(TESSELLON_ATLAS_BAKER) + " " + args + " 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        output.clear();
        // A line longer than 511 characters arrives in pieces, which the loop joins again. It
        // reads to the end of the output before pclose waits for the process.
        char buf[512];
        while (pipe && fgets(buf, sizeof buf, pipe)) output += buf;
        int status = pipe ? pclose(pipe) : -1;
        // pclose returns a wait status, not the exit code, so it has to be unpacked. A failed
        // popen ends as -1, which matches neither expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int bakeInto(const std::string& out, std::string& output) {
        return run("bake " + (dir_ / "art").string() + " " + (dir_ / out).string(), output);
    }
    // Reads raw bytes for exact comparison; a file that cannot be opened gives an empty string.
    std::string readAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

// Half opacity tells the two pixel forms apart: premultiplied red would be stored as about 128,
// straight red as 255.
const char* kHalfRed =
    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
    "<rect width='8' height='4' fill='#ff0000' fill-opacity='0.5'/></svg>";

TEST_F(BakerTest, FramesKeepStraightColourAndBakeTheSameTwice) {
    write("art/ipad/images/half.svg", kHalfRed);
    write("art/ipad/images/dot.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='5'><rect width='3' height='5' "
          "fill='#00ff00'/></svg>");
    std::string out;
    ASSERT_EQ(bakeInto("a", out), 0) << out;
    ASSERT_EQ(bakeInto("b", out), 0) << out;
    // Both bakes read the same sources and differ only in their output folder, so no byte may
    // depend on that path or on the run.
    EXPECT_EQ(readAll(dir_ / "a/ipad/images/image.png"), readAll(dir_ / "b/ipad/images/image.png"));
    EXPECT_EQ(readAll(dir_ / "a/ipad/images/image.plist"),
              readAll(dir_ / "b/ipad/images/image.plist"));

    std::ifstream plist(dir_ / "a/ipad/images/image.plist");
    auto doc = nlohmann::json::parse(plist);
    EXPECT_EQ(doc["texture"], "image.png");
    // A frame is keyed by its source path below art, with .svg turned into .png.
    auto r = doc["frames"]["ipad/images/half.png"];
    ASSERT_TRUE(r.is_object()) << doc.dump();
    EXPECT_EQ(r["w"], 8);
    EXPECT_EQ(r["h"], 4);
    EXPECT_EQ(doc["frames"]["ipad/images/dot.png"]["w"], 3);

    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so the pixel arithmetic
    // below can count on four bytes each.
    unsigned char* px =
        stbi_load((dir_ / "a/ipad/images/image.png").string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    // One pixel right and down from the frame's corner, so inside the picture. For a frame at (2,
    // 2) in a texture 16 wide this is (3 * 16 + 3) * 4 = byte 204.
    const unsigned char* p =
        px + (static_cast<size_t>(r["y"].get<int>() + 1) * w + r["x"].get<int>() + 1) * 4;
    // half-transparent red stays red: cairo's premultiplied pixels are undone
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    // Half of 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(p[3], 128, 1);
    stbi_image_free(px);
}

TEST_F(BakerTest, PictureFilesStayOutOfTheAtlas) {
    // The leading files folder marks a picture to be written by itself; it is dropped from the
    // output path.
    write("art/files/ipad/images/big_bg.svg", kHalfRed);
    write("art/ipad/images/small.svg", kHalfRed);
    std::string out;
    ASSERT_EQ(bakeInto("d", out), 0) << out;
    EXPECT_TRUE(fs::exists(dir_ / "d/ipad/images/big_bg.png"));
    std::ifstream plist(dir_ / "d/ipad/images/image.plist");
    auto frames = nlohmann::json::parse(plist)["frames"];
    EXPECT_TRUE(frames.contains("ipad/images/small.png"));
    // A count of one shows that the big picture is not in the atlas under some other name either.
    EXPECT_EQ(frames.size(), 1u) << frames.dump();
}

TEST_F(BakerTest, BrokenSourcesFailNamingTheFile) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* mustSay;  // besides the file name
    };
    // In the manifest case the value after "frame" is missing and the parser meets the comma on
    // the second line, hence ":2:".
    const Case cases[] = {
        {"unclosed tag", "art/ipad/images/bad.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>\n<rect width='4'\n</svg>\n",
         "line"},
        {"no pixel size", "art/ipad/images/bad.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='4' "
         "height='4'/></svg>",
         "width"},
        {"brick manifest not JSON", "art/ipad/brick/bricks.json", "{ \"frame\": \n ,\n}", ":2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's source, so the only file that can cause the failure is the
        // one written next.
        fs::remove_all(dir_ / "art");
        write(c.file, c.text);
        std::string out;
        // Exactly 1, so a baker the shell cannot find (127) does not pass as a refusal.
        EXPECT_EQ(bakeInto("e", out), 1);
        EXPECT_NE(out.find((dir_ / c.file).filename().string()), std::string::npos) << out;
        EXPECT_NE(out.find(c.mustSay), std::string::npos) << out;
    }
}

TEST_F(BakerTest, BrickTemplateTokensMustAllBeFilled) {
    write("art/ipad/brick/brick_square.svg.in",
          "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
          "<rect width='4' height='4' fill='@BASE@' opacity='@CRACK@'/></svg>");
    // BASE comes from the colour and CRACK from the step. 01level fills both, while 02level leaves
    // @CRACK@ in the text, so the message must name that token and the brick made of square, blue
    // and 02level.
    write("art/ipad/brick/bricks.json",
          R"({"frame": "ipad/brick/brick_{shape}_{colour}_{step}.png",
              "shapes": {"square": "brick_square.svg.in"},
              "colours": {"blue": {"BASE": "#0000ff"}},
              "steps": {"01level": {"CRACK": "1"}, "02level": {}}})");
    std::string out;
    EXPECT_EQ(bakeInto("f", out), 1);
    EXPECT_NE(out.find("@CRACK@"), std::string::npos) << out;
    EXPECT_NE(out.find("brick_square_blue_02level"), std::string::npos) << out;
}

TEST_F(BakerTest, LayoutCopyRefusesMalformedJsonWithItsLine) {
    // The stray comma before the closing brace is on the second line. The other file is
    // well-formed JSON but lacks the format entry, so it must be refused for its content.
    write("bad.csb", "{\"format\": \"tessellon-layout\",\n \"root\": {\"type\": \"node\",,}\n}\n");
    write("notalayout.csb", "{\"root\": {}}");
    std::string out;
    EXPECT_EQ(run("layout " + (dir_ / "bad.csb").string() + " " + (dir_ / "o.csb").string(), out),
              1);
    EXPECT_NE(out.find("bad.csb:2:"), std::string::npos) << out;
    EXPECT_EQ(
        run("layout " + (dir_ / "notalayout.csb").string() + " " + (dir_ / "o.csb").string(), out),
        1);
    EXPECT_NE(out.find("notalayout.csb"), std::string::npos) << out;
    // Both runs were given the same output path, so this one check covers both refusals.
    EXPECT_FALSE(fs::exists(dir_ / "o.csb"));
}

}  // namespace
