// engine::createInit: the arguments reach init, a refused init leaves nothing behind, and
// an accepted object lives until the frame's pool lets it go.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/CreateInit.h"
#include "engine/core/Ref.h"

namespace {

int alive = 0;

class Made : public engine::Ref {
public:
    Made() { ++alive; }
    ~Made() override { --alive; }
    bool init(const std::string& file, int kind) {
        name = file;
        number = kind;
        return !file.empty();
    }
    std::string name;
    int number = 0;
};

class Hidden : public engine::Ref {
public:
    bool init() { return true; }

private:
    Hidden() = default;
    template <typename T, typename... Args>
    friend T* engine::createInit(Args&&...);
};

TEST(CreateInit, HandsTheArgumentsToInitAndDropsWhatInitRefuses) {
    engine::drainAutoreleasePool();
    alive = 0;
    Made* made = engine::createInit<Made>(std::string("popup_pause.csb"), 7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "popup_pause.csb");
    EXPECT_EQ(made->number, 7);
    // Autoreleased: one reference, which the pool holds until the frame ends.
    EXPECT_EQ(made->getReferenceCount(), 1u);
    made->retain();
    engine::drainAutoreleasePool();
    EXPECT_EQ(alive, 1);
    made->release();
    EXPECT_EQ(alive, 0);

    // A refused init: nullptr, and the object is already gone.
    EXPECT_EQ(engine::createInit<Made>(std::string(), 3), nullptr);
    EXPECT_EQ(alive, 0);
    engine::drainAutoreleasePool();
    EXPECT_EQ(alive, 0);

    // A class with a private constructor that names the helper as a friend.
    EXPECT_NE(engine::createInit<Hidden>(), nullptr);
    engine::drainAutoreleasePool();
}

}  // namespace
