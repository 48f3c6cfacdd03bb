// shader_demo_run: a one-square demo per shader, played with the frame probe reading frames.
#include "shader_demo_run.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "demo_fixture.h"
#include "iff_description.h"
#include "sample_meshes.h"
#include "support/frame_times.h"
#include "support/test_paths.h"

namespace {

// A channel holding `value` at each of the scene's 31 frames.
std::string still(const std::string& name, const char* value) {
  std::string text = "  CHANNEL \"" + name + "\"";
  for (int frame = 0; frame <= 30; frame++) text += std::string(" ") + value;
  return text + "\n";
}

// The square 10 units ahead of the camera, for one second, its surface running `shader`.
std::string sceneDescription(const std::string& shader) {
  return "SCEN { NAME \"s\" FNAM \"s.lws\"\n"
         "  PRPS { PROP int frameStart 0 PROP int frameEnd 30 PROP float framesPerSecond 30 }\n"
         "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 31 0 } } }\n"
         "OBJE { NAME \"square:Layer1\" FNAM \"square.lwo\"\n"
         "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 PROP int shadowOpts 0 PROP int flags 0 } }\n"
         "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n"
         "SOBJ { FNAM \"square.lwo\" NAME \"square\" SURF { NAME \"Face\" PRPS { PROP vector BaseColor 1 1 1 } } }\n"
         "GROUP \"Volq.World:square:Layer1\" {\n" +
         still("Position.Z", "10") + still("Scale.X", "1") + still("Scale.Y", "1") + still("Scale.Z", "1") + "}\n"
         "GROUP \"Surfaces\" { GROUP \"square\" { GROUP \"Face\" { GROUP \"Nodes\" {\n"
         "  GROUP \"Shader:" + shader + " (1)\" { } } } } }\n";
}

// The running test's name, so that two tests with a case of one name, run side by side, never
// share a folder.
std::string testName() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
}

// Writes the demo folder of one case; its path.
std::string writeCase(const ShaderDemoCase& c) {
  std::string dir = scratchDirectory("shader_demo_" + testName() + "/" + c.name);
  std::vector<uint8_t> scene;
  std::string error;
  if (!buildIffFromDescription(sceneDescription(c.shader), &scene, &error)) return "";
  std::filesystem::create_directories(dir + "/scenes");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = " + std::to_string(kShaderDemoWidth) + " " +
                                             std::to_string(kShaderDemoHeight) + " 32\nwindowed = 1\n");
  writeTextFile(dir + "/d.demo.ini", "[setup]\n" + c.setup +
                                         "\n[part.one]\ntime = 0\ndirectory = scenes\nfilename = s.volq\n"
                                         "[part.end]\ntime = 1000\n");
  writeTextFile(dir + "/scenes/s.volq", std::string(scene.begin(), scene.end()));
  volq_tools::MeshMaterial material = {{1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, ""};
  writeTextFile(dir + "/scenes/square.layer1.x", volq_tools::meshToXText(volq_tools::badgeMesh(4, 4, material)));
  for (const auto& file : c.files) {
    std::filesystem::path path = std::filesystem::path(dir) / file.first;
    std::filesystem::create_directories(path.parent_path());
    writeTextFile(path.string(), file.second);
  }
  std::filesystem::create_directories(dir + "/frames");
  return dir;
}

// The frame the probe wrote as `file`, rows from the top; no pixels when it is not one.
FrameImage readFrame(const std::string& file) {
  FrameImage frame{kShaderDemoWidth, kShaderDemoHeight, {}};
  std::string bytes = readFile(file);
  if (bytes.size() != size_t(kShaderDemoWidth) * kShaderDemoHeight * 4) return frame;
  frame.pixels.resize(size_t(kShaderDemoWidth) * kShaderDemoHeight);
  for (int y = 0; y < kShaderDemoHeight; y++) {
    for (int x = 0; x < kShaderDemoWidth; x++) {
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(bytes.data()) + (size_t(kShaderDemoHeight - 1 - y) * kShaderDemoWidth + x) * 4;
      frame.pixels[size_t(y) * kShaderDemoWidth + x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  return frame;
}

// The last frame the probe wrote into `folder` that shows more than the clear colour (the
// frames after the demo's end show nothing).
FrameImage lastFrame(const std::string& folder) {
  std::map<long, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    long index = -1;
    if (sscanf(entry.path().filename().c_str(), "frame-%ld.rgba", &index) == 1) files[index] = entry.path().string();
  }
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    FrameImage frame = readFrame(file->second);
    for (uint32_t p : frame.pixels)
      if (p != frame.pixels[0]) return frame;
  }
  return FrameImage{kShaderDemoWidth, kShaderDemoHeight, {}};
}

}  // namespace

std::vector<ShaderDemo> playShaderDemos(const std::vector<ShaderDemoCase>& cases) {
  std::vector<ShaderDemo> results(cases.size());
  std::vector<StartedProgram> started(cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    results[i].directory = writeCase(cases[i]);
    std::string cache = scratchDirectory("shader_demo_cache_" + testName() + "/" + cases[i].name);
    started[i] = startProgram({volqPath(), "d.demo.ini"}, results[i].directory,
                              {"LD_PRELOAD=" VOLQ_FRAME_PROBE, "FRAME_PROBE_CAPTURE_DIR=" + results[i].directory + "/frames",
                               "FRAME_PROBE_CAPTURE_EVERY=5", "MESA_SHADER_CACHE_DIR=" + cache, "SDL_AUDIODRIVER=dummy"});
  }
  for (size_t i = 0; i < cases.size(); i++) {
    results[i].run = waitProgram(&started[i], 120);
    results[i].frame = lastFrame(results[i].directory + "/frames");
  }
  return results;
}

ShaderDemo playShaderDemo(const std::string& name, const std::string& shader, const DemoFiles& files,
                          const std::string& setup) {
  return playShaderDemos({{name, shader, files, setup}})[0];
}

void shaderDemoPixel(const ShaderDemo& demo, int x, int y, int rgb[3]) {
  uint32_t p = framePixel(&demo.frame, x, y);
  rgb[0] = int(p >> 16 & 0xFF);
  rgb[1] = int(p >> 8 & 0xFF);
  rgb[2] = int(p & 0xFF);
}

std::string gradientPicture(int w, int h, int blue) {
  std::string tga(18, '\0');
  tga[2] = 2;  // true colour, not compressed
  tga[12] = char(w & 0xFF), tga[13] = char(w >> 8);
  tga[14] = char(h & 0xFF), tga[15] = char(h >> 8);
  tga[16] = 32;
  tga[17] = 0x28;  // rows from the top, 8 bits of alpha
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      tga += char(blue);
      tga += char(h > 1 ? y * 255 / (h - 1) : 0);
      tga += char(w > 1 ? x * 255 / (w - 1) : 0);
      tga += char(255);
    }
  }
  return tga;
}
