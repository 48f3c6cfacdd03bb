// The scene tools: volq-iff-write builds a ".volq" from a description, volq-scene-dump prints
// what the scene handle gives at several times, for both scene formats.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"
#include "support/test_paths.h"

namespace {

// Runs a tool of the build with `arguments`; its standard output and exit status.
CommandResult runTool(const std::string& tool, const std::string& arguments) {
  // The tool is found under the build's tools directory and run through the shell; its standard
  // error is thrown away, so only standard output and the exit status come back.
  return runCommand(std::string(VOLQ_BINARY_DIR) + "/tools/" + tool + " " + arguments + " 2>/dev/null");
}

// The JSON text of sample k (0-based) of a dump.
std::string sampleOf(const std::string& dump, int k) {
  // The search starts at the "samples" array, and each pass of the loop moves to the next sample's
  // opening, so k = 0 stops on the first one. If there is no array or too few samples, the result
  // is empty.
  size_t at = dump.find("\"samples\":[");
  for (int i = 0; i <= k && at != std::string::npos; ++i) at = dump.find("{\"t\":", at + 1);
  if (at == std::string::npos) return "";
  // A sample ends where the next one starts. The last sample instead runs to the end of the dump,
  // closing brackets included.
  size_t end = dump.find("{\"t\":", at + 1);
  return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// At 1000 frames per second a time in milliseconds is a frame number: 2.5 lands between frames 2
// and 3. The camera channel's runs give frames 0 to 4 camera 0 and frames 5 to 10 camera 1. The
// Intensity and Scalar channels hold only two values each.
const char* description = R"desc(# one frame per millisecond, frames 0 to 10
SCEN {
  NAME "dump"
  PRPS { PROP int frameStart 0  PROP int frameEnd 10  PROP float framesPerSecond 1000  PROP int renderOpts 1 }
  CHAN { NAME "Camera" TYPE 3 VALS { VRUN 5 0 VRUN 6 1 } }
}
BKDR { PRPS { PROP vector zenith 0.25 0.5 0.75  PROP vector nadir 1 0 0 } }
OBJE {
  NAME "objects\\rock:Layer2" FNAM "objects\\rock.lwo"
  PRPS { PROP int numPoints 8 PROP int numPolygons 6 PROP int shadowOpts 2 PROP int flags 4 }
}
LIGH {
  NAME "Key"
  PRPS { PROP int type 1 PROP int falloff 1 PROP vector shadowColor 0 0 0.5 PROP fpair coneAngles 0.5 0.25 }
}
CAME { NAME "Cam0" PRPS { PROP fpair fovAngles 1 0.5 } }
CAME { NAME "Cam1" }
FXEM {
  NAME "Sparks"
  PRPS { PROP string HyperVoxelImage "spark.png" PROP int ParticleLimit 300 PROP float BirthRate 25
         PROP fpair LifeTime 500 0 PROP vector Velocity 1 2 3 PROP float VelocityP 2 }
}
SOBJ {
  FNAM "objects\\rock.lwo" NAME "rock"
  SURF { NAME "Stone" PRPS { PROP vector BaseColor 0.5 0.5 0.5  PROP string BaseColor_tex_image "stone.png"
                             PROP float Transparency 0.25  PROP int Sidedness 2 } }
}
GROUP "Volq.World:objects\\rock:Layer2" {
  CHANNEL "Position.X" 0 1 2 3 4 5 6 7 8 9 10
  CHANNEL "Scale.X" 1 1 1 1 1 1 1 1 1 1 1
  CHANNEL "Scale.Y" 2 2 2 2 2 2 2 2 2 2 2
  CHANNEL "Scale.Z" 3 3 3 3 3 3 3 3 3 3 3
}
GROUP "Volq.World:Key" { CHANNEL "Position.Y" 5 }
GROUP "Key" { CHANNEL "Intensity" 0.5 1.5 }
GROUP "Volq.World:Cam1" { CHANNEL "Position.Z" -4 }
GROUP "Surfaces" { GROUP "rock" { GROUP "Stone" {
  CHANNEL "Transparency" 0 0.5 1
  GROUP "Nodes" { GROUP "Shader:glow.hlsl (1)" { } GROUP "ShaderParam:amount (2)" { CHANNEL "Scalar" 4 8 } }
} } }
)desc";

// The dump is asked for times 0, 2.5, 1 and 100. Its samples come out in that order, so sample 1
// is t = 2.5, not t = 1.
TEST(SceneTools, WrittenSceneDumpsWhatTheWriterPutIn) {
  std::string dir = scratchDirectory("tools_dump_iff");
  writeTextFile(dir + "/scene.txt", description);
  ASSERT_EQ(runTool("volq-iff-write", dir + "/scene.txt " + dir + "/scene.volq").status, 0);
  CommandResult dump = runTool("volq-scene-dump", dir + "/scene.volq 0 2.5 1 100");
  ASSERT_EQ(dump.status, 0);
  const std::string& d = dump.output;
  // Each doubled backslash in the C++ text is one backslash in the output, which is JSON's escape
  // for one backslash in the name. The mesh file name comes from the item name's layer in lower
  // case, with ".x" appended.
  for (const char* part : {
           "{\"format\":1,\"frameStart\":0,\"frameEnd\":10,\"framesPerSecond\":1000,\"renderOpts\":1,",
           "\"objects\":[{\"name\":\"objects\\\\rock:Layer2\",\"sourceFile\":\"objects\\\\rock.lwo\","
           "\"meshFile\":\"objects\\\\rock.layer2.x\",\"isNull\":0,\"shadowOpts\":2,\"flags\":4,"
           "\"transparency\":0,\"translucency\":0,\"surfaceCount\":1}]",
           "\"lights\":[{\"name\":\"Key\",\"type\":1,\"shadowType\":0,\"flags\":0,\"falloff\":1,"
           "\"shadowColor\":[0,0,0.5]}]",
           "\"cameras\":[{\"name\":\"Cam0\"},{\"name\":\"Cam1\"}]",
           "\"emitters\":[{\"name\":\"Sparks\",\"image\":\"spark.png\",\"particleLimit\":300}]"}) {
    EXPECT_NE(d.find(part), std::string::npos) << part << "\n" << d;
  }
  std::string t0 = sampleOf(d, 0), t25 = sampleOf(d, 1), t1 = sampleOf(d, 2), late = sampleOf(d, 3);
  // The angles are printed in degrees. Cone angles 0.5 and 0.25 rad become 28.6478901 and
  // 14.323945, and fov 1 and 0.5 rad become 57.2957802 and 28.6478901. Velocity 1 2 3 with
  // VelocityP 2 is expected as 2 4 6.
  for (const char* part : {"{\"t\":0,\"cameraIndex\":0,\"backdropColor\":[0.25,0.5,0.75]",
                           "\"nadirColor\":[1,0,0]", "\"position\":[0,0,0]", "\"scale\":[1,2,3]",
                           "\"name\":\"Stone\",\"hasShader\":1,\"shaderFile\":\"glow.hlsl\"",
                           "\"slots\":[{\"kind\":0,\"value\":[0.5,0.5,0.5],\"texProjection\":0,\"texImage\":\"stone.png\"}",
                           "{\"kind\":1,\"value\":[0,0,0],\"texProjection\":0,\"texImage\":null}",
                           "{\"kind\":2,\"value\":[2,0,0]", "\"params\":[{\"name\":\"amount\",\"value\":4}]",
                           "\"coneAngles\":[28.6478901,14.323945]", "\"intensity\":0.5",
                           "\"fov\":[57.2957802,28.6478901]", "\"position\":[0,0,-4]",
                           "\"birthRate\":25,\"lifeTime\":500,\"explosion\":0", "\"velocity\":[2,4,6]"}) {
    EXPECT_NE(t0.find(part), std::string::npos) << part << "\n" << t0;
  }
  // At 2.5 the position is halfway between frames 2 and 3. The two-value channels (amount,
  // Intensity) are expected to read 0 past their last value.
  for (const char* part : {"{\"t\":2.5,\"cameraIndex\":0", "\"position\":[2.5,0,0]",
                           "\"params\":[{\"name\":\"amount\",\"value\":0}]", "\"intensity\":0"}) {
    EXPECT_NE(t25.find(part), std::string::npos) << part << "\n" << t25;
  }
  // At t = 1 each short channel gives its second value: Transparency 0.5, amount 8, Intensity 1.5.
  for (const char* part : {"\"position\":[1,0,0]", "\"value\":[0.5,0,0]", "\"value\":8}", "\"intensity\":1.5"}) {
    EXPECT_NE(t1.find(part), std::string::npos) << part << "\n" << t1;
  }
  // Past the last frame: the last frame holds; the camera channel has switched to camera 1.
  for (const char* part : {"{\"t\":100,\"cameraIndex\":1", "\"position\":[10,0,0]"}) {
    EXPECT_NE(late.find(part), std::string::npos) << part << "\n" << late;
  }
}

// A baked scene at 10 fps: 50 ms is frame 0.5, so the camera sits halfway between its frame 0 and
// frame 1 positions (0 and 2), giving 1 on X.
TEST(SceneTools, BakedScenesDumpThroughTheirHandle) {
  std::string dir = scratchDirectory("tools_dump_baked");
  writeTextFile(dir + "/scene.lws.ini",
                "[Scene]\nfps = 10\nframeend = 2\nframestep = 1\ntotalmeshs = 1\ntotallights = 0\n"
                "[Camera]\npos.0 = 0 0 0\npos.1 = 2 0 0\npos.2 = 4 0 0\nrot.0 = 0 0 0\n"
                "[Mesh.0]\nname = box\nfilename = box.lwo\nisanimated = 1\npos.0 = 1 2 3\npos.1 = 1 2 3\n"
                "pos.2 = 1 2 3\n");
  CommandResult dump = runTool("volq-scene-dump", dir + "/scene.lws.ini 50");
  ASSERT_EQ(dump.status, 0) << dump.output;
  for (const char* part : {"{\"format\":0,", "\"cameras\":[{\"name\":\"Camera\"}]", "\"emitters\":[]",
                           "\"t\":50,", "\"position\":[1,0,0]"}) {
    EXPECT_NE(dump.output.find(part), std::string::npos) << part << "\n" << dump.output;
  }
}

// These cover four refusals: an unknown property kind, a file that starts like a FORM but is cut
// short, a path this test never wrote, and a time that is not a number.
TEST(SceneTools, RefusedInputsExitWithOne) {
  std::string dir = scratchDirectory("tools_refused");
  writeTextFile(dir + "/bad.txt", "SCEN {\n  PROP weird x 1\n}\n");
  EXPECT_EQ(runTool("volq-iff-write", dir + "/bad.txt " + dir + "/bad.volq").status, 1);
  writeTextFile(dir + "/broken.volq", "FORMxxxx");
  EXPECT_EQ(runTool("volq-scene-dump", dir + "/broken.volq").status, 1);
  EXPECT_EQ(runTool("volq-scene-dump", dir + "/scene.txt").status, 1);
  EXPECT_EQ(runTool("volq-scene-dump", dir + "/none.volq abc").status, 1);
}

}  // namespace
