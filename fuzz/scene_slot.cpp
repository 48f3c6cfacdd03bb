// Fuzz target: arbitrary bytes as a scene loaded into a slot on the engine's null driver:
// its objects, lights and emitters made, shown, evaluated at odd times, drawn (so that the
// particle nodes emit), hidden as an extra and unloaded. Input starting with "FORM" is an
// IFF scene, anything else a baked text scene; the first byte's low bit makes it an extra.
// A mesh, a particle image and a height map wait in the working directory under the names
// the seeds use.
#include <irrlicht/irrlicht.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/engine_singletons.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "null_engine.h"
#include "platform/ini_file.h"
#include "scene/iff_reader.h"
#include "scratch_files.h"

using namespace irr;

namespace {

void returnFromFatalError(const char*) {}

void writeFile(const char* name, const char* text) {
  FILE* f = fopen(name, "wb");
  if (!f) return;
  fputs(text, f);
  fclose(f);
}

void writeImage(const char* name, u32 w, u32 h) {
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(w, h));
  image->fill(video::SColor(255, 128, 64, 32));
  driver->writeImageToFile(image, name);
  image->drop();
}

// The program's singletons on the null driver, and a directory of its own (removed at exit).

struct Target {
  Target() {
    std::string dir = makeScratchDirectory("scene_slot");
    if (!getcwd(home, sizeof home) || chdir(dir.c_str()) != 0) abort();
    startNullEngine();
    writeFile("box.layer1.x",
              "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    writeFile("walk.layer1.x",
              "xof 0303txt 0032\nFrame Bone { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n"
              "AnimationSet { Animation { {Bone} AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, "
              "50;3;9.0,0.0,0.0;;; } } }\n");
    // Baked scenes name their meshes without the layer.
    writeFile("box.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    writeImage("spark.bmp", 4, 4);
    writeImage("land.terrain_height.bmp", 9, 5);
    workDir = dir;
    leave();
  }
  // The fuzzer's own paths are relative to where it started.
  void enter() { (void)!chdir(workDir.c_str()); }
  void leave() { (void)!chdir(home); }
  char home[4096];
  std::string workDir;
};

// A baked text scene may declare a million meshes or frames in a few bytes; past the lists'
// 1000 ids a slot visits no item anyway, and a scene of that size is the scene reader's matter
// (its own target reads every such file).
bool declaresHugeCounts(const char* path) {
  IniFile* ini = iniLoad(path, INI_DEFAULT_MAX_BYTES);
  if (!ini) return false;
  long long frames = (long long)iniGetInt(ini, "Scene:frameend", 0) - iniGetInt(ini, "Scene:framestart", 0);
  bool huge = iniGetInt(ini, "Scene:totalmeshs", 0) > 2000 || iniGetInt(ini, "Scene:totallights", 0) > 2000 ||
              frames > 100000;
  iniFree(ini);
  return huge;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  setIffFatalHandler(returnFromFatalError);
  static FILE* quiet = freopen("/dev/null", "w", stdout);
  (void)quiet;
  target.enter();
  bool iff = size >= 4 && memcmp(data, "FORM", 4) == 0;
  const char* path = iff ? "fuzz.volq" : "fuzz.lws.ini";
  FILE* f = fopen(path, "wb");
  if (!f) {
    target.leave();
    return 0;
  }
  fwrite(data, 1, size, f);
  fclose(f);
  int32_t isExtra = size > 4 ? data[4] & 1 : 0;
  if ((iff || !declaresHugeCounts(path)) && loadSceneSlot(path, 0, 1, 0, 0, 0, "fuzz", isExtra) == 0) {
    showSceneSlot(0);
    for (int32_t t : {-1000, 0, 17, 1000, 123456, INT32_MAX, INT32_MIN}) evaluateSceneSlot(0, t);
    // Drawn at a few engine times, the particle nodes emit and age what the scene asks for.
    for (u32 ms : {16u, 32u, 1000u, 1016u}) {
      device->getTimer()->setTime(ms);
      driver->beginScene(true, true, video::SColor(0));
      sceneManager->drawAll();
      driver->endScene();
    }
    hideExtraSlot(0);
    showExtraEmitters(0);
    hideSceneSlot(0);
    unloadSceneSlot(0);
  }
  remove(path);
  target.leave();
  return 0;
}
