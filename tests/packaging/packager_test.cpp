// "-demoexe": a copy of the program that carries the demo's data, music and loading picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "packaging/packager.h"
#include "platform/message_output.h"
#include "platform/resource_table.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string volq = std::string(VOLQ_BINARY_DIR) + "/volq";

TEST(Packager, SceneFilePatternsOfOneDirectory) {
  const std::string twelve =
      "*.x *.lws.ini.bin *.volq *.jpg *.png *.jpeg *.bmp *.gif *.hlsl *.vsh *.psh *.raw ";
  struct Case {
    const char* directory;
    std::string prefix;
  } cases[] = {{"scenes", "scenes\\"}, {"scenes\\", "scenes\\"}, {"a/b/", "a/b/"}};
  for (const Case& c : cases) {
    char list[1024] = "first ";
    appendSceneFilePatterns(list, sizeof list, c.directory);
    std::string expected = "first ";
    for (size_t at = 0; at < twelve.size();) {
      size_t blank = twelve.find(' ', at);
      expected += c.prefix + twelve.substr(at, blank + 1 - at);
      at = blank + 1;
    }
    EXPECT_EQ(std::string(list), expected) << c.directory;
  }
  char list[1024] = "";
  appendSceneFilePatterns(list, sizeof list, "my scenes");
  EXPECT_EQ(std::string(list).substr(0, 23), "\"my scenes\\*.x\" \"my sce");
}

// Packages with the real program in a directory of its own; returns the tool's result.
CommandResult packageWithVolq(const std::string& program, const std::string& runDir, const std::string& output,
                              const std::string& description) {
  return runCommand("cd " + runDir + " && " + program + " -demoexe " + output + " " + description + " 2>&1");
}

TEST(Packager, EndToEndCarriesTheThreeCabinets) {
  std::string base = scratchDirectory("pack_e2e_demo"), run = scratchDirectory("pack_e2e_run");
  std::string description = writeDemoTree(base);
  CommandResult result = packageWithVolq(volq, run, "out.exe", description);
  EXPECT_EQ(result.status, 255);  // the tool returns -1 even on success
  EXPECT_EQ(result.output, "");
  std::string out = run + "/out.exe";
  ASSERT_TRUE(hasDemoResources(out.c_str())) << result.output;
  EXPECT_EQ(fs::status(out).permissions(), fs::status(volq).permissions());

  // The cabinets stay where the tool ran, gcab's output where the demo is.
  EXPECT_EQ(cabResource(out, 500), readFile(run + "/tmp_demo_data.cab"));
  EXPECT_EQ(cabResource(out, 501), readFile(run + "/tmp_demo_music.cab"));
  EXPECT_EQ(cabResource(out, 502), readFile(run + "/tmp_demo_loading.cab"));
  for (const char* name : {"out-500.txt", "out-501.txt", "out-502.txt"}) EXPECT_TRUE(fs::exists(base + "/" + name)) << name;

  CommandResult data = runCommand("cabextract -l " + run + "/tmp_demo_data.cab");
  ASSERT_EQ(data.status, 0) << data.output;
  for (const char* name : {"scenes/a.volq", "scenes/square.layer1.x", "scenes/Tex.JPG", "scenes/b.lws.ini.bin",
                           "other/c.volq", "other/square.layer1.x", "shaders/s.fx", "d.demo.ini"})
    EXPECT_NE(data.output.find(std::string("| ") + name + "\n"), std::string::npos) << name << data.output;
  EXPECT_EQ(data.output.find("notes.txt"), std::string::npos);
  EXPECT_EQ(data.output.find("b.lws.ini\n"), std::string::npos);  // only the cache travels
  EXPECT_EQ(data.output.find("a.volq"), data.output.rfind("a.volq"));  // "SCENES" is the same directory
  CommandResult music = runCommand("cabextract -l " + run + "/tmp_demo_music.cab");
  EXPECT_NE(music.output.find("music/m.mp3"), std::string::npos) << music.output;

  // The packaged copy still runs its tools, and packages again with three replaced resources.
  CommandResult again = packageWithVolq(out, run, "again.exe", description);
  EXPECT_EQ(again.status, 255) << again.output;
  ResourceTable table;
  ASSERT_EQ(readResourceTable((run + "/again.exe").c_str(), &table), 0);
  EXPECT_EQ(table.count, 3u);
  EXPECT_EQ(table.programSize, fs::file_size(volq));
}

TEST(Packager, PackagedCopyPlaysItsDemoWithoutArguments) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  std::string base = scratchDirectory("pack_play_demo"), run = scratchDirectory("pack_play_run");
  std::string temp = scratchDirectory("pack_play_tmp");
  ASSERT_EQ(packageWithVolq(volq, run, "out.exe", writeDemoTree(base)).status, 255);
  writeTextFile(run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  CommandResult played = runCommand("cd " + run + " && SDL_AUDIODRIVER=dummy TMPDIR=" + temp + " ./out.exe 2>&1");
  EXPECT_EQ(played.status, 0) << played.output;
  for (const char* failure : {"Resources don't exist", "Fail", "not available"})
    EXPECT_EQ(played.output.find(failure), std::string::npos) << played.output;
  EXPECT_FALSE(fs::exists(temp + "/TheDemoExtractDir.1"));
  EXPECT_FALSE(fs::exists(temp + "/TheDemoExtractDir.2"));
}

TEST(Packager, FailuresStopWithTheirMessage) {
  std::string base = scratchDirectory("pack_fail_demo"), run = scratchDirectory("pack_fail_run");
  std::string description = writeDemoTree(base);
  ASSERT_EQ(chdir(run.c_str()), 0);

  EXPECT_EQ(packageDemoExe((base + "/missing.demo.ini").c_str(), "out.exe"), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()), "Failed to load ini file " + base + "/missing.demo.ini\n");
  EXPECT_EQ(packageDemoExe(description.c_str(), (run + "/no/such/dir/out.exe").c_str()), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()).find("Failed to copy /"), 0u) << lastMessageBoxText();
  EXPECT_FALSE(fs::exists(run + "/out.exe"));

  fs::remove(base + "/loading.png");
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add loading to cab base_dir='" + base + "/' dirlist='loading.png '\n");
  EXPECT_NE(cabResource(run + "/out.exe", 500), "");
  EXPECT_NE(cabResource(run + "/out.exe", 501), "");
  EXPECT_FALSE(hasDemoResources((run + "/out.exe").c_str()));
}

TEST(Packager, WithoutGcabTheDataListIsReported) {
  std::string base = scratchDirectory("pack_nogcab_demo"), run = scratchDirectory("pack_nogcab_run");
  std::string description = writeDemoTree(base);
  ASSERT_EQ(chdir(run.c_str()), 0);
  setenv("PATH", run.c_str(), 1);
  int before = messageBoxCount();
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  EXPECT_EQ(messageBoxCount(), before + 2);  // the failed command, then the list
  std::string scenes, other;
  for (const char* p : {"*.x ", "*.lws.ini.bin ", "*.volq ", "*.jpg ", "*.png ", "*.jpeg ", "*.bmp ", "*.gif ", "*.hlsl ",
                        "*.vsh ", "*.psh ", "*.raw "}) {
    scenes += std::string("scenes\\") + p;
    other += std::string("other\\") + p;
  }
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add data to cab base_dir='" + base + "/' dirlist='" + scenes + other +
                "shaders\\*.dbs shaders\\*.fx shaders\\*.hlsl d.demo.ini'\n");
}

// A description whose parts and extras name `count` directories.
std::string manyDirectories(const std::string& base, int count) {
  std::string text = "[setup]\n";
  for (int part = 0; count > 0; part++) {
    text += "[part.p" + std::to_string(part) + "]\ntime = " + std::to_string(part) + "\ndirectory = d" +
            std::to_string(count--) + "\nfilename = s.volq\n";
    for (int extra = 0; extra < 15 && count > 0; extra++)
      text += "extra." + std::to_string(extra) + ".directory = d" + std::to_string(count--) + "\nextra." +
              std::to_string(extra) + ".filename = e.volq\n";
  }
  return writeTextFile(base + "/many.demo.ini", text);
}

TEST(Packager, AtMost255Directories) {
  std::string base = scratchDirectory("pack_many_demo"), run = scratchDirectory("pack_many_run");
  ASSERT_EQ(chdir(run.c_str()), 0);
  EXPECT_EQ(packageDemoExe(manyDirectories(base, 256).c_str(), "out.exe"), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Reached max directories\n");
  EXPECT_FALSE(fs::exists(run + "/out.exe"));

  // 255 pass; with no music (and no music directory) the music cabinet is the one that fails.
  EXPECT_EQ(packageDemoExe(manyDirectories(base, 255).c_str(), "out.exe"), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add music to cab base_dir='" + base + "/' dirlist='*.mp3 *.mpg *.mpeg '\n");
  EXPECT_NE(cabResource(run + "/out.exe", 500), "");
}

}  // namespace
