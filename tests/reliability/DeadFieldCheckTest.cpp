// The long runners' check that a play field is never left dead (no ball in play or resting,
// no popup, no change of screen) and that a won level never ends as a game over afterwards.
// Outside testers found both behind the back key on the result popups, which used to give
// the finished field back: the check must see them when they are made by hand, and must not
// call the field's own pauses (a bomb's, a popup's) dead.
#include <string>
#include <vector>

#include "Invariants.h"
#include "play/PlayFixture.h"
#include "screens/PopupParent.h"

namespace {

class DeadFieldCheck : public PlayFixture {
protected:
    // Steps frame by frame, checking after each as the runners do; keeps the lines about a
    // dead field or a lost win.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            harness->step(1);
            check();
        }
    }
    void check() {
        std::vector<std::string> lines;
        invariants.check(lines);
        for (const std::string& l : lines)
            if (l.find("dead") != std::string::npos || l.find("won") != std::string::npos)
                failures.push_back(l);
    }
    // The ball in play falls out of the field.
    void loseTheBall() {
        ball()->setPosition(300, gm()->getOrigin().y - 10.0f);
        frames(1);
    }
    // What the back key on a result popup used to do: the popup goes, the field resumes.
    void closeThePopupOntoTheField() {
        for (engine::Node* c : harness->scene()->getChildren()) {
            if (auto* p = dynamic_cast<PopupParent*>(c)) {
                p->removeFromParentAndCleanup(true);
                break;
            }
        }
        gm()->goResume(play);
    }

    Invariants invariants;
    std::vector<std::string> failures;
};

TEST_F(DeadFieldCheck, AFinishedFieldGivenBackIsCalled) {
    struct Case {
        const char* what;
        bool won;
    };
    for (const Case& c : {Case{"after the last life", false}, Case{"after a win", true}}) {
        SCOPED_TRACE(c.what);
        failures.clear();
        invariants = Invariants();
        harness.reset();  // one harness at a time
        start({.level = 2});
        frames(2);
        if (c.won) play->results().GameWin();
        loseTheBall();
        if (!c.won) loseTheBall();  // the spare life, then the last
        ASSERT_FALSE(gm()->session().getIsAtPlayingScene());
        frames(30);
        EXPECT_TRUE(failures.empty()) << failures.front();  // the result popup is up
        closeThePopupOntoTheField();
        if (c.won) {
            // The balls of the won level fall: its last one is a game over.
            loseTheBall();
            loseTheBall();
            ASSERT_STREQ(play->results().getStats().result, "over");
        }
        frames(5);
        ASSERT_FALSE(failures.empty());
        EXPECT_NE(
            failures.front().find(c.won ? "won level ended as a game over" : "the field is dead"),
            std::string::npos)
            << failures.front();
    }
}

// A bomb leaves the field without paddle or ball for its pause, also across a pause popup;
// then a new ball comes. Not dead.
TEST_F(DeadFieldCheck, ABombsPauseIsNotDead) {
    start({.level = 2});
    frames(2);
    play->powerUps().BombAction();
    ASSERT_TRUE(play->getBalls().empty());
    frames(60);
    gm()->goPause(play);
    gm()->goShowPopup(play, POPUP_PAUSE);
    frames(300);
    closeThePopupOntoTheField();
    frames(120);
    EXPECT_FALSE(play->getBalls().empty());
    EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
