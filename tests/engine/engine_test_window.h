// engine_test_window: a small OpenGL device for the engine-addition tests, with the
// system's material renderers installed, the engine's log lines kept, and the back buffer
// read before the frame ends.
#pragma once

#include <irrlicht/irrlicht.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "app/engine_singletons.h"
#include "engine/engine_additions.h"

struct EngineTestWindow : irr::IEventReceiver {
  irr::IrrlichtDevice* window = nullptr;
  irr::video::IVideoDriver* video = nullptr;
  std::vector<std::string> logLines;

  explicit EngineTestWindow(irr::u32 width = 64, irr::u32 height = 64) {
    window = irr::createDevice(irr::video::EDT_OPENGL, irr::core::dimension2du(width, height),
                               32, false, false, false, this);
    if (!window) return;
    video = window->getVideoDriver();
    device = window;  // the engine singletons' device, whose logger the system uses
    driver = video;
    installMaterialAdditions(video);
  }
  ~EngineTestWindow() override {
    if (!window) return;
    device = nullptr;
    driver = nullptr;
    window->drop();
  }

  bool OnEvent(const irr::SEvent& event) override {
    if (event.EventType == irr::EET_LOG_TEXT_EVENT) logLines.push_back(event.LogEvent.Text);
    return false;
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

  // One pixel of the back buffer (x from the left, y from the bottom) as 0..255 RGBA.
  irr::video::SColor backBufferPixel(int x, int y) {
    unsigned char rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return irr::video::SColor(rgba[3], rgba[0], rgba[1], rgba[2]);
  }
};
