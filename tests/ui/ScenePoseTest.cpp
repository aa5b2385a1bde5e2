#include "ui/ScenePose.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellamy::ui;

namespace {
double flickerAt(double t)
{
    return 0.06 * std::sin(11 * t) + 0.04 * std::sin(17 * t);
}
} // namespace

TEST(ScenePose, LitAtOne)
{
    const ScenePose pose = scenePose(1.0);
    EXPECT_FALSE(pose.inhaling);
    EXPECT_FALSE(pose.blowing);
    EXPECT_FALSE(pose.out);
    EXPECT_EQ(pose.flame.opacity, 1);
    EXPECT_NE(pose.flicker, 0);
    EXPECT_DOUBLE_EQ(pose.flicker, flickerAt(1.0));
    EXPECT_DOUBLE_EQ(pose.flame.scaleX, 1 - pose.flicker);
    EXPECT_DOUBLE_EQ(pose.flame.scaleY, 1 + 2 * pose.flicker);
    EXPECT_DOUBLE_EQ(pose.flame.rotationDegrees, pose.flicker * 40);
}

TEST(ScenePose, InhalingAtTwoWithFlamesLit)
{
    const ScenePose pose = scenePose(2.0);
    EXPECT_TRUE(pose.inhaling);
    EXPECT_FALSE(pose.blowing);
    EXPECT_FALSE(pose.out);
    EXPECT_EQ(pose.flame.opacity, 1);
}

TEST(ScenePose, BlowingAtThreeTiltsFlamesAndMovesBreath)
{
    const ScenePose pose = scenePose(3.0);
    EXPECT_FALSE(pose.inhaling);
    EXPECT_TRUE(pose.blowing);
    EXPECT_FALSE(pose.out);
    EXPECT_EQ(pose.flame.rotationDegrees, 38);
    EXPECT_EQ(pose.flame.opacity, 1);
    // 0.4 s into the blow the breath has travelled 48 points to the right.
    EXPECT_NEAR(pose.breath[0].x(), 198, 1e-9);
    EXPECT_NEAR(pose.breath[2].x(), 214, 1e-9);
    EXPECT_NEAR(pose.breath[1].y(), 170, 1e-9);
    EXPECT_GT(scenePose(3.2).breath[0].x(), pose.breath[0].x());
}

TEST(ScenePose, BlowingAndOutAtThreeAndAHalf)
{
    const ScenePose pose = scenePose(3.5);
    EXPECT_TRUE(pose.blowing);
    EXPECT_TRUE(pose.out);
    EXPECT_EQ(pose.flame.opacity, 0);
    EXPECT_EQ(pose.flame.scaleY, 0.05);
    EXPECT_NEAR(pose.smoke[0].x(), 274 + 0.2 * 14, 1e-9);
    EXPECT_NEAR(pose.smoke[0].y(), 112 - 0.2 * 50, 1e-9);
    EXPECT_NEAR(pose.smoke[1].x(), 312 + 0.2 * 14, 1e-9);
}

TEST(ScenePose, SmokeRisesAtFourWithoutBreath)
{
    const ScenePose pose = scenePose(4.0);
    EXPECT_FALSE(pose.blowing);
    EXPECT_FALSE(pose.inhaling);
    EXPECT_TRUE(pose.out);
    EXPECT_EQ(pose.flame.opacity, 0);
    EXPECT_NEAR(pose.smoke[0].y(), 112 - 0.7 * 50, 1e-9);
    EXPECT_LT(pose.smoke[0].y(), scenePose(3.5).smoke[0].y());
}

TEST(ScenePose, FlamesBackAtFourPointTwo)
{
    const ScenePose pose = scenePose(4.2);
    EXPECT_FALSE(pose.out);
    EXPECT_FALSE(pose.blowing);
    EXPECT_EQ(pose.flame.opacity, 1);
    EXPECT_DOUBLE_EQ(pose.flame.scaleY, 1 + 2 * pose.flicker);
}

TEST(ScenePose, LoopsEveryFiveSeconds)
{
    // (Away from the edges of the states, where a sum of floating-point
    // seconds may land either side.)
    for (double phase : {1.0, 2.0, 3.0, 3.5, 4.0, 4.3}) {
        const ScenePose later = scenePose(phase + 5 * 1000);
        const ScenePose first = scenePose(phase);
        EXPECT_NEAR(later.phase, phase, 1e-6);
        EXPECT_EQ(later.inhaling, first.inhaling) << phase;
        EXPECT_EQ(later.blowing, first.blowing) << phase;
        EXPECT_EQ(later.out, first.out) << phase;
    }
    // The flicker follows the clock itself, not the phase.
    EXPECT_DOUBLE_EQ(scenePose(5001.0).flicker, flickerAt(5001.0));
    // Before the clock's reference the loop still runs forwards.
    EXPECT_NEAR(scenePose(-1.0).phase, 4.0, 1e-9);
}
