// frame_render: draws and presents one frame: scene, GUI, overlay text.
#pragma once

// Begins the frame with `clearColor` and draws everything without presenting it
// (readers of the back buffer look at it before `endScene`).
void drawFrame();

// Draws and presents one frame.
void renderFrame();
