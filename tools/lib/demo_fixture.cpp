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

std::string glowingCubeX(float half) {
  static const float colours[6][3] = {{1, 0.2f, 0.2f}, {0.2f, 1, 0.2f}, {0.2f, 0.4f, 1},
                                      {1, 1, 0.2f},    {1, 0.2f, 1},    {0.2f, 1, 1}};
  // Corners by bits: x = bit 0, y = bit 1, z = bit 2; faces wound clockwise from outside.
  // Each face has its own four vertices, so no vertex is shared between two materials.
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                                  {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
  std::string text = "xof 0303txt 0032\nMesh cube {\n 24;\n";
  char line[160];
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      int c = faces[f][k];
      snprintf(line, sizeof line, " %g;%g;%g;%s\n", (c & 1) ? half : -half, (c & 2) ? half : -half,
               (c & 4) ? half : -half, (f == 5 && k == 3) ? ";" : ",");
      text += line;
    }
  }
  text += " 12;\n";
  for (int f = 0; f < 6; f++) {
    int v = 4 * f;
    snprintf(line, sizeof line, " 3;%d,%d,%d;, 3;%d,%d,%d;%s\n", v, v + 1, v + 2, v, v + 2, v + 3, f < 5 ? "," : ";");
    text += line;
  }
  text += " MeshMaterialList { 6; 12; 0,0,1,1,2,2,3,3,4,4,5,5;\n";
  for (const float* c : colours) {
    snprintf(line, sizeof line, "  Material { 0.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; %g;%g;%g;; }\n", c[0], c[1], c[2]);
    text += line;
  }
  text += " }\n}\n";
  return text;
}

static std::vector<float> hold(int frames, float value) { return std::vector<float>(size_t(frames), value); }

// Values from `start` growing by `step` per frame.
static std::vector<float> ramp(int frames, float start, float step) {
  std::vector<float> values(size_t(frames), start);
  for (int i = 0; i < frames; i++) values[size_t(i)] = start + step * static_cast<float>(i);
  return values;
}

static std::string itemName(const DemoSquare& s) { return s.name.empty() ? s.source : s.name; }

static void itemChannels(IffWriter* w, const std::string& item, int frames, const DemoSquare& s) {
  iffOpenGroup(w, "Volq.World:" + item);
  iffChannel(w, "Position.X", ramp(frames, s.x, s.slide[0]));
  iffChannel(w, "Position.Y", ramp(frames, s.y, s.slide[1]));
  iffChannel(w, "Position.Z", ramp(frames, s.z, s.slide[2]));
  iffChannel(w, "Rotation.H", ramp(frames, 0, s.spin / 57.29577951308232f));
  iffChannel(w, "Rotation.P", hold(frames, s.tilt / 57.29577951308232f));
  iffChannel(w, "Rotation.B", hold(frames, 0));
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
  DemoSquare camera;  // no spin, no tilt
  camera.z = scene.cameraZ;
  camera.slide[0] = 0;
  itemChannels(&w, "camera", frames, camera);
  return iffEndForm(&w);
}

}  // namespace volq_tools
