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

// Which state the loop is in at moments away from its edges; the flames show
// exactly while they are not out.
TEST(ScenePose, StatesThroughTheLoop)
{
    struct Case {
        double seconds;
        bool inhaling;
        bool blowing;
        bool out;
    };
    const Case cases[] = {
        {1.0, false, false, false},
        {2.0, true, false, false},
        {3.0, false, true, false},
        {3.5, false, true, true},
        {4.0, false, false, true},
        {4.2, false, false, false},
    };
    for (const Case &c : cases) {
        const ScenePose pose = scenePose(c.seconds);
        EXPECT_EQ(pose.inhaling, c.inhaling) << c.seconds;
        EXPECT_EQ(pose.blowing, c.blowing) << c.seconds;
        EXPECT_EQ(pose.out, c.out) << c.seconds;
        EXPECT_EQ(pose.flame.opacity, c.out ? 0 : 1) << c.seconds;
    }
}

TEST(ScenePose, LitFlamesFlicker)
{
    const ScenePose pose = scenePose(1.0);
    EXPECT_NE(pose.flicker, 0);
    EXPECT_DOUBLE_EQ(pose.flicker, flickerAt(1.0));
    EXPECT_DOUBLE_EQ(pose.flame.scaleX, 1 - pose.flicker);
    EXPECT_DOUBLE_EQ(pose.flame.scaleY, 1 + 2 * pose.flicker);
    EXPECT_DOUBLE_EQ(pose.flame.rotationDegrees, pose.flicker * 40);
}

TEST(ScenePose, BlowingAtThreeTiltsFlamesAndMovesBreath)
{
    const ScenePose pose = scenePose(3.0);
    EXPECT_EQ(pose.flame.rotationDegrees, 38);
    // 0.4 s into the blow the breath has travelled 48 points to the right.
    EXPECT_NEAR(pose.breath[0].x(), 198, 1e-9);
    EXPECT_NEAR(pose.breath[2].x(), 214, 1e-9);
    EXPECT_NEAR(pose.breath[1].y(), 170, 1e-9);
    EXPECT_GT(scenePose(3.2).breath[0].x(), pose.breath[0].x());
}

TEST(ScenePose, OutAtThreeAndAHalfFlattensFlamesAndStartsSmoke)
{
    const ScenePose pose = scenePose(3.5);
    EXPECT_EQ(pose.flame.scaleY, 0.05);
    EXPECT_NEAR(pose.smoke[0].x(), 274 + 0.2 * 14, 1e-9);
    EXPECT_NEAR(pose.smoke[0].y(), 112 - 0.2 * 50, 1e-9);
    EXPECT_NEAR(pose.smoke[1].x(), 312 + 0.2 * 14, 1e-9);
}

TEST(ScenePose, SmokeRisesAtFour)
{
    const ScenePose pose = scenePose(4.0);
    EXPECT_NEAR(pose.smoke[0].y(), 112 - 0.7 * 50, 1e-9);
    EXPECT_LT(pose.smoke[0].y(), scenePose(3.5).smoke[0].y());
}

TEST(ScenePose, FlamesBackAtFourPointTwo)
{
    const ScenePose pose = scenePose(4.2);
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
