// Shader files that crash, flood or exhaust the compiler, played by the real program: it plays
// the demo to its end, the material fails with a message naming the file, and the program and
// its compiler children stay far from taking the machine's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_demo.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

// One square whose surface runs ../shaders/<shader>, seen by the camera for one second.
std::string sceneDescription(const std::string& shader) {
  return "SCEN { NAME \"s\" FNAM \"s.lws\"\n"
         "  PRPS { PROP int frameStart 0 PROP int frameEnd 30 PROP float framesPerSecond 30 }\n"
         "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 31 0 } } }\n"
         "OBJE { NAME \"square:Layer1\" FNAM \"square.lwo\"\n"
         "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 PROP int shadowOpts 0 PROP int flags 0 } }\n"
         "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n"
         "SOBJ { FNAM \"square.lwo\" NAME \"square\" SURF { NAME \"Face\" PRPS { PROP vector BaseColor 1 1 1 } } }\n"
         "GROUP \"Volq.World:square:Layer1\" {\n"
         "  CHANNEL \"Position.Z\" 10\n"
         "  CHANNEL \"Scale.X\" 1 CHANNEL \"Scale.Y\" 1 CHANNEL \"Scale.Z\" 1 }\n"
         "GROUP \"Surfaces\" { GROUP \"square\" { GROUP \"Face\" { GROUP \"Nodes\" {\n"
         "  GROUP \"Shader:../shaders/" + shader + " (1)\" { } } } } }\n";
}

// A demo of one part of a second in `dir` whose square runs `shader` with `text`.
void writeDemo(const std::string& dir, const std::string& shader, const std::string& text) {
  std::string error;
  ASSERT_TRUE(writeOnePartDemo(dir, sceneDescription(shader), 1000, &error)) << error;
  std::filesystem::create_directories(dir + "/shaders");
  writeTextFile(dir + "/shaders/" + shader, text);
}

// `../` often enough to climb from `dir` to the root.
std::string upToRoot(const std::string& dir) {
  std::string up;
  for (long n = std::count(dir.begin(), dir.end(), '/') + 1; n > 0; --n) up += "../";
  return up;
}

// Macros that double at each of 40 levels: 2^41 tokens for one use.
std::string macroBomb() {
  std::string text = "#define A0 x x\n";
  for (int i = 1; i <= 40; ++i)
    text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  return text + "float x = A40;\n";
}

struct HostileShader {
  const char* name;
  const char* file;
  std::string text;    // with "UP/" standing for the climb from the shader's folder to the root
  std::string reason;  // what standard output says about it
  std::string otherReason = "";  // what it may say instead, on a slower or faster machine
};

// Named by its case in test listings.
void PrintTo(const HostileShader& c, std::ostream* out) { *out << c.name; }

class HostileShaderProgram : public testing::TestWithParam<HostileShader> {};

TEST_P(HostileShaderProgram, PlaysToTheEndWithAMessageWithinBoundedMemory) {
  REQUIRE_DISPLAY();
  const HostileShader& c = GetParam();
  std::string dir = scratchDirectory(std::string("hostile_shader_") + c.name);
  std::string text = c.text;
  size_t up = text.find("UP/");
  if (up != std::string::npos) text.replace(up, 3, upToRoot(dir + "/shaders"));
  writeDemo(dir, c.file, text);

  ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, dir, 60);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::string message = "shaderSetupGpuMaterial(../shaders/" + std::string(c.file) + ") of surface 0 failed";
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  bool saidWhy = run.out.find(c.reason) != std::string::npos ||
                 (!c.otherReason.empty() && run.out.find(c.otherReason) != std::string::npos);
  EXPECT_TRUE(saidWhy) << run.out.substr(0, 4000);
  // It played after the message: half a second's rest after loading, then the part's second.
  // A program that gave up would end at once.
  EXPECT_GT(secondsAfterMessage(run, message), 1.4);
  EXPECT_LT(run.peakBytes, 2ull << 30);
}

INSTANTIATE_TEST_SUITE_P(
    CompilerAndIncludes, HostileShaderProgram,
    testing::Values(
        HostileShader{"ThreeBytes", "three.hlsl", "in ",
                      "the shader compiler failed on '../shaders/three.hlsl' (crashed)"},
        HostileShader{"UnnamedEntryParameter", "unnamed.hlsl", "void vertexMain(int){}\n",
                      "the shader compiler failed on '../shaders/unnamed.hlsl' (crashed)"},
        HostileShader{"StrayTokenInDeclaration", "stray.hlsl",
                      "float4x4 WorldViewProjection Eye;\nfloat4 Eye;\n"
                      "float4 vertexMain(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }\n"
                      "float4 pixelMain() : COLOR { return Eye; }\n",
                      "the shader compiler failed on '../shaders/stray.hlsl' (crashed)"},
        HostileShader{"IncludeOfADevice", "device.hlsl",
                      "#include \"UP/dev/zero\"\n"
                      "float4 vertexMain(float4 p : POSITION) : POSITION { return p; }\n"
                      "float4 pixelMain() : COLOR { return 1; }\n",
                      "/dev/zero' is not a plain file; refused"},
        // Which limit the doubling macros reach first depends on the machine's speed.
        HostileShader{"MacroBomb", "bomb.hlsl", macroBomb(),
                      "the shader compiler failed on '../shaders/bomb.hlsl' (ran out of memory)",
                      "the shader compiler failed on '../shaders/bomb.hlsl' (ran out of time)"}),
    [](const testing::TestParamInfo<HostileShader>& info) { return std::string(info.param.name); });

}  // namespace
