/*
 * Turns a folder of SVGs into one packed atlas with its frame table, plus separate picture files.
 * The stages of bake() share the list of jobs: collecting fills in names and SVG text, rendering
 * adds the pixels, and the two writers each take the jobs of their kind, told apart by
 * pictureFile. Problems gather in errors_. One found while collecting or rendering ends the bake
 * before anything is written.
 */
#include "AtlasBaker.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "AtlasPacker.h"
#include "BrickTemplates.h"
#include "JsonFile.h"
#include "SvgRasterizer.h"

namespace fs = std::filesystem;

namespace {

// generic_string() uses forward slashes on every platform, so a name does not depend on where the
// bake runs.
std::string withPng(const fs::path& rel) {
    fs::path p = rel;
    p.replace_extension(".png");
    return p.generic_string();
}

}  // namespace

AtlasBaker::AtlasBaker(fs::path artDir, fs::path dataDir)
    : artDir_(std::move(artDir)), dataDir_(std::move(dataDir)) {}

bool AtlasBaker::bake() {
    if (!collect()) return false;
    renderAll();
    if (!errors_.empty()) return false;
    bool ok = writeAtlas();
    // The call stands before ok so that && cannot skip it: the picture files are tried, and their
    // problems reported, even after the atlas has failed.
    ok = writePictureFiles() && ok;
    return ok;
}

// Carries on past a bad file, so that one run reports as many problems as it can; a single one is
// enough to return false.
bool AtlasBaker::collect() {
    std::error_code ec;
    if (!fs::is_directory(artDir_, ec)) {
        errors_.push_back(artDir_.string() + ": no such folder");
        return false;
    }
    // Sorted, so that the atlas does not depend on the order the file system lists.
    std::vector<fs::path> files;
    for (auto& entry : fs::recursive_directory_iterator(artDir_))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    // Frames and picture files are looked up apart, so each has its own names.
    std::set<std::string> frameNames, fileNames;
    // The first job to claim a name keeps it, and a later one becomes an error. This also catches
    // a generated brick whose frame name equals that of a drawn SVG.
    auto add = [&](Job job) {
        auto& names = job.pictureFile ? fileNames : frameNames;
        if (!names.insert(job.name).second) {
            errors_.push_back(job.sourceName + ": the name " + job.name + " is made twice");
            return;
        }
        jobs_.push_back(std::move(job));
    };
    for (const auto& file : files) {
        fs::path rel = fs::relative(file, artDir_);
        // A manifest is recognised at any depth. Its frame names are used as BrickTemplates gives
        // them, without the manifest's folder in front, and its pictures go into the atlas.
        if (file.filename() == "bricks.json") {
            std::vector<GeneratedSvg> generated;
            std::string error;
            if (!BrickTemplates::expand(file, generated, error)) {
                errors_.push_back(error);
                continue;
            }
            for (auto& g : generated) {
                Job job;
                job.name = g.frameName;
                job.sourceName = g.sourceName;
                job.svgText = std::move(g.svgText);
                add(std::move(job));
            }
            continue;
        }
        if (file.extension() != ".svg") continue;
        Job job;
        job.sourceName = file.string();
        if (!JsonFile::readText(file, job.svgText)) {
            errors_.push_back(job.sourceName + ": cannot be read");
            continue;
        }
        // Compares the first path component, not a text prefix: "files/a.svg" is a picture file,
        // while "files2/a.svg" and "ipad/files/a.svg" are frames.
        auto first = rel.begin();
        if (first != rel.end() && *first == "files") {
            job.pictureFile = true;
            job.name = withPng(fs::relative(rel, "files"));
        } else {
            job.name = withPng(rel);
        }
        add(std::move(job));
    }
    return errors_.empty();
}

void AtlasBaker::renderAll() {
    // Pictures are independent: render them on a few threads, results by index. Text goes
    // through the font machinery, which we keep on one thread.
    auto hasText = [](const Job& job) { return job.svgText.find("<text") != std::string::npos; };
    // Each index is handed out once, so a thread touches only its own job and error slot and no
    // lock is needed. That holds only while neither vector is resized.
    std::atomic<size_t> next{0};
    std::vector<std::string> jobErrors(jobs_.size());
    auto worker = [&] {
        for (size_t i = next++; i < jobs_.size(); i = next++) {
            Job& job = jobs_[i];
            if (!hasText(job))
                SvgRasterizer::render(job.svgText, job.sourceName, job.picture, jobErrors[i]);
        }
    };
    // hardware_concurrency() may return 0 when the number is unknown; the clamp still leaves one
    // worker.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker);
    // Both the text pass and the reading of jobErrors below need the workers finished.
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < jobs_.size(); ++i)
        if (hasText(jobs_[i]))
            SvgRasterizer::render(jobs_[i].svgText, jobs_[i].sourceName, jobs_[i].picture,
                                  jobErrors[i]);
    // Gathered by index, so the messages come in job order whichever thread finished first.
    for (auto& e : jobErrors)
        if (!e.empty()) errors_.push_back(e);
}

bool AtlasBaker::writeAtlas() {
    // Entry k of frames is the job that rectangle k belongs to. If job 1 of three is a picture
    // file, frames holds 0 and 2, and the two lists stay in step.
    std::vector<size_t> frames;
    std::vector<PackedRect> rects;
    for (size_t i = 0; i < jobs_.size(); ++i) {
        if (jobs_[i].pictureFile) continue;
        frames.push_back(i);
        PackedRect r;
        // The padding lies on both sides: a picture 100 wide asks for 104.
        r.w = jobs_[i].picture.width + 2 * kPadding;
        r.h = jobs_[i].picture.height + 2 * kPadding;
        rects.push_back(r);
    }
    int atlasW = 0, atlasH = 0;
    if (!AtlasPacker::pack(rects, kMaxAtlasSide, atlasW, atlasH)) {
        errors_.push_back(artDir_.string() + ": the frames do not fit into one " +
                          std::to_string(kMaxAtlasSide) + " x " + std::to_string(kMaxAtlasSide) +
                          " atlas; make pictures smaller or move large ones below files/");
        return false;
    }

    Picture atlas;
    atlas.width = atlasW;
    atlas.height = atlasH;
    atlas.rgba.assign(static_cast<size_t>(atlasW) * atlasH * 4, 0);
    nlohmann::json frameTable = nlohmann::json::object();
    for (size_t k = 0; k < frames.size(); ++k) {
        const Job& job = jobs_[frames[k]];
        const Picture& pic = job.picture;
        int ox = rects[k].x + kPadding, oy = rects[k].y + kPadding;
        // Copy with the edge pixels repeated into the padding.
        for (int y = -kPadding; y < pic.height + kPadding; ++y) {
            // Rows outside the picture take the nearest one inside: at height 10, y of -2 and -1
            // read row 0, and 10 and 11 read row 9. Columns work the same way.
            int sy = std::clamp(y, 0, pic.height - 1);
            for (int x = -kPadding; x < pic.width + kPadding; ++x) {
                int sx = std::clamp(x, 0, pic.width - 1);
                const uint8_t* s = &pic.rgba[(static_cast<size_t>(sy) * pic.width + sx) * 4];
                uint8_t* d = &atlas.rgba[(static_cast<size_t>(oy + y) * atlasW + (ox + x)) * 4];
                std::copy(s, s + 4, d);
            }
        }
        // The table gives the picture's own rectangle without its padding, so drawing a frame
        // shows none of the repeated edge.
        frameTable[job.name] = {{"x", ox}, {"y", oy}, {"w", pic.width}, {"h", pic.height}};
    }

    fs::path dir = dataDir_ / "ipad" / "images";
    fs::create_directories(dir);
    bool ok = writePng(dir / "image.png", atlas);
    if (!ok) errors_.push_back((dir / "image.png").string() + ": cannot be written");
    // nlohmann::json keeps object keys sorted, so the table's order does not depend on the order
    // in which frames were added.
    nlohmann::json plist = {{"texture", "image.png"}, {"frames", frameTable}};
    std::ofstream out(dir / "image.plist", std::ios::binary | std::ios::trunc);
    out << plist.dump(1) << '\n';
    if (!out) {
        errors_.push_back((dir / "image.plist").string() + ": cannot be written");
        ok = false;
    }
    return ok;
}

bool AtlasBaker::writePictureFiles() {
    bool ok = true;
    for (const auto& job : jobs_) {
        if (!job.pictureFile) continue;
        fs::path out = dataDir_ / job.name;
        fs::create_directories(out.parent_path());
        if (!writePng(out, job.picture)) {
            errors_.push_back(out.string() + ": cannot be written");
            ok = false;
        }
    }
    return ok;
}

bool AtlasBaker::writePng(const fs::path& file, const Picture& pic) {
    stbi_write_png_compression_level = 6;
    // The last argument is the length of a row in bytes: four per pixel, with no gap between rows.
    // stb returns 0 on failure.
    return stbi_write_png(file.string().c_str(), pic.width, pic.height, 4, pic.rgba.data(),
                          pic.width * 4) != 0;
}
