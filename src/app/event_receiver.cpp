// event_receiver: the engine's input callback into plain state.
#include "app/event_receiver.h"

MyEventReceiver eventReceiver;

bool MyEventReceiver::OnEvent(const irr::SEvent& event) {
  if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
    unsigned key = static_cast<unsigned>(event.KeyInput.Key);
    if (key < KEY_STATE_COUNT) keyDown[key] = event.KeyInput.PressedDown;
    // Shift follows the modifier of every key event, so releasing another key keeps it.
    keyDown[irr::KEY_SHIFT] = event.KeyInput.Shift;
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
