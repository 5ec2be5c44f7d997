// GoogleTest built for mingw and linked statically.
#include <gtest/gtest.h>

#include <random>

TEST(Smoke, Runs)
{
    std::mt19937 engine(42);
    EXPECT_EQ(engine(), 1608637542u);
}
