// The item choice: slots filled in order within the gold, the refusal pulse, giving an
// item back, and paying at the play button.
#include "ScreensFixture.h"
#include "engine/core/Action.h"
#include "game/GameConstants.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "screens/ChoiceItem.h"

namespace screens_test {
namespace {

// Offer indices (btn_item_%i) and their prices.
constexpr int kThreeBalls = 0;  // 150
constexpr int kLife = 1;        // 200
constexpr int kSlowBall = 2;    // 100
constexpr int kBigBall = 3;     // 150
constexpr int kMagnet = 5;      // 100

class ChoiceItemTest : public ScreensTest {
protected:
    void open(int gold) {
        gm()->progress().setGold(gold);
        gm()->session().setModeGame(MODE_CLASSIC);
        go([&] { gm()->goChoiceItem(); });
        choice = screen<ChoiceItem>();
        ASSERT_NE(choice, nullptr);
    }
    void choose(int index) { tap("btn_item_" + std::to_string(index)); }
    std::vector<int> chosen() {
        return {choice->getChosenKinds().begin(), choice->getChosenKinds().end()};
    }
    bool pulsing() {
        engine::Node* cost = h().find("selecting/text_cost");
        return cost && cost->getActionByTag(ChoiceItem::kPulseTag) != nullptr;
    }
    bool slotFilled(int i) { return h().buttonEnabled("selecting/btn_" + std::to_string(i)); }

    ChoiceItem* choice = nullptr;
};

TEST_F(ChoiceItemTest, OpensWithThreeEmptySlotsAndTheGold) {
    gm()->session().setFirstitem({ITEM_LIFE, ITEM_MAGNET, ITEM_NONE});
    open(500);
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_NONE, ITEM_NONE, ITEM_NONE}));
    EXPECT_EQ(gm()->session().getFirstitem(), chosen());
    EXPECT_EQ(h().labelText("text_cost"), "m: 0");
    EXPECT_EQ(h().labelText("btn_coin/text_coin"), "500");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(slotFilled(i)) << i;
}

// 250 gold: magnet and three balls fit exactly; a third item pulses and changes nothing.
TEST_F(ChoiceItemTest, TwoHundredFiftyGoldBuysMagnetAndThreeBalls) {
    open(250);
    choose(kMagnet);
    choose(kThreeBalls);
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_MAGNET, ITEM_MANTA, ITEM_NONE}));
    EXPECT_EQ(gm()->session().getFirstitem(), chosen());
    EXPECT_EQ(h().labelText("text_cost"), "m: 250");
    EXPECT_EQ(choice->getGoldToPay(), 250);
    EXPECT_FALSE(h().buttonEnabled("btn_item_5"));
    EXPECT_FALSE(h().buttonBright("btn_item_5"));
    EXPECT_FALSE(pulsing());

    choose(kSlowBall);
    EXPECT_TRUE(pulsing());
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_MAGNET, ITEM_MANTA, ITEM_NONE}));
    EXPECT_EQ(h().labelText("text_cost"), "m: 250");
    EXPECT_TRUE(h().buttonEnabled("btn_item_2"));

    // The pulse does not stack and ends where it started.
    engine::Node* cost = h().find("selecting/text_cost");
    const float scale = cost->getScaleX();
    h().step(10);
    choose(kSlowBall);
    EXPECT_EQ(cost->getNumberOfRunningActions(), 1u);
    h().step(40);
    EXPECT_FALSE(pulsing());
    EXPECT_FLOAT_EQ(cost->getScaleX(), scale);
}

TEST_F(ChoiceItemTest, AFourthItemPulsesWithThreeSlotsFull) {
    open(1000);
    choose(kLife);
    choose(kBigBall);
    choose(kSlowBall);
    EXPECT_EQ(h().labelText("text_cost"), "m: 450");
    choose(kMagnet);
    EXPECT_TRUE(pulsing());
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_LIFE, ITEM_BIG_BALL, ITEM_SLOW_BALL}));
}

// Giving back the middle item empties slot 1; the next choice fills slot 1 again.
TEST_F(ChoiceItemTest, RemovingTheMiddleSlotFreesItForTheNextChoice) {
    open(1000);
    choose(kLife);
    choose(kBigBall);
    choose(kSlowBall);
    tap("selecting/btn_1");
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_LIFE, ITEM_NONE, ITEM_SLOW_BALL}));
    EXPECT_FALSE(slotFilled(1));
    EXPECT_TRUE(h().buttonEnabled("btn_item_3"));
    EXPECT_TRUE(h().buttonBright("btn_item_3"));
    EXPECT_EQ(h().labelText("text_cost"), "m: 300");

    choose(kMagnet);
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_LIFE, ITEM_MAGNET, ITEM_SLOW_BALL}));
    EXPECT_TRUE(slotFilled(1));
    EXPECT_EQ(gm()->session().getFirstitem(), chosen());
    EXPECT_EQ(choice->getGoldToPay(), 400);
}

// Starting items paid for are never lost: a restart from the pause popup before the first
// touch comes back to the item choice with them taken and paid, and the next attempt
// applies them at its first touch without charging again.
TEST_F(ChoiceItemTest, PaidItemsOutliveARestartBeforeTheFirstTouch) {
    open(600);
    choose(kLife);
    choose(kMagnet);
    tap("btn_play");
    h().step(kFadeFrames);
    ASSERT_EQ(sceneId(), SCENE_PLAY);
    EXPECT_EQ(gm()->progress().getGold(), 300);

    tap("btn_pause");
    h().step(70);
    tap("parent/btn_replay");
    h().step(kCloseFrames);
    tap("parent/btn_yes");
    h().step(kCloseFrames + kFadeFrames);
    ASSERT_EQ(sceneId(), SCENE_CHOICE_ITEM);
    choice = screen<ChoiceItem>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(chosen(), (std::vector<int>{ITEM_LIFE, ITEM_MAGNET, ITEM_NONE}));
    EXPECT_EQ(gm()->session().getFirstitem(), chosen());
    EXPECT_TRUE(slotFilled(0));
    EXPECT_TRUE(slotFilled(1));
    EXPECT_FALSE(h().buttonEnabled("btn_item_1"));  // taken
    EXPECT_FALSE(h().buttonEnabled("btn_item_5"));
    EXPECT_EQ(h().labelText("text_cost"), "m: 0");
    EXPECT_EQ(h().labelText("btn_coin/text_coin"), "300");

    // One more item is paid for on its own; the two taken are not charged again.
    choose(kSlowBall);
    EXPECT_EQ(h().labelText("text_cost"), "m: 100");
    tap("btn_play");
    h().step(kFadeFrames);
    EXPECT_EQ(gm()->progress().getGold(), 200);
    auto* play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    h().tap(gm()->getOrigin() + engine::Vec2(gm()->getVisibleSize().width / 2, 500));
    h().step(2);
    EXPECT_EQ(play->results().getLives(), 2);  // the life was applied
    // Applied: nothing is owed any more, the home screen gives nothing back.
    go([&] { gm()->goMainMenu(); });
    EXPECT_EQ(gm()->progress().getGold(), 200);
}

// Paid items not applied are given back: one taken out of its slot at once, the others
// when the player goes to another level or home.
TEST_F(ChoiceItemTest, PaidItemsNotUsedAreRefunded) {
    struct Case {
        const char* name;
        int levelAfter;  // 0: the main menu
        int goldAfter;
    };
    for (const Case& c : {Case{"another level", 2, 600}, Case{"home", 0, 600}}) {
        SCOPED_TRACE(c.name);
        gm()->session().setLevelPlaying(1);
        open(600);
        choose(kLife);
        choose(kThreeBalls);
        tap("btn_play");
        h().step(kFadeFrames);
        EXPECT_EQ(gm()->progress().getGold(), 250);
        // Left before the first touch, back on the item choice of the same level.
        go([&] { gm()->goChoiceItem(); });
        choice = screen<ChoiceItem>();
        ASSERT_NE(choice, nullptr);
        tap("selecting/btn_0");  // the life given back: its 200 coins return
        EXPECT_EQ(gm()->progress().getGold(), 450);
        EXPECT_EQ(h().labelText("btn_coin/text_coin"), "450");
        EXPECT_EQ(chosen(), (std::vector<int>{ITEM_NONE, ITEM_MANTA, ITEM_NONE}));
        EXPECT_TRUE(h().buttonEnabled("btn_item_1"));
        if (c.levelAfter > 0) {
            gm()->session().setLevelPlaying(c.levelAfter);
            go([&] { gm()->goChoiceItem(); });
            EXPECT_EQ(screen<ChoiceItem>()->getChosenKinds()[0], ITEM_NONE);
        } else {
            go([&] { gm()->goMainMenu(); });
        }
        EXPECT_EQ(gm()->progress().getGold(), c.goldAfter);
    }
}

struct PayCase {
    const char* name;
    int gold;
    std::vector<int> items;
    int goldAfter;
};

void PrintTo(const PayCase& c, std::ostream* os) { *os << c.name; }

class ChoiceItemPay : public ChoiceItemTest, public ::testing::WithParamInterface<PayCase> {};

// Play pays the slots and starts the level; a total equal to the gold leaves 0.
TEST_P(ChoiceItemPay, PlayPaysTheChosenItemsAndStarts) {
    const PayCase& c = GetParam();
    open(c.gold);
    for (int index : c.items) choose(index);
    tap("btn_play");
    EXPECT_EQ(gm()->progress().getGold(), c.goldAfter);
    EXPECT_EQ(sceneId(), SCENE_PLAY);
}

INSTANTIATE_TEST_SUITE_P(Gold, ChoiceItemPay,
                         ::testing::Values(PayCase{"exact", 250, {kMagnet, kThreeBalls}, 0},
                                           PayCase{"nothing_chosen", 0, {}, 0},
                                           PayCase{"change_left", 1000, {kLife}, 800}),
                         [](const ::testing::TestParamInfo<PayCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace screens_test
