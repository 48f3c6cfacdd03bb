// overlay: up to three lines of text drawn over each frame.
// A caller formats into `overlayText`, then queues it with `pushOverlayLine`.
#pragma once

#define OVERLAY_TEXT_SIZE 256
#define OVERLAY_LINE_SIZE 512
#define OVERLAY_LINES_DRAWN 3

extern char overlayText[OVERLAY_TEXT_SIZE];

// Queues the current `overlayText` for the next frame; a fourth line in a frame is never drawn.
void pushOverlayLine();

// Draws the queued lines in white with the overlay font and empties the queue.
void drawOverlayLines();
