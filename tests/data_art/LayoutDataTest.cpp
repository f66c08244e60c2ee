// The layout files: each holds the named children the game looks up, where it looks for
// them; popups block touches; no button offers a desktop service that does nothing; the
// map, the play field and the shield keep the geometry the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ArtData.h"

using namespace artdata;

namespace {

TEST(LayoutData, EveryLayoutIsALayoutDocument) {
    for (const char* file : kLayouts) {
        SCOPED_TRACE(file);
        auto doc = layout(file);
        ASSERT_TRUE(doc.is_object());
        EXPECT_EQ(doc.value("format", ""), "tessellon-layout");
        EXPECT_TRUE(doc["root"].is_object());
    }
}

TEST(LayoutData, RequiredChildrenAreWhereTheGameLooks) {
    for (const auto& r : kRequired) {
        SCOPED_TRACE(std::string(r.file) + ": " + r.path);
        auto doc = layout(r.file);
        ASSERT_TRUE(doc.is_object());
        EXPECT_NE(path(doc["root"], r.path), nullptr);
    }
}

TEST(LayoutData, ItemChoiceOffersEightButtons) {
    auto root = layout("ChoiceItemScene.csb")["root"];
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(child(root, "btn_item_" + std::to_string(i)), nullptr) << i;
    // a ninth would be wired to an offer that does not exist
    EXPECT_EQ(child(root, "btn_item_8"), nullptr);
}

// Desktop services do nothing, so their buttons must not be shown.
TEST(LayoutData, NoButtonForServicesTheDesktopLacks) {
    const std::set<std::string> banned = {"btn_score", "btn_facebook", "btn_rate", "btn_share",
                                          "btn_leaderboard"};
    for (const char* file : kLayouts) {
        auto doc = layout(file);
        std::vector<const nlohmann::json*> nodes;
        collect(doc["root"], nodes);
        for (auto* n : nodes) EXPECT_EQ(banned.count(n->value("name", "")), 0u) << file;
    }
}

TEST(LayoutData, PopupsBlockTouchesWithAFullScreenPanelUnderTheirPanel) {
    for (const char* file : kLayouts) {
        std::string f = file;
        if (f.rfind("popup_", 0) != 0) continue;
        SCOPED_TRACE(f);
        auto root = layout(f)["root"];
        const nlohmann::json* dim = nullptr;
        for (const auto& c : root["children"])
            if (c.value("type", "") == "panel" && c.value("swallowTouches", false) &&
                c.contains("percentSize") && c["percentSize"] == nlohmann::json::array({1, 1}))
                dim = &c;
        ASSERT_NE(dim, nullptr);
        const nlohmann::json* panel = child(root, "parent");
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(dim->value("name", ""), "parent");  // it must not slide away with the panel
        EXPECT_LT(dim->value("z", 0), panel->value("z", 0));
    }
}

TEST(LayoutData, LabelsUseTheGameFont) {
    for (const char* file : kLayouts) {
        auto doc = layout(file);
        std::vector<const nlohmann::json*> nodes;
        collect(doc["root"], nodes);
        for (auto* n : nodes) {
            if (n->value("type", "") == "label") {
                EXPECT_EQ(n->value("font", ""), "Comfortaa-Bold.ttf") << file << " " << n->dump();
            }
        }
    }
    std::ifstream font(dataPath("fonts/Comfortaa-Bold.ttf"));
    EXPECT_TRUE(font.good());
}

// Map geometry: the root is six visible heights; page g is the band [g, g + 1) x 1024.
TEST(LayoutData, MapHoldsOneButtonPerLevelWellInsideItsPage) {
    auto root = layout("MapLevel_0.csb")["root"];
    const double pageH = 1024.0, mapH = 6 * pageH;
    std::vector<std::pair<double, double>> centres;
    for (int k = 0;; ++k) {
        const nlohmann::json* b = child(root, "btn_level_" + std::to_string(k));
        if (!b) {
            EXPECT_EQ(k, 39) << "level buttons end early";
            break;
        }
        SCOPED_TRACE(k);
        ASSERT_TRUE(b->contains("percentPosition"));
        ASSERT_NE(child(*b, "text_level"), nullptr);
        double x = (*b)["percentPosition"][0], y = (*b)["percentPosition"][1].get<double>() * mapH;
        // on screen whatever the frame's width, and clear of the page's fixed buttons
        // (top) and of its edges, so the page that opens on it shows it whole
        EXPECT_GE(x, 0.1);
        EXPECT_LE(x, 0.9);
        double inPage = std::fmod(y, pageH);
        EXPECT_GE(inPage, 80.0);
        EXPECT_LE(inPage, 880.0);
        centres.emplace_back(x, y);
    }
    EXPECT_EQ(child(root, "btn_level_39"), nullptr);
    // Levels climb the map in order; neighbours never overlap even on the narrowest frame
    // (buttons are 116 points, scaled by 472 / 768 there; heights stay 1024).
    for (size_t i = 1; i < centres.size(); ++i) {
        EXPECT_GT(centres[i].second, centres[i - 1].second) << i;
        for (size_t j = 0; j < i; ++j) {
            double dx = (centres[i].first - centres[j].first) * 472,
                   dy = centres[i].second - centres[j].second;
            EXPECT_GE(std::hypot(dx, dy), 116 * 472.0 / 768 + 4) << i << " and " << j;
        }
    }
    // The map moves these two by (3 - page) x 1024 when it opens: they belong on page 3.
    for (const char* name : {"btn_backtomain", "btn_coin"}) {
        const nlohmann::json* b = child(root, name);
        ASSERT_NE(b, nullptr) << name;
        double y = (*b)["percentPosition"][1].get<double>() * mapH;
        EXPECT_EQ(static_cast<int>(y / pageH), 3) << name;
    }
}

TEST(LayoutData, PlayFieldWallsAndBarSitWhereThePiecesExpect) {
    auto root = layout("PlayScene.csb")["root"];
    struct Wall {
        const char* name;
        double x, y;
    };
    for (const Wall& w :
         {Wall{"wall_0", 753, 512}, Wall{"wall_1", 15, 512}, Wall{"wall_2", 384, 980}}) {
        const nlohmann::json* n = child(root, w.name);
        ASSERT_NE(n, nullptr) << w.name;
        EXPECT_NEAR((*n)["percentPosition"][0].get<double>() * 768, w.x, 0.01) << w.name;
        EXPECT_NEAR((*n)["percentPosition"][1].get<double>() * 1024, w.y, 0.01) << w.name;
        EXPECT_EQ((*n)["anchor"], nlohmann::json::array({0.5, 0.5})) << w.name;
    }
    // No other child may carry "wall" in its name: it would become a wall too.
    int walls = 0;
    for (const auto& c : root["children"])
        if (c.value("name", "").find("wall") != std::string::npos) ++walls;
    EXPECT_EQ(walls, 3);
}

// The shield pieces tile the field between the side walls (x 30 .. 738) with no gap a ball
// could slip through, below the paddle's line (0.2 of the height).
TEST(LayoutData, ShieldSpansTheFieldBelowThePaddle) {
    auto root = layout("scurity.csb")["root"];
    auto atlas = readJson(dataPath("ipad/images/image.plist"));
    std::vector<std::pair<double, double>> spans;
    for (const auto& c : root["children"]) {
        std::string frame = c.value("frame", "");
        ASSERT_TRUE(atlas["frames"].contains(frame)) << frame;
        double w = atlas["frames"][frame]["w"], h = atlas["frames"][frame]["h"];
        double x = c["percentPosition"][0].get<double>() * 768,
               y = c["percentPosition"][1].get<double>() * 1024;
        EXPECT_LT(y + h / 2, 0.2 * 1024 - 16) << "a piece overlaps the paddle's line";
        EXPECT_GT(y - h / 2, 0.0);
        spans.emplace_back(x - w / 2, x + w / 2);
    }
    ASSERT_FALSE(spans.empty());
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans.front().first, 30.0, 0.5);
    EXPECT_NEAR(spans.back().second, 738.0, 0.5);
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_NEAR(spans[i].first, spans[i - 1].second, 0.5) << i;
}

}  // namespace
