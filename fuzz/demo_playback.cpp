// Fuzz target: arbitrary bytes as a ".demo.ini", loaded and played on the engine's null
// driver: every part's music and scenes loaded, the timeline stepped through odd clock values
// (jumps, wrap-arounds) until the demo ends, then everything released. A scene with a square,
// an overlay scene and a tune wait in the working directory under the names the seeds use.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "demo_fixture.h"
#include "iff_writer.h"
#include "null_engine.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "scene/iff_reader.h"
#include "wav_writer.h"
#include "scratch_files.h"

namespace {

void returnFromFatalError(const char*) {}

void writeBytes(const std::string& name, const std::string& bytes) {
  iffWriteFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The null engine in a directory of its own holding the demo's files (removed at exit).
struct Target {
  Target() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = makeScratchDirectory("demo_playback");
    mkdir((dir + "/sub").c_str(), 0700);
    startNullEngine();
    volq_tools::DemoScene scene;
    scene.frameEnd = 20;
    volq_tools::DemoSquare square;
    square.source = "sq";
    scene.squares.push_back(square);
    iffWriteFile(dir + "/a.volq", volq_tools::demoSceneIff(scene));
    iffWriteFile(dir + "/sub/b.volq", volq_tools::demoSceneIff(scene));
    writeBytes(dir + "/sq.layer1.x", volq_tools::glowingSquareX(1, 1, 1, 1));
    writeBytes(dir + "/sub/sq.layer1.x", volq_tools::glowingSquareX(1, 1, 1, 1));
    writeBytes(dir + "/m.wav", volq_tools::toneWav(50, 440));
    if (!getcwd(home, sizeof home)) abort();
    // Traces of the scene loads would drown the fuzzer's own lines.
    setIffFatalHandler(returnFromFatalError);
    if (!freopen("/dev/null", "w", stdout)) abort();
  }
  // Loading a demo makes its directory current; the fuzzer's paths are relative to home.
  void returnHome() { (void)!chdir(home); }
  std::string dir;
  char home[4096];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  std::string path = target.dir + "/fuzz.demo.ini";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  std::unique_ptr<DemoScript> script(new DemoScript{});
  if (prepareDemo(script.get(), path.c_str()) == 0) {
    DemoTimeline timeline;
    beginDemoTimeline(&timeline, 0xFFFFFF00u);  // the clock wraps during the demo
    const uint32_t steps[] = {0, 1, 16, 100, 999, 5000, 40000, 1u << 20, 0x7FFFFFFFu, 0x80000000u};
    uint32_t now = 0xFFFFFF00u;
    for (int pass = 0; pass < 200; pass++) {
      now += steps[pass % 10];
      if (stepDemoTimeline(&timeline, script.get(), now)) break;
    }
  }
  releaseDemo(script.get());
  remove(path.c_str());
  target.returnHome();
  return 0;
}
