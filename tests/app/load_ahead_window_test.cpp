// What a demo's load decodes is handed to the workers ahead of the load (a survey runs it
// first) when the program may use more than one processor: the program makes and shows the
// same and says the same, in the same order, as when it decodes one thing after the other on
// one processor, also when the decoders fail.
#include <gtest/gtest.h>

#include <sched.h>

#include <irrlicht/irrlicht.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contained/contained_service.h"
#include "iff_description.h"
#include "player/demo_player.h"
#include "support/hostile_meshes.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"
#include "x_writer.h"

namespace {

// Part `p`'s scene: a mesh whose two materials name a picture wider than any texture and a
// good one, its two surfaces running a shader that crashes the compiler and a good one, and an
// MD2 mesh that exhausts the engine's loader. (Failures that come the same way every time: how
// the decoders fail on the files that crash them depends on what memory holds.)
std::string partScene(int p) {
  const std::string n = std::to_string(p);
  return "SCEN { NAME \"p" + n + "\" FNAM \"p" + n + ".lws\"\n"
         "  PRPS { PROP int frameStart 0 PROP int frameEnd 30 PROP float framesPerSecond 30 }\n"
         "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 31 0 } } }\n"
         "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n"
         "OBJE { NAME \"grid" + n + ":Layer1\" FNAM \"grid" + n + ".lwo\"\n"
         "  PRPS { PROP int numPoints 8 PROP int numPolygons 4 } }\n"
         "OBJE { NAME \"evil" + n + "\" FNAM \"evil" + n + ".md2\"\n"
         "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }\n"
         "SOBJ { FNAM \"grid" + n + ".lwo\" NAME \"grid" + n + "\"\n"
         "  SURF { NAME \"A\" PRPS { PROP vector BaseColor 1 1 1 } } SURF { NAME \"B\" PRPS { PROP vector BaseColor 1 1 1 } } }\n"
         "GROUP \"Volq.World:grid" + n + ":Layer1\" {\n"
         "  CHANNEL \"Position.Z\" 10 CHANNEL \"Scale.X\" 1 CHANNEL \"Scale.Y\" 1 CHANNEL \"Scale.Z\" 1 }\n"
         "GROUP \"Surfaces\" { GROUP \"grid" + n + "\" {\n"
         "  GROUP \"A\" { GROUP \"Nodes\" { GROUP \"Shader:../shaders/bad" + n + ".hlsl (1)\" { } } }\n"
         "  GROUP \"B\" { GROUP \"Nodes\" { GROUP \"Shader:../shaders/good" + n + ".hlsl (1)\" { } } } } }\n";
}

// A PNG of 8193 x 1 pixels, one more than the largest texture.
std::string widePng(const std::string& dir) {
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  irr::video::IImage* image = device->getVideoDriver()->createImage(irr::video::ECF_R8G8B8, irr::core::dimension2du(8193, 1));
  image->fill(irr::video::SColor(255, 10, 200, 30));
  device->getVideoDriver()->writeImageToFile(image, (dir + "/wide.png").c_str());
  image->drop();
  device->drop();
  return readFile(dir + "/wide.png");
}

// A demo of three such parts in `dir`, each in a folder of its own. The folders are copies of
// one another, as a demo's folders often are: each holds every part's files, so that a name
// looked up in another part's folder finds a file, another one.
void writeDemo(const std::string& dir) {
  const std::string wide = widePng(dir);
  std::filesystem::create_directories(dir + "/shaders");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  std::string ini;
  for (int p = 0; p < 3; ++p) {
    const std::string n = std::to_string(p);
    const std::string folder = dir + "/scenes" + n;
    std::filesystem::create_directories(folder);
    for (int q = 0; q < 3; ++q) {
      const std::string m = std::to_string(q);
      std::vector<uint8_t> scene;
      std::string error;
      ASSERT_TRUE(buildIffFromDescription(partScene(q), &scene, &error)) << error;
      writeTextFile(folder + "/p" + m + ".volq", std::string(scene.begin(), scene.end()));
      writeTextFile(folder + "/grid" + m + ".layer1.x", volq_tools::xGridText(2, 2, ("tex" + m + "_").c_str()));
      writeTextFile(folder + "/tex" + m + "_0.png", wide);
      std::filesystem::copy_file(sourcePath("examples/sample/scenes/spark.png"), folder + "/tex" + m + "_1.png");
      writeTextFile(folder + "/evil" + m + ".md2", crashingMd2());
    }
    writeTextFile(dir + "/shaders/bad" + n + ".hlsl", "in ");
    std::filesystem::copy_file(sourcePath("examples/sample/shaders/pulse.hlsl"), dir + "/shaders/good" + n + ".hlsl");
    ini += "[part" + n + "]\ntime = " + std::to_string(p * 300) + "\ndirectory = scenes" + n + "\nfilename = p" + n +
           ".volq\n";
  }
  writeTextFile(dir + "/d.demo.ini", ini + "[part.end]\ntime = 900\n");
}

// The MD2 above mostly exhausts the engine's loader, but on a busy machine it has once come out
// as a crash: both are a mesh refused for what its header claims, and the words are made one.
std::string oneWordForTheMeshLoader(std::string text) {
  const std::string crashed = "the mesh loader crashed";
  for (size_t at = text.find(crashed); at != std::string::npos; at = text.find(crashed, at))
    text.replace(at, crashed.size(), "the mesh loader ran out of memory");
  return text;
}

TEST(LoadAheadProgram, MakesAndSaysWhatALoadOneThingAfterTheOtherDoesInTheSameOrder) {
  REQUIRE_DISPLAY();
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "one processor: no load ahead to compare with";
  const std::string dir = scratchDirectory("load_ahead");
  writeDemo(dir);
  const ProgramRun ahead = runProgram({volqPath(), "d.demo.ini"}, dir, 60);
  const ProgramRun inTurn = runProgram({"taskset", "-c", "0", volqPath(), "d.demo.ini"}, dir, 60);
  EXPECT_EQ(ahead.exitStatus, 0) << ahead.err;
  EXPECT_EQ(inTurn.exitStatus, 0) << inTurn.err;
  for (int p = 0; p < 3; ++p) {
    const std::string n = std::to_string(p);
    EXPECT_NE(ahead.err.find("Could not load image 'tex" + n +
                             "_0.png': 8193 x 1 pixels, more than the largest texture of 8192 x 8192"),
              std::string::npos)
        << ahead.err;
    EXPECT_NE(oneWordForTheMeshLoader(ahead.err).find("evil" + n + ".md2': the mesh loader ran out of memory"),
              std::string::npos)
        << ahead.err;
    EXPECT_NE(ahead.out.find("the shader compiler failed on '../shaders/bad" + n + ".hlsl' (crashed)"),
              std::string::npos);
  }
  EXPECT_EQ(oneWordForTheMeshLoader(ahead.err), oneWordForTheMeshLoader(inTurn.err));
  EXPECT_EQ(ahead.out, inTurn.out);
}

// The same load in this process, where the service tells what became of the jobs handed over
// ahead: some were taken, and none was left untaken (a file of another part's folder, read
// under the same name, would be).
TEST(LoadAheadProgram, WhatIsReadAheadInEveryPartsFolderIsTaken) {
  REQUIRE_DISPLAY();
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "one processor: nothing is read ahead";
  const std::string dir = scratchDirectory("load_ahead_taken");
  writeDemo(dir);
  ASSERT_EQ(startTestDevice(320, 240), 0);
  std::unique_ptr<DemoScript> script(new DemoScript{});
  ASSERT_EQ(prepareDemo(script.get(), (dir + "/d.demo.ini").c_str()), 0);
  const ContainedAheadCounts counts = containedAheadCounts();
  EXPECT_GT(counts.taken, 0u);
  EXPECT_EQ(counts.dropped, 0u);
  releaseDemo(script.get());
}

}  // namespace
