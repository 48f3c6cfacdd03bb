// The warm-up before the timeline changes no picture and no message: a demo is played twice
// in child processes, once as the player plays it after its load and once without the
// warm-up, on a clock that moves 40 ms a frame, and every frame and every line written must
// be the same. The demos have what the warm-up shows, hides, moves and puts back: shadows,
// shaders, extras with objects and emitters, fades, a part without a scene, a part evaluated
// from a later time, a terrain, and emitters that spark from the first frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>

#include "common/engine_singletons.h"
#include "demo_test_support.h"
#include "iff_description.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/demo_warmup.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;

// A scene whose emitter sparks from its first frame above a terrain, seen from above.
const char* kSparksScene = R"(
SCEN { NAME "sparks" PRPS { PROP int frameStart 0 PROP int frameEnd 40 PROP float framesPerSecond 10 }
       CHAN { NAME "Camera" TYPE 3 VALS { VRUN 41 0 } } }
BKDR { PRPS { PROP vector zenith 0.1 0.05 0.2 } }
OBJE { NAME "hills.terrain:Layer1" FNAM "hills.terrain.lwo" PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }
LIGH { NAME "Key" PRPS { PROP int type 1 PROP vector rawColor 1 1 1 PROP float intensity 0.5 } }
CAME { NAME "Camera" PRPS { PROP fpair fovAngles 1 0.75 } }
FXEM { NAME "Jet" PRPS { PROP vector GeneratorSize 40 4 40 PROP int ParticleLimit 5000 PROP vector Velocity 0 1 0
       PROP float VelocityP 300 PROP vector Gravity 0 -40 0 PROP float BirthRate 300 PROP fpair LifeTime 12 0
       PROP float Explosion 0.4 PROP float HyperVoxelParticleSize 30 PROP string HyperVoxelImage "spark.png" } }
GROUP "Volq.World:Jet" { CHANNEL "Position.Y" 200 }
GROUP "Volq.World:Camera" {
  CHANNEL "Position.X" 0 8 16 24 32 40 48 56 64 72 80 88 96 104 112 120 128 136 144 152 160 168 176 184 192 200
      208 216 224 232 240 248 256 264 272 280 288 296 304 312 320
  CHAN { NAME "Position.Y" TYPE 2 VALS { VRUN 41 1500 } }
  CHAN { NAME "Position.Z" TYPE 2 VALS { VRUN 41 -1500 } }
  CHAN { NAME "Rotation.P" TYPE 2 VALS { VRUN 41 0.6 } }
}
)";

// A 24-bit BMP height map: a ramp with a bump in the middle.
std::string heightMapBmp(int size) {
  std::string pixels;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      int dx = x - size / 2, dy = y - size / 2;
      int v = (x * 120 / size) + (dx * dx + dy * dy < size * size / 16 ? 100 : 0);
      pixels += std::string(3, static_cast<char>(v));
    }
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string header = "BM" + le32(54 + pixels.size()) + le32(0) + le32(54) + le32(40) + le32(size) +
                       le32(size) + std::string{1, 0, 24, 0} + le32(0) + le32(pixels.size()) + le32(2835) +
                       le32(2835) + le32(0) + le32(0);
  return header + pixels;
}

// The sample's scenes and shaders with the sparks scene beside them, and a demo of four
// parts over them without a loading picture: every emitter is new at the first frame. The
// first part starts late, so that the first frames show the clear colour the load left: the
// last scene loaded, the end's, which is never shown.
std::string writeStressDemo(const std::string& dir) {
  fs::copy(sourcePath("examples/sample/scenes"), dir + "/scenes");
  fs::copy(sourcePath("examples/sample/shaders"), dir + "/shaders");
  std::vector<uint8_t> scene;
  std::string error;
  EXPECT_TRUE(buildIffFromDescription(kSparksScene, &scene, &error)) << error;
  writeTextFile(dir + "/scenes/sparks.volq", std::string(scene.begin(), scene.end()));
  writeTextFile(dir + "/scenes/hills.terrain_height.bmp", heightMapBmp(64));
  return writeTextFile(dir + "/stress.demo.ini",
                       "[setup]\nshadersdirectory = shaders\n"
                       "[part.sparks]\ntime = 200\ntimereset = 1\ndirectory = scenes\nfilename = sparks.volq\n"
                       "camerarange = 1 20000\n"
                       "extra.0.directory = scenes\nextra.0.filename = badge.volq\nextra.0.time = 300\n"
                       "extra.0.length = 900\n"
                       "fader.0.time = 200\nfader.0.length = 600\nfader.0.fadelength = 400\n"
                       "fader.0.color = 0x204080\n"
                       // No scene: the sparks stay, and this part's extra brings the fountain's emitter.
                       "[part.gap]\ntime = 1500\n"
                       "extra.0.directory = scenes\nextra.0.filename = fountain.volq\nextra.0.time = 1600\n"
                       "extra.0.length = 700\n"
                       // Evaluated from 1.4 s on: its first frame is not its scene's time 0.
                       "[part.intro]\ntime = 2400\ntimebase = 1000\ndirectory = scenes\nfilename = intro.volq\n"
                       "camerarange = 0.1 500\n"
                       "fader.0.time = 2400\nfader.0.length = 800\nfader.0.fadelength = 800\nfader.0.color = 0xFFFFFF\n"
                       "fader.0.fadein = 1\n"
                       "[part.end]\ntime = 4000\ndirectory = scenes\nfilename = fountain.volq\n");
}

// 64-bit FNV-1a of a frame's pixels.
uint64_t frameHash(const FrameImage& frame) {
  uint64_t hash = 14695981039346656037ull;
  for (uint32_t pixel : frame.pixels)
    for (int i = 0; i < 4; i++) hash = (hash ^ ((pixel >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return hash;
}

// In a child process: loads `demo` as the player does with the engine's clock at `clockAtLoad`,
// warms it up or not, plays its timeline 40 ms a frame to its end and writes each frame's
// hash to `out`.frames and everything the program wrote to `out`.log. True when it ran.
bool playInChild(const std::string& demo, uint32_t clockAtLoad, bool warm, const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* log = freopen((out + ".log").c_str(), "w", stdout);
    if (!log || dup2(fileno(stdout), 2) < 0) _exit(2);
    if (startTestDevice(320, 240) != 0) _exit(3);
    device->getTimer()->setTime(clockAtLoad);
    static DemoScript script;
    if (prepareDemo(&script, demo.c_str()) != 0) _exit(4);
    if (warm) warmUpDemo(&script);
    FILE* frames = fopen((out + ".frames").c_str(), "w");
    if (!frames) _exit(5);
    DemoTimeline timeline;
    beginDemoTimeline(&timeline, 0);
    for (uint32_t now = 0;; now += 40) {
      device->getTimer()->setTime(clockAtLoad + 700 + now);
      if (stepDemoTimeline(&timeline, &script, now)) break;
      FrameImage frame;
      captureFrame(&frame);
      fprintf(frames, "%u %016llx\n", now, static_cast<unsigned long long>(frameHash(frame)));
    }
    releaseDemo(&script);
    fclose(frames);
    fflush(stdout);
    _exit(0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first line where two files differ, or empty when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::string x = readFile(a), y = readFile(b);
  if (x == y) return "";
  size_t at = 0;
  while (at < x.size() && at < y.size() && x[at] == y[at]) at++;
  size_t line = x.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  return x.substr(line, x.find('\n', at) - line) + " | " + y.substr(line, y.find('\n', at) - line);
}

TEST(DemoWarmUp, LeavesEveryFrameAndMessageOfTheTimelineAsItWas) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("player_demo_warmup_frames");
  std::string stress = writeStressDemo(dir);
  struct Case {
    const char* name;
    std::string demo;
    uint32_t clockAtLoad;  // the engine's clock while loading: still at 0 in the program
  } cases[] = {
      {"sample", sourcePath("examples/sample/sample.demo.ini"), 0},
      {"stress", stress, 0},
      {"stress-clock-running", stress, 5000},
  };
  for (const Case& c : cases) {
    std::string plain = dir + "/" + c.name + "-plain", warm = dir + "/" + c.name + "-warm";
    ASSERT_TRUE(playInChild(c.demo, c.clockAtLoad, false, plain)) << c.name << "\n" << readFile(plain + ".log");
    ASSERT_TRUE(playInChild(c.demo, c.clockAtLoad, true, warm)) << c.name << "\n" << readFile(warm + ".log");
    std::string frames = readFile(plain + ".frames");
    EXPECT_GT(std::count(frames.begin(), frames.end(), '\n'), 90) << c.name;
    EXPECT_EQ(firstDifference(plain + ".log", warm + ".log"), "") << c.name << ": output without | with";
    EXPECT_EQ(firstDifference(plain + ".frames", warm + ".frames"), "") << c.name << ": frame at ms, without | with";
  }
}

// On purpose: the half second the Windows player waited before its timeline stays.
// The warm-up is paid inside the pause before the timeline, not on top of it: the pause lasts
// 500 ms however much of it the warm-up took, and longer only when the warm-up did.
TEST(DemoWarmUp, ThePauseBeforeTheTimelineTakesItIn) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  static DemoScript script;
  ASSERT_EQ(prepareDemo(&script, sourcePath("examples/sample/sample.demo.ini").c_str()), 0);
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto start = Clock::now();
  warmUpDemo(&script);
  double warmUp = ms(Clock::now() - start);
  start = Clock::now();
  pauseBeforeTimeline(&script);
  double pause = ms(Clock::now() - start);
  EXPECT_GE(pause, TIMELINE_PAUSE_MS);
  EXPECT_LT(pause, std::max<double>(TIMELINE_PAUSE_MS, warmUp) + 150) << "a warm-up took " << warmUp << " ms";
  releaseDemo(&script);
}

}  // namespace
