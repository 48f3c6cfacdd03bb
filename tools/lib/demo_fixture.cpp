// demo_fixture: the square's faces in both windings; scenes as "SCEN", "BKDR", "OBJE" and
// "CAME" records with one channel group per item.
#include "demo_fixture.h"

#include <cstdio>

#include "iff_writer.h"

namespace volq_tools {

// The corners go (-h,-h), (-h,h), (h,h), (h,-h). Faces 0,1,2 and 0,2,3 are repeated with their
// winding reversed, so the square is drawn from either side. All four faces use material 0, whose
// last colour is the emissive one.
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

// Values from `start` growing by `step` per frame.
static std::vector<float> ramp(int frames, float start, float step) {
  // Every value starts as `start` and is then overwritten, so a frame count of 0 gives an empty
  // vector.
  std::vector<float> values(size_t(frames), start);
  // For example, start 2 and step 0.5 over 3 frames gives 2, 2.5, 3.
  for (int i = 0; i < frames; i++) values[size_t(i)] = start + step * static_cast<float>(i);
  return values;
}

static std::string itemName(const DemoSquare& s) { return s.name.empty() ? s.source : s.name; }

static void itemChannels(IffWriter* w, const std::string& item, int frames, const DemoSquare& s) {
  iffOpenGroup(w, "Volq.World:" + item);
  iffChannel(w, "Position.X", ramp(frames, s.x, s.slide[0]));
  iffChannel(w, "Position.Y", ramp(frames, s.y, s.slide[1]));
  iffChannel(w, "Position.Z", ramp(frames, s.z, s.slide[2]));
  // Degrees are turned into radians by dividing by 180/pi. The spin grows per frame while the tilt
  // is held at one value.
  iffChannel(w, "Rotation.H", ramp(frames, 0, s.spin / 57.29577951308232f));
  iffChannel(w, "Rotation.P", hold(frames, s.tilt / 57.29577951308232f));
  iffChannel(w, "Rotation.B", hold(frames, 0));
  for (const char* name : {"Scale.X", "Scale.Y", "Scale.Z"}) iffChannel(w, name, hold(frames, 1));
  iffCloseChunk(w);
}

std::vector<uint8_t> demoSceneIff(const DemoScene& scene) {
  // Frames run from 0 to frameEnd inclusive, so the default frameEnd of 30 gives 31 values per
  // channel.
  int frames = scene.frameEnd + 1;
  IffWriter w;
  iffBeginForm(&w);
  iffSceneInfo(&w, 0, scene.frameEnd, scene.fps);

  iffOpenChunk(&w, "BKDR");
  iffOpenChunk(&w, "PRPS");
  iffPropVector(&w, "zenith", scene.backdrop[0], scene.backdrop[1], scene.backdrop[2]);
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  // Each square's NAME is written through itemName, the same name its channel group uses later, so
  // the two stay matched.
  for (const DemoSquare& s : scene.squares) {
    iffOpenChunk(&w, "OBJE");
    iffStringChunk(&w, "NAME", itemName(s));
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

  for (const DemoSquare& s : scene.squares) itemChannels(&w, itemName(s), frames, s);
  // The camera starts from a default square, so X and Y are 0. Zeroing slide[0] removes the
  // default one-unit-per-frame slide and keeps the camera still.
  DemoSquare camera;  // no spin, no tilt
  camera.z = scene.cameraZ;
  camera.slide[0] = 0;
  itemChannels(&w, "camera", frames, camera);
  return iffEndForm(&w);
}

}  // namespace volq_tools
