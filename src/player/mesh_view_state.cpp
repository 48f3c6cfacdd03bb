// mesh_view_state: drag, arrow keys and wheel to turn and distance, clock to frame.
#include "player/mesh_view_state.h"

void beginMeshViewState(MeshViewState* view, float depth, const MeshViewInput* input, int32_t frames,
                        uint32_t now) {
  *view = MeshViewState{};
  // A depth of exactly 0 falls back to 20, so the start distance and every move step below still
  // scale with a nonzero size.
  view->r = depth == 0.0f ? 20.0f : depth;
  // The camera starts one and a half depths in front: a depth of 20 gives z = -30.
  view->z = -1.5f * view->r;
  // The cursor and wheel as they stand at the start become the reference points, so the first step
  // sees no movement in input that was already there.
  view->dragX = input->mouseX;
  view->dragY = input->mouseY;
  view->lastWheel = static_cast<int32_t>(input->wheel);
  // A count below 1 becomes 1, which meshViewFrameOffset treats as a static mesh.
  view->frames = frames < 1 ? 1 : frames;
  view->t0 = now;
}

int stepMeshViewState(MeshViewState* view, const MeshViewInput* input) {
  int changes = 0;
  // Only a left-button-only press drags; pressing both buttons ends the drag like a release.
  if (input->leftButton && !input->rightButton) {
    // The first pass of a press only records the cursor, so the jump from wherever it was before
    // the press does not turn the object.
    if (!view->dragging) {
      view->dragging = 1;
      view->dragX = input->mouseX;
      view->dragY = input->mouseY;
    } else {
      if (input->mouseX != view->dragX) {
        // Half a degree per pixel, against the move: 40 pixels to the right lower rotY by 20.
        view->rotY -= (input->mouseX - view->dragX) * 0.5f;
        view->dragX = input->mouseX;
        changes |= MESH_VIEW_TURNED;
      }
      if (input->mouseY != view->dragY) {
        view->rotX -= (input->mouseY - view->dragY) * 0.5f;
        view->dragY = input->mouseY;
        changes |= MESH_VIEW_TURNED;
      }
    }
  } else {
    view->dragging = 0;
  }
  // One degree per pass while an arrow is held; Left wins when both are held.
  if (input->keyLeft) {
    view->rotY += 1.0f;
    changes |= MESH_VIEW_TURNED;
  } else if (input->keyRight) {
    view->rotY -= 1.0f;
    changes |= MESH_VIEW_TURNED;
  }

  // The wheel total is cut to whole notches, and each notch moves z by a twentieth of the depth:
  // depth 20 and two notches give z += 2.
  int32_t w = static_cast<int32_t>(input->wheel);
  if (w != view->lastWheel) {
    view->z += view->r * static_cast<float>(w - view->lastWheel) / 20.0f;
    view->lastWheel = w;
    changes |= MESH_VIEW_MOVED;
  }
  // An arrow key moves half as far as a wheel notch, r/40 per pass.
  if (input->keyUp) {
    view->z -= view->r / 40.0f;
    changes |= MESH_VIEW_MOVED;
  } else if (input->keyDown) {
    view->z += view->r / 40.0f;
    changes |= MESH_VIEW_MOVED;
  }
  return changes;
}

float meshViewFrameOffset(const MeshViewState* view, uint32_t now) {
  // Loop length in ms at 30 frames per second: 60 frames give 2000 ms.
  uint32_t loopMs = static_cast<uint32_t>(view->frames) * 1000u / 30u;
  if (view->frames <= 1 || loopMs == 0) return 0.0f;
  // Unsigned subtraction keeps the elapsed time right across a clock wrap; 2500 ms in a 2000 ms
  // loop gives local 500, which is 15 frames.
  uint32_t local = (now - view->t0) % loopMs;
  return static_cast<float>(local) * 30.0f / 1000.0f;
}
