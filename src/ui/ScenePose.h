#pragma once

#include <QPointF>

#include <array>

// Where everything in the anniversary scene is at a given moment. The scene is
// a pure function of the clock: the same time always gives the same picture,
// and it repeats every five seconds.
namespace pellamy::ui {

inline constexpr double sceneLoopSeconds = 5.0;

struct FlamePose {
    double scaleX = 1;
    double scaleY = 1;
    double rotationDegrees = 0; // about the flame's bottom centre
    double opacity = 1;
};

struct ScenePose {
    double phase = 0; // seconds into the loop
    bool inhaling = false;
    bool blowing = false;
    bool out = false; // flames out, smoke rising
    double flicker = 0;
    FlamePose flame;
    // Centres in the scene's 420 x 340 frame; only meaningful while `out`
    // (smoke) or `blowing` (breath).
    std::array<QPointF, 2> smoke{};
    std::array<QPointF, 3> breath{};
};

ScenePose scenePose(double seconds);

} // namespace pellamy::ui
