// engine_test_window: the program's own device (through the window harness) for the
// engine-addition tests, with the engine's log lines kept and clip-space quads drawn.
#pragma once

#include <irrlicht/irrlicht.h>

#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "support/window_harness.h"

struct EngineTestWindow : irr::IEventReceiver {
  irr::IrrlichtDevice* window = nullptr;
  irr::video::IVideoDriver* video = nullptr;
  irr::IEventReceiver* next = nullptr;
  std::vector<std::string> logLines;

  // Starts the device as the program does; `window` stays null when that fails.
  explicit EngineTestWindow(int width = 64, int height = 64) {
    if (startTestDevice(width, height) != 0) return;
    window = device;
    video = driver;
    next = window->getEventReceiver();
    window->setEventReceiver(this);
  }
  ~EngineTestWindow() override {
    if (window) stopTestDevice();
  }

  // Keeps the engine's log lines and passes every event on to the program's receiver.
  bool OnEvent(const irr::SEvent& event) override {
    if (event.EventType == irr::EET_LOG_TEXT_EVENT) logLines.push_back(event.LogEvent.Text);
    return next ? next->OnEvent(event) : false;
  }

  int count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : logLines) n += l == line;
    return n;
  }

  // Identity transforms: vertices are given in clip space.
  void useClipSpace() {
    const irr::core::matrix4 identity;
    video->setTransform(irr::video::ETS_PROJECTION, identity);
    video->setTransform(irr::video::ETS_VIEW, identity);
    video->setTransform(irr::video::ETS_WORLD, identity);
  }

  // A quad over the whole frame in one vertex colour.
  void drawFullQuad(const irr::video::SMaterial& material, irr::video::SColor colour) {
    using irr::video::S3DVertex;
    const S3DVertex vertices[4] = {
        S3DVertex(-1, -1, 0, 0, 0, -1, colour, 0, 1), S3DVertex(1, -1, 0, 0, 0, -1, colour, 1, 1),
        S3DVertex(1, 1, 0, 0, 0, -1, colour, 1, 0), S3DVertex(-1, 1, 0, 0, 0, -1, colour, 0, 0)};
    const irr::u16 indices[6] = {0, 1, 2, 0, 2, 3};
    useClipSpace();
    video->setMaterial(material);
    video->drawIndexedTriangleList(vertices, 4, indices, 2);
  }

  // One pixel of the back buffer (x, y from the top-left corner), read before endScene.
  irr::video::SColor backBufferPixel(int x, int y) {
    FrameImage frame;
    readBackBuffer(&frame);
    return irr::video::SColor(framePixel(&frame, x, y));
  }
};
