// volq-sample-write DIR: writes the content of the bundled sample demo into DIR: the IFF
// scenes and their .x meshes in DIR/scenes, the loading picture DIR/loading.png and the tune as
// DIR/music/sample.wav (the sample ships it encoded as sample.mp3). The ".demo.ini" beside
// them is written by hand.
#include <irrlicht/irrlicht.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "iff_writer.h"
#include "wav_writer.h"

using namespace volq_tools;

static bool writeText(const std::string& path, const std::string& text) {
  return iffWriteFile(path, std::vector<uint8_t>(text.begin(), text.end())) == 0;
}

static DemoSquare item(const std::string& source, const std::string& name, float x, float y, float z) {
  DemoSquare s;
  s.source = source;
  s.name = name;
  s.x = x;
  s.y = y;
  s.z = z;
  s.slide[0] = 0;
  return s;
}

static DemoScene emptyScene(int frameEnd, float r, float g, float b, float cameraZ) {
  DemoScene scene;
  scene.frameEnd = frameEnd;
  scene.backdrop[0] = r;
  scene.backdrop[1] = g;
  scene.backdrop[2] = b;
  scene.cameraZ = cameraZ;
  return scene;
}

// Five cubes in a row drifting towards the camera, each spinning at its own pace.
static DemoScene introScene() {
  DemoScene scene = emptyScene(360, 0.02f, 0.04f, 0.15f, -40.0f);
  for (int i = 0; i < 5; i++) {
    DemoSquare cube = item("cube", "cube (" + std::to_string(i + 1) + ")", -14.0f + 7.0f * i, 0, 20);
    cube.slide[2] = -0.06f;
    cube.spin = 1.5f + 0.75f * i;
    cube.tilt = 25.0f;
    scene.squares.push_back(cube);
  }
  return scene;
}

// Cubes rising through a purple sky on two rows.
static DemoScene riseScene() {
  DemoScene scene = emptyScene(200, 0.14f, 0.02f, 0.16f, -45.0f);
  for (int i = 0; i < 8; i++) {
    float x = -17.5f + 5.0f * i;
    float y = (i % 2) ? -22.0f : -30.0f;
    DemoSquare cube = item("cube", "cube (" + std::to_string(i + 1) + ")", x, y, (i % 2) ? 6.0f : 0.0f);
    cube.slide[1] = 0.2f + 0.02f * (i % 3);
    cube.spin = (i % 2) ? -4.0f : 3.0f;
    cube.tilt = (i % 2) ? -30.0f : 30.0f;
    scene.squares.push_back(cube);
  }
  return scene;
}

// A bright bar crossing the view in front of the camera.
static DemoScene overlayScene() {
  DemoScene scene = emptyScene(120, 0, 0, 0, -25.0f);
  DemoSquare bar = item("bar", "bar", -20.0f, -7.0f, 0);
  bar.slide[0] = 0.35f;
  scene.squares.push_back(bar);
  return scene;
}

// A 160 x 24 bar fading from blue to orange in a light frame, written through the engine.
static bool writeLoadingPicture(const std::string& path) {
  irr::IrrlichtDevice* nullDevice = irr::createDevice(irr::video::EDT_NULL);
  if (!nullDevice) return false;
  irr::video::IVideoDriver* video = nullDevice->getVideoDriver();
  irr::video::IImage* image = video->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(160, 24));
  for (unsigned y = 0; y < 24; y++) {
    for (unsigned x = 0; x < 160; x++) {
      bool frame = x < 2 || y < 2 || x >= 158 || y >= 22;
      unsigned r = 40 + x * 215 / 160, g = 60 + x * 80 / 160, b = 200 - x * 170 / 160;
      image->setPixel(x, y, frame ? irr::video::SColor(255, 230, 230, 240) : irr::video::SColor(255, r, g, b));
    }
  }
  bool ok = video->writeImageToFile(image, path.c_str());
  image->drop();
  nullDevice->drop();
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: volq-sample-write DIR\n");
    return 1;
  }
  std::string dir = argv[1];
  mkdir((dir + "/scenes").c_str(), 0755);
  mkdir((dir + "/music").c_str(), 0755);
  bool ok = iffWriteFile(dir + "/scenes/intro.volq", demoSceneIff(introScene())) == 0 &&
            iffWriteFile(dir + "/scenes/rise.volq", demoSceneIff(riseScene())) == 0 &&
            iffWriteFile(dir + "/scenes/overlay.volq", demoSceneIff(overlayScene())) == 0 &&
            writeText(dir + "/scenes/cube.layer1.x", glowingCubeX(2.0f)) &&
            writeText(dir + "/scenes/bar.layer1.x", glowingSquareX(1.5f, 1.0f, 0.85f, 0.3f));
  // A minor pentatonic over A, F, C and G; 48 notes of a quarter second.
  const double A3 = 220.0, C4 = 261.63, D4 = 293.66, E4 = 329.63, G4 = 392.0, A4 = 440.0, C5 = 523.25;
  std::vector<double> phrase = {A4, E4, C4, E4, G4, E4, D4, C4, A3, C4, E4, G4, A4, 0, G4, E4};
  std::vector<double> notes;
  for (int r = 0; r < 3; r++) notes.insert(notes.end(), phrase.begin(), phrase.end());
  notes[44] = C5;
  notes[47] = 0;
  std::vector<double> bass = {110.0, 87.31, 130.81, 98.0};
  ok = ok && writeText(dir + "/music/sample.wav", tuneWav(notes, bass, 250)) &&
       writeLoadingPicture(dir + "/loading.png");
  if (!ok) {
    fprintf(stderr, "volq-sample-write: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
