// Scenes that would crash or exhaust the program, played by the real program: images that the
// engine's decoder cannot survive wherever a demo names them, a mesh file that the engine's
// loader cannot survive, and an emitter that asks for a billion particles a second. It plays the demo to its end with a message for each, and its
// memory stays far from the machine's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/hostile_images.h"
#include "support/hostile_meshes.h"
#include "support/program_demo.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"
#include "x_writer.h"

namespace {

// The camera at the origin looking along +Z, for a scene of `frames` frames at 30 a second.
std::string sceneHead(int frames) {
  return "SCEN { NAME \"s\" FNAM \"s.lws\"\n"
         "  PRPS { PROP int frameStart 0 PROP int frameEnd " + std::to_string(frames) +
         " PROP float framesPerSecond 30 }\n"
         "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN " + std::to_string(frames + 1) + " 0 } } }\n"
         "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n";
}

// Plays the one-part demo of `description` in `dir`, written by `addFiles` too, and expects
// it to have ended by itself.
ProgramRun playDemo(const std::string& dir, const std::string& description, int partMs,
                    const std::function<void()>& addFiles) {
  std::string error;
  EXPECT_TRUE(writeOnePartDemo(dir, description, partMs, &error)) << error;
  addFiles();
  ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, dir, 60);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return run;
}

// Every kind of image a demo names, each the BMP that takes the plain engine down: the font
// and the loading picture beside the demo; a terrain's height map, a mesh's texture, a
// surface's reflection and bump images and a particle image beside the scene.
TEST(HostileSceneProgram, ImagesTheEnginesDecoderCannotSurviveAreNamedAndTheDemoPlays) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("hostile_scene_images");
  std::string description = sceneHead(30) +
                            "OBJE { NAME \"square:Layer1\" FNAM \"square.lwo\"\n"
                            "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }\n"
                            "OBJE { NAME \"land.terrain:Layer1\" FNAM \"land.terrain.lwo\"\n"
                            "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }\n"
                            "SOBJ { FNAM \"square.lwo\" NAME \"square\" SURF { NAME \"Face\" PRPS {\n"
                            "  PROP string Reflectivity_tex_image \"reflect.png\"\n"
                            "  PROP string Bump_tex_image \"bump.png\" PROP float Bump 1 } } }\n"
                            "FXEM { NAME \"Sparks\" PRPS { PROP string HyperVoxelImage \"spark.png\"\n"
                            "  PROP float BirthRate 10 PROP fpair LifeTime 30 0 PROP int ParticleLimit -1 } }\n"
                            "GROUP \"Volq.World:square:Layer1\" {\n"
                            "  CHANNEL \"Position.Z\" 10 CHANNEL \"Scale.X\" 1 CHANNEL \"Scale.Y\" 1 CHANNEL \"Scale.Z\" 1 }\n";
  const char* const files[] = {"fontcourier.bmp", "loading.png", "scenes/land.terrain_height.bmp", "scenes/bad0.png",
                               "scenes/reflect.png", "scenes/bump.png", "scenes/spark.png"};
  ProgramRun run = playDemo(dir, description, 1000, [&] {
    writeTextFile(dir + "/scenes/square.layer1.x", volq_tools::xGridText(1, 2, "bad"));  // names bad0.png
    for (const char* file : files) writeTextFile(dir + "/" + file, crashingBmp());
  });
  std::string last;  // the message that came last
  size_t lastAt = 0;
  for (const char* file : files) {
    const std::string name = std::filesystem::path(file).filename().string();
    const std::string message = "Could not load image '" + name + "': the image loader ";
    const size_t at = run.err.find(message);
    EXPECT_NE(at, std::string::npos) << name << "\n" << run.err;
    if (at != std::string::npos && at >= lastAt) {
      lastAt = at;
      last = message;
    }
  }
  EXPECT_NE(run.err.find("Cannot load height map file 'land.terrain_height.bmp'"), std::string::npos) << run.err;
  // It played after the last of them: half a second's rest after loading, then the part's second.
  EXPECT_GT(secondsAfterMessage(run, last), 1.4) << run.err;
  EXPECT_LT(run.peakBytes, 2ull << 30);
}

// An emitter that asks for a billion particles a second without a limit that matters: the
// program draws what the engine can, says so once, and plays on within bounded memory.
TEST(HostileSceneProgram, ABillionParticlesASecondPlayWithOneMessage) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("hostile_scene_particles");
  std::string description = sceneHead(90) +
                            "FXEM { NAME \"Flood\" PRPS { PROP string HyperVoxelImage \"spark.png\"\n"
                            "  PROP float HyperVoxelParticleSize 0.1 PROP vector GeneratorSize 1 1 1\n"
                            "  PROP float BirthRate 1e9 PROP int ParticleLimit 2147483647\n"
                            "  PROP fpair LifeTime 30 0 } }\n"
                            "GROUP \"Volq.World:Flood\" { CHANNEL \"Position.Z\" 10 }\n";
  ProgramRun run = playDemo(dir, description, 3000, [&] {
    std::filesystem::copy_file(sourcePath("examples/sample/scenes/spark.png"), dir + "/scenes/spark.png");
  });
  const std::string message =
      "The fxemitter id=0 asks for more particles than can be drawn: at most 16250 in one emitter and 1040000 "
      "in all are made";
  EXPECT_EQ(occurrences(run.err, message), 1) << run.err;
  // It came while the part played, and the part played on to its end.
  EXPECT_GT(secondsAfterMessage(run, message), 2.0) << run.err;
  EXPECT_LT(run.peakBytes, 2ull << 30);
}

// An object whose mesh file is an MD2 that makes the engine's loader throw out of the program.
TEST(HostileSceneProgram, AMeshTheEnginesLoaderCannotSurviveIsNamedAndTheDemoPlays) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("hostile_scene_mesh");
  std::string description = sceneHead(30) +
                            "OBJE { NAME \"evil\" FNAM \"evil.md2\"\n"
                            "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }\n"
                            "GROUP \"Volq.World:evil\" {\n"
                            "  CHANNEL \"Position.Z\" 10 CHANNEL \"Scale.X\" 1 CHANNEL \"Scale.Y\" 1 CHANNEL \"Scale.Z\" 1 }\n";
  ProgramRun run = playDemo(dir, description, 1000, [&] { writeTextFile(dir + "/scenes/evil.md2", crashingMd2()); });
  const size_t at = run.err.find("evil.md2': the mesh loader ");
  ASSERT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.rfind("Could not load mesh '", at), run.err.rfind('\n', at) + 1) << run.err;
  EXPECT_GT(secondsAfterMessage(run, "evil.md2': the mesh loader "), 1.4) << run.err;
}

}  // namespace
