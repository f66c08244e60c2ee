// The build-time baker of the game's pictures.
//
// Every SVG below the art folder becomes a frame of the atlas, named by its path below that
// folder with ".png" for ".svg" ("ipad/images/paddle_01.svg" -> "ipad/images/paddle_01.png");
// a "bricks.json" manifest adds the generated brick pictures (BrickTemplates). SVGs below
// "files/" are not packed: each becomes a picture file of its own at the same relative path
// in the data folder ("files/ipad/images/map.svg" -> "<data>/ipad/images/map.png").
// The atlas is written as "<data>/ipad/images/image.png" and "image.plist" (JSON frames
// table). Output is the same byte for byte for the same sources.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Picture.h"

class AtlasBaker {
public:
    AtlasBaker(std::filesystem::path artDir, std::filesystem::path dataDir);

    // Padding around each frame in the atlas, filled by repeating the frame's edge so that
    // filtered drawing never picks up a neighbour.
    static constexpr int kPadding = 2;
    static constexpr int kMaxAtlasSide = 2048;

    // Runs the whole bake; false with every problem in errors() (the build then fails).
    bool bake();
    const std::vector<std::string>& errors() const { return errors_; }

private:
    struct Job {
        std::string name;        // frame name, or output path below the data folder
        std::string sourceName;  // for messages
        std::string svgText;
        bool pictureFile = false;
        Picture picture;
    };

    bool collect();
    void renderAll();
    bool writeAtlas();
    bool writePictureFiles();
    static bool writePng(const std::filesystem::path& file, const Picture& pic);

    std::filesystem::path artDir_, dataDir_;
    std::vector<Job> jobs_;
    std::vector<std::string> errors_;
};
