// runtime_test_support: fixtures of the scene runtime tests.
#include "runtime_test_support.h"

#include <unistd.h>

#include <cstdio>

#include "common/engine_singletons.h"
#include "support/test_paths.h"

using namespace irr;

// The directory is named runtime_<suite>_<test>. The chdir result is checked with EXPECT, so on
// failure the test reports it and goes on in whatever directory was current.
std::string enterTestScratch() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = scratchDirectory(std::string("runtime_") + info->test_suite_name() + "_" + info->name());
  EXPECT_EQ(chdir(dir.c_str()), 0);
  return dir;
}

// Faces wound clockwise seen from outside, as the engine's front faces are.
static std::string cubeMesh(float half, float r, float g, float b) {
  char text[2048];
  float h = half;
  // Vertex i has +h in x when bit 0 of i is set, in y when bit 1 is set and in z when bit 2 is
  // set: vertex 0 is (-h,-h,-h), 3 is (h,h,-h) and 7 is (h,h,h). There are twelve triangles, two
  // per face, all using material 0. Its face colour (r,g,b,1) is repeated as its emissive colour,
  // and its power and specular are zero.
  snprintf(text, sizeof text,
           "Mesh {\n 8;\n"
           " %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n"
           " %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;;\n"
           " 12;\n"
           " 3;0,2,3;, 3;0,3,1;, 3;4,5,7;, 3;4,7,6;, 3;0,4,6;, 3;0,6,2;,\n"
           " 3;1,3,7;, 3;1,7,5;, 3;0,1,5;, 3;0,5,4;, 3;2,6,7;, 3;2,7,3;;\n"
           " MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;\n"
           "  Material { %g;%g;%g;1.0;; 0.0; 0.0;0.0;0.0;; %g;%g;%g;; } }\n"
           "}\n",
           -h, -h, -h, h, -h, -h, -h, h, -h, h, h, -h, -h, -h, h, h, -h, h, -h, h, h, h, h, h, r, g,
           b, r, g, b);
  return text;
}

std::string cubeXText(float half, float r, float g, float b) {
  // The header line marks the text form of the .x format.
  return "xof 0303txt 0032\n" + cubeMesh(half, r, g, b);
}

std::string animatedCubeXText(float half) {
  // The frame's matrix is the identity, so the cube starts where it would stand unframed. The
  // AnimationKey of type 2 (position) has two keys, at frames 0 and 100.
  return "xof 0303txt 0032\nFrame Bone {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0,"
         " 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n" +
         cubeMesh(half, 1, 1, 1) +
         "}\nAnimationSet Move { Animation { {Bone} AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;,"
         " 100;3;100.0,0.0,0.0;;; } } }\n";
}

void writeFileHere(const std::string& name, const std::string& text) { writeTextFile(name, text); }

void writeImageHere(const std::string& name, int w, int h, video::SColor colour) {
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(w, h));
  image->fill(colour);
  // A failed write is reported with EXPECT and does not stop the test. The drop releases the
  // reference that createImage handed out.
  EXPECT_TRUE(driver->writeImageToFile(image, name.c_str()));
  image->drop();
}

// Frames of the scene being written: channels that hold still need a value on each.
static int sceneFrames = 1;

// The length comes from sceneFrames, so this must be called from inside a writeIffSceneHere body.
// Called before any scene, it gives one value. Called elsewhere, it gives as many values as the
// last scene written has frames.
std::vector<float> iffHold(float value) { return std::vector<float>(size_t(sceneFrames), value); }

void writeIffSceneHere(const std::string& name, int frameEnd, float fps, int renderOpts,
                       const std::function<void(IffWriter*)>& body) {
  // Frames run from 0 to frameEnd inclusive, so frameEnd 30 gives 31 values per channel, as
  // ramp(31, ...) does in the tests.
  sceneFrames = frameEnd + 1;
  IffWriter w;
  iffBeginForm(&w);
  // Every scene starts at frame 0, and only its end, rate and render options vary.
  iffSceneInfo(&w, 0, frameEnd, fps, true, renderOpts);
  body(&w);
  std::vector<uint8_t> bytes = iffEndForm(&w);
  // The writer's overflow flag is checked before the bytes are written out.
  EXPECT_FALSE(w.sizeOverflow);
  EXPECT_EQ(iffWriteFile(name, bytes), 0);
}

void iffObjectLayer(IffWriter* w, const std::string& name, const std::string& source, int numPoints,
                    int shadowOpts) {
  iffOpenChunk(w, "OBJE");
  iffStringChunk(w, "NAME", name);
  iffStringChunk(w, "FNAM", source + ".lwo");
  iffOpenChunk(w, "PRPS");
  iffPropInt(w, "numPoints", numPoints);
  // A cube's six polygons when it has points, and none for a null layer.
  iffPropInt(w, "numPolygons", numPoints ? 6 : 0);
  iffPropInt(w, "shadowOpts", shadowOpts);
  // Chunks close innermost first: PRPS here, then OBJE.
  iffCloseChunk(w);
  iffCloseChunk(w);
}

void iffChannelGroup(IffWriter* w, const std::string& name,
                     const std::vector<std::pair<std::string, std::vector<float>>>& channels) {
  iffOpenGroup(w, name);
  for (const auto& c : channels) iffChannel(w, c.first, c.second);
  // A group is closed with the same call that closes a chunk.
  iffCloseChunk(w);
}

void iffItemAt(IffWriter* w, const std::string& item, float x, float y, float z, float h, float p,
               float b, float scale) {
  iffChannelGroup(w, "Volq.World:" + item,
                  {{"Position.X", iffHold(x)}, {"Position.Y", iffHold(y)}, {"Position.Z", iffHold(z)},
                   {"Rotation.H", iffHold(h)}, {"Rotation.P", iffHold(p)}, {"Rotation.B", iffHold(b)},
                   {"Scale.X", iffHold(scale)}, {"Scale.Y", iffHold(scale)}, {"Scale.Z", iffHold(scale)}});
}

void iffCamera(IffWriter* w, const std::string& name, float fovDegrees) {
  iffOpenChunk(w, "CAME");
  iffStringChunk(w, "NAME", name);
  iffOpenChunk(w, "PRPS");
  // Degrees to radians: 60 degrees gives about 1.0472.
  float radians = fovDegrees / 57.29577951308232f;
  iffPropFloatPair(w, "fovAngles", radians, radians);
  iffCloseChunk(w);
  iffCloseChunk(w);
}

int countRootNodes(scene::ESCENE_NODE_TYPE type) {
  int count = 0;
  // Only direct children of the root are counted. Nodes nested under other nodes are not.
  for (scene::ISceneNode* node : sceneManager->getRootSceneNode()->getChildren()) {
    if (node->getType() == type) count++;
  }
  return count;
}
