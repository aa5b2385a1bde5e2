/*
 * Computes the whole pose from one time. The loop phase picks the inhale, blow and flames-out
 * windows, while the flicker uses the unwrapped time and so does not restart with each loop.
 */
#include "ScenePose.h"

#include <cmath>

namespace pellamy::ui {

namespace {
constexpr double blowTiltDegrees = 38.0;
constexpr double outFlameHeight = 0.05;
}

ScenePose scenePose(double t)
{
    ScenePose pose;
    // For t = -1, fmod gives -1, and the step below makes the phase 4.
    pose.phase = std::fmod(t, sceneLoopSeconds);
    if (pose.phase < 0) // a clock before its reference still loops forwards
        pose.phase += sceneLoopSeconds;
    const double phase = pose.phase;

    pose.inhaling = phase > 1.8 && phase < 2.6;
    pose.blowing = phase >= 2.6 && phase < 3.6;
    // This overlaps the end of blowing, so from 3.3 to 3.6 the flame is both tilted and out.
    pose.out = phase >= 3.3 && phase < 4.2;
    pose.flicker = 0.06 * std::sin(11 * t) + 0.04 * std::sin(17 * t);

    pose.flame.scaleX = 1 - pose.flicker;
    pose.flame.scaleY = pose.out ? outFlameHeight : 1 + 2 * pose.flicker;
    pose.flame.rotationDegrees = pose.blowing ? blowTiltDegrees : pose.flicker * 40;
    pose.flame.opacity = pose.out ? 0 : 1;

    // This is negative before 3.3, which puts the smoke below its start; it is only read while
    // out.
    const double sinceOut = phase - 3.3;
    const double smokeStartX[2] = {274, 312};
    for (int i = 0; i < 2; ++i)
        pose.smoke[i] = QPointF(smokeStartX[i] + sinceOut * 14, 112 + sinceOut * -50);

    const double sinceBlow = phase - 2.6;
    for (int i = 0; i < 3; ++i)
        pose.breath[i] = QPointF(150 + 8 * i + sinceBlow * 120, 158 + 12 * i);
    return pose;
}

} // namespace pellamy::ui
