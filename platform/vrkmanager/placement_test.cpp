// Where the batch manager's window opens: clear of the top of the screen, where the main program keeps its
// menu and tool bar, unless the user left it elsewhere; and the place kept in its INI store.
#include "platform/vrkmanager/placement.h"

#include "engine/testsupport/scratchfolder.h"
#include "platform/settings/inistore.h"

#include <gtest/gtest.h>

using vrkmanager::ScreenRect;

TEST(ManagerPlacement, OpensAtTheBottomUnlessTheUserLeftItOnTheScreen) {
    // With the wanted size of 1300 by 300 the fallback frame is x = (1600 - 1300) / 2 = 150 and y
    // = 1000 - 300 - 8 = 692, the numbers that return in the cases below.
    const ScreenRect screen{0, 0, 1600, 1000};
    constexpr int kTitle = 30;
    struct Case {
        const char *name;
        ScreenRect screen;
        std::optional<ScreenRect> remembered;
        ScreenRect frame;
    };
    // The cases around the title bar sit just past its limits: y = -10 is above the screen, and
    // 980 + 30 = 1010 is below its 1000 lines. The screen to the right starts at x 1600, so its
    // result also shows that the screen's own corner is added.
    const Case cases[] = {
        {"first opening: bottom, centred", screen, std::nullopt, {150, 692, 1300, 300}},
        {"left on the screen: there", screen, ScreenRect{40, 60, 900, 400}, {40, 60, 900, 400}},
        {"left half off to the right: there, its title bar still in reach",
         screen,
         ScreenRect{1450, 500, 900, 400},
         {1450, 500, 900, 400}},
        {"left on a screen no longer there: the bottom",
         screen,
         ScreenRect{2000, 100, 900, 400},
         {150, 692, 1300, 300}},
        {"title bar above the screen: the bottom",
         screen,
         ScreenRect{40, -10, 900, 400},
         {150, 692, 1300, 300}},
        {"title bar below the screen: the bottom",
         screen,
         ScreenRect{40, 980, 900, 400},
         {150, 692, 1300, 300}},
        {"larger than the screen: cut to it", screen, ScreenRect{0, 0, 2400, 1400}, {0, 0, 1600, 1000}},
        {"an empty frame: the bottom", screen, ScreenRect{40, 60, 0, 0}, {150, 692, 1300, 300}},
        {"a screen to the right, under a panel",
         ScreenRect{1600, 30, 1280, 994},
         std::nullopt,
         {1600, 30 + 994 - 300 - 8, 1280, 300}},
        {"a screen lower than the window", ScreenRect{0, 0, 800, 250}, std::nullopt, {0, 0, 800, 250}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The wanted size is the same for all cases; the screen and the remembered frame are what
        // vary.
        const ScreenRect frame = vrkmanager::openingFrame(c.screen, 1300, 300, c.remembered, kTitle);
        // Compared field by field, so that a failure names the number that is off.
        EXPECT_EQ(frame.x, c.frame.x);
        EXPECT_EQ(frame.y, c.frame.y);
        EXPECT_EQ(frame.width, c.frame.width);
        EXPECT_EQ(frame.height, c.frame.height);
    }
}

TEST(ManagerPlacement, TheStoreKeepsTheFrameAndIgnoresAnyNumberThatDoesNotReadWhole) {
    const auto dir = freshTestFolder("vrkplace");
    quarvo::IniStore store((dir / "VRKmanager.ini").string());
    // A store without the four keys gives no frame, rather than one of zeros.
    EXPECT_EQ(vrkmanager::rememberedFrame(store), std::nullopt);
    ASSERT_TRUE(vrkmanager::rememberFrame(store, {-12, 700, 1200, 280}));
    // A second store opened from the path shows that the frame reached the file and not just the
    // first store's memory. The -12 shows that a negative corner survives, as on a window pushed
    // over the left edge.
    EXPECT_EQ(vrkmanager::rememberedFrame(quarvo::IniStore(store.path())), (ScreenRect{-12, 700, 1200, 280}));
    // One value for each way to fail: characters left over, nothing to read, a stop at the "e",
    // and a number too large for int.
    for (const char *bad : {"12a", "", "1e3", "99999999999"}) {
        SCOPED_TRACE(bad);
        quarvo::IniStore damaged(store.path());
        // Left, Width and Height stay good, so one bad number is enough to drop the whole frame.
        damaged.setValue("Window", "Top", bad);
        EXPECT_EQ(vrkmanager::rememberedFrame(damaged), std::nullopt);
    }
}
