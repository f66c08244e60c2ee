// A play field on the headless harness: the real game booted, then a play scene of the
// chosen level and mode built through the navigation, with item drops off unless a test
// turns them on. Time only moves by stepping frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/SceneHandler.h"
#include "engine/physics/Physics.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "pieces/Tags.h"
#include "play/PlayScene.h"
#include "support/Harness.h"

class PlayFixture : public ::testing::Test {
protected:
    struct Start {
        int level = 1;
        int mode = MODE_CLASSIC;
        engine::Size frame{768, 1024};
        bool drops = false;
        uint64_t seed = 1;
        std::string dataDir = {};  // "": the built data tree
    };

    void TearDown() override {
        harness.reset();
        GameOptions::instance() = GameOptions();
    }

    // Boots the game, waits for the main menu, then opens the play field.
    PlayScene* start(const Start& s) {
        GameOptions::instance() = GameOptions();
        GameOptions::instance().drops = s.drops;
        test::HarnessOptions options;
        options.frameSize = s.frame;
        options.seed = s.seed;
        options.dataDir = s.dataDir;
        // The scene factory outlives a harness; a fresh one loads the atlas again for this
        // game (the previous harness's reset emptied the frame cache).
        SceneHandler::destroyInstance();
        harness = std::make_unique<test::Harness>(options);
        harness->step(70);  // the logo's second
        harness->settle();
        GameManager* gm = GameManager::sharedGameManager();
        gm->session().setModeGame(s.mode);
        gm->session().setLevelPlaying(s.level);
        gm->goPlay();
        harness->settle();
        play = PlayScene::running();
        EXPECT_NE(play, nullptr);
        harness->step(1);  // the contact listener joins the world on the first frame
        return play;
    }
    PlayScene* start() { return start(Start{}); }

    GameManager* gm() const { return GameManager::sharedGameManager(); }
    MyBall* ball(size_t i = 0) const { return play->getBalls().at(i).get(); }

    // A touch on the paddle that lifts where it went down: a tap.
    void tapField() {
        const engine::Vec2 p =
            play->getPaddle() ? play->getPaddle()->getPosition() : engine::Vec2(384, 200);
        harness->touchDown(p);
        harness->touchUp(p);
    }
    // A touch on the paddle, a drag by dx and a last small step (each left out when 0; both
    // 0: a tap), then the release where the finger is.
    void dragAndRelease(float dx, float lastStep = 0.0f) {
        const engine::Vec2 p = play->getPaddle()->getPosition();
        harness->touchDown(p);
        engine::Vec2 at = p;
        if (dx != 0.0f) harness->touchMove(at = at + engine::Vec2(dx, 0));
        if (lastStep != 0.0f) harness->touchMove(at = at + engine::Vec2(lastStep, 0));
        harness->touchUp(at);
    }

    // The contact callback as the world calls it, A's shape first.
    void contact(engine::Node* a, engine::Node* b) {
        engine::PhysicsContact c(a, b);
        play->onContactBegin(c);
    }

    int effectCount(const std::string& file) const {
        const auto& calls = harness->audio().calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "playEffect " + file));
    }

    int childrenWithTag(int tag) const {
        int n = 0;
        for (engine::Node* c : play->getChildren()) n += c->getTag() == tag ? 1 : 0;
        return n;
    }

    std::unique_ptr<test::Harness> harness;
    PlayScene* play = nullptr;
};
