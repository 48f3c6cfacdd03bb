// demo_fixture: the square's faces in both windings; scenes as "SCEN", "BKDR", "OBJE" and
// "CAME" records with one channel group per item.
#include "demo_fixture.h"

#include <cstdio>

#include "iff_writer.h"

namespace volq_tools {

std::string glowingSquareX(float half, float r, float g, float b) {
  char text[1024];
  snprintf(text, sizeof text,
           "xof 0303txt 0032\n"
           "Mesh square {\n 4;\n %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;;\n"
           " 4;\n 3;0,1,2;, 3;0,2,3;, 3;0,2,1;, 3;0,3,2;;\n"
           " MeshMaterialList { 1; 4; 0,0,0,0;;\n"
           "  Material { 0.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; %g;%g;%g;; } }\n"
           "}\n",
           -half, -half, -half, half, half, half, half, -half, r, g, b);
  return text;
}

static std::vector<float> hold(int frames, float value) { return std::vector<float>(size_t(frames), value); }

static void itemChannels(IffWriter* w, const std::string& item, int frames, const std::vector<float>& x, float y,
                         float z) {
  iffOpenGroup(w, "Volq.World:" + item);
  iffChannel(w, "Position.X", x);
  iffChannel(w, "Position.Y", hold(frames, y));
  iffChannel(w, "Position.Z", hold(frames, z));
  for (const char* name : {"Rotation.H", "Rotation.P", "Rotation.B"}) iffChannel(w, name, hold(frames, 0));
  for (const char* name : {"Scale.X", "Scale.Y", "Scale.Z"}) iffChannel(w, name, hold(frames, 1));
  iffCloseChunk(w);
}

std::vector<uint8_t> demoSceneIff(const DemoScene& scene) {
  int frames = scene.frameEnd + 1;
  IffWriter w;
  iffBeginForm(&w);
  iffOpenChunk(&w, "SCEN");
  iffStringChunk(&w, "NAME", "scene");
  iffOpenChunk(&w, "PRPS");
  iffPropInt(&w, "frameStart", 0);
  iffPropInt(&w, "frameEnd", scene.frameEnd);
  iffPropFloat(&w, "framesPerSecond", scene.fps);
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  iffOpenChunk(&w, "BKDR");
  iffOpenChunk(&w, "PRPS");
  iffPropVector(&w, "zenith", scene.backdrop[0], scene.backdrop[1], scene.backdrop[2]);
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  for (const DemoSquare& s : scene.squares) {
    iffOpenChunk(&w, "OBJE");
    iffStringChunk(&w, "NAME", s.source);
    iffStringChunk(&w, "FNAM", s.source + ".lwo");
    iffOpenChunk(&w, "PRPS");
    iffPropInt(&w, "numPoints", 4);
    iffPropInt(&w, "numPolygons", 2);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }

  iffOpenChunk(&w, "CAME");
  iffStringChunk(&w, "NAME", "camera");
  iffOpenChunk(&w, "PRPS");
  float radians = scene.fovDegrees / 57.29577951308232f;
  iffPropFloatPair(&w, "fovAngles", radians, radians);
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  for (const DemoSquare& s : scene.squares) {
    std::vector<float> x = hold(frames, s.x);
    if (s.slides)
      for (int i = 0; i < frames; i++) x[size_t(i)] = s.x + static_cast<float>(i);
    itemChannels(&w, s.source, frames, x, s.y, s.z);
  }
  itemChannels(&w, "camera", frames, hold(frames, 0), 0, scene.cameraZ);
  return iffEndForm(&w);
}

}  // namespace volq_tools
