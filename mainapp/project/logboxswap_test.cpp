/*
 * Checks that an entry logged while a swap lives goes to the front log alone, and that the
 * project's log pointer is restored both at the end of a scope and after a throw.
 */
#include "mainapp/project/logboxswap.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(LogBoxSwap, TheFrontLogTakesTheEntriesAndTheEarlierLogIsBackOnEveryWayOut) {
    Project p;
    MemoryErrorLog earlier, front;
    p.logBox = &earlier;
    {
        LogBoxSwap swap(p, front);
        p.logError(kErrorNumber, "cmdLoadTopography", "in front");
    }
    EXPECT_EQ(p.logBox, &earlier);
    ASSERT_EQ(front.entries().size(), 1u);
    EXPECT_TRUE(earlier.entries().empty());

    auto failing = [&] {
        LogBoxSwap swap(p, front);
        throw std::runtime_error("the load failed");
    };
    EXPECT_THROW(failing(), std::runtime_error);
    EXPECT_EQ(p.logBox, &earlier);
}
