// event_receiver: records keyboard and mouse state for the main loops to poll.
// The one instance, `eventReceiver`, is handed to the engine at device creation.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#define KEY_STATE_COUNT 255

class MyEventReceiver : public irr::IEventReceiver {
 public:
  ~MyEventReceiver() override {}
  // Stores key and mouse state; always false so the engine still handles every event.
  bool OnEvent(const irr::SEvent& event) override;
  // The stored down state of one key (false for codes outside the table).
  virtual bool IsKeyDown(irr::EKEY_CODE keyCode) const;

  uint8_t leftButton;
  uint8_t rightButton;
  int32_t mouseX;
  int32_t mouseY;
  float wheel;  // sum of all wheel deltas since start, never reset
  bool keyDown[KEY_STATE_COUNT];
};

extern MyEventReceiver eventReceiver;
