#pragma once

namespace pellamy::ui {

// Chooses how the window is drawn; call it once the application object
// exists and before the first window is made.
//
// With a graphics card: OpenGL with 4x multisampling, so that shapes (the
// pebbles, the dashed drop zone, the icons, the scene) have smooth edges.
// Where the only OpenGL is a software rasteriser (llvmpipe and its kind, as on
// a machine without a GPU or a virtual display), Qt Quick's own software
// renderer: it repaints only what changed and antialiases shapes itself,
// where OpenGL on the CPU would redraw the whole window on every frame.
// A renderer the user asked for (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept.
void chooseRenderer();

// Whether the window is drawn by the CPU (a software renderer or a software
// OpenGL), as chooseRenderer() found; animations then run at a modest rate.
bool drawnOnCpu();

} // namespace pellamy::ui
