// event_receiver: the engine's input callback into plain state.
#include "screen/event_receiver.h"

MyEventReceiver eventReceiver;

// The X11 device posts Shift_L and Shift_R as KEY_LSHIFT and KEY_RSHIFT with the modifier as it
// was before the event, so a Shift key's own press reads as not held and its release as held.
static bool isShiftKey(unsigned key) {
  return key == irr::KEY_SHIFT || key == irr::KEY_LSHIFT || key == irr::KEY_RSHIFT;
}

bool MyEventReceiver::OnEvent(const irr::SEvent& event) {
  if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
    unsigned key = static_cast<unsigned>(event.KeyInput.Key);
    if (key < KEY_STATE_COUNT) keyDown[key] = event.KeyInput.PressedDown;
    if (isShiftKey(key)) {
      // A Shift key's own event: held while any Shift key is down, this one included.
      keyDown[irr::KEY_SHIFT] = (key == irr::KEY_SHIFT && event.KeyInput.PressedDown) ||
                                keyDown[irr::KEY_LSHIFT] || keyDown[irr::KEY_RSHIFT];
    } else {
      // Any other key: the modifier, so releasing another key while Shift is held keeps it.
      keyDown[irr::KEY_SHIFT] = event.KeyInput.Shift;
    }
  } else if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
    if (event.MouseInput.Event == irr::EMIE_MOUSE_WHEEL) wheel += event.MouseInput.Wheel;
    mouseX = event.MouseInput.X;
    mouseY = event.MouseInput.Y;
    leftButton = (event.MouseInput.ButtonStates & irr::EMBSM_LEFT) ? 1 : 0;
    rightButton = (event.MouseInput.ButtonStates & irr::EMBSM_RIGHT) ? 1 : 0;
  }
  return false;
}

bool MyEventReceiver::IsKeyDown(irr::EKEY_CODE keyCode) const {
  unsigned key = static_cast<unsigned>(keyCode);
  return key < KEY_STATE_COUNT ? keyDown[key] : false;
}
