// Packaged copies made by the real program and run as a user runs them: names that look like
// patterns, two copies at once, foreign files in $TMPDIR, a nearly full $TMPDIR, stop signals,
// copies killed outright, and the music of a demo whose music directory is its own, recorded
// by SDL's disk audio driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "demo_tree.h"
#include "iff_description.h"
#include "packaging/embedded_demo.h"
#include "support/run_command.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/test_paths.h"
#include "support/window_harness.h"
#include "sample_tune.h"

namespace fs = std::filesystem;

namespace {

const std::string volq = std::string(VOLQ_BINARY_DIR) + "/volq";

struct Copy {
  std::string base;  // the demo's loose files
  std::string run;   // where out.exe lies and runs
  std::string temp;  // its $TMPDIR
};

// Packages a demo tree with the real program; the copy runs windowed at 320 x 240.
Copy packagedCopy(const std::string& name, const DemoTreeNames& names = DemoTreeNames()) {
  Copy c{scratchDirectory(name + "_demo"), scratchDirectory(name + "_run"), scratchDirectory(name + "_tmp")};
  std::string description = writeDemoTree(c.base, names);
  CommandResult packed = runCommand("cd " + c.run + " && " + volq + " -demoexe out.exe '" + description + "' 2>&1");
  EXPECT_EQ(packed.status, 0) << packed.output;
  EXPECT_TRUE(hasDemoResources((c.run + "/out.exe").c_str())) << packed.output;
  writeTextFile(c.run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  return c;
}

// A copy may play this long before a test gives up on it.
const double kPlaySeconds = 120;

// Starts the copy with its own $TMPDIR and the given environment.
StartedProgram startCopy(const Copy& c, std::vector<std::string> environment = {}) {
  environment.push_back("TMPDIR=" + c.temp);
  if (environment.size() == 1) environment.push_back("SDL_AUDIODRIVER=dummy");
  return startProgram({c.run + "/out.exe"}, c.run, environment);
}

// No message of a failed step in what the copy wrote.
void expectNoFailure(const std::string& output) {
  for (const char* failure : {"Resources don't exist", "Fail", "err="})
    EXPECT_EQ(output.find(failure), std::string::npos) << output;
}

// Plays the copy to its end: it ends with 0, says no failure and leaves nothing in $TMPDIR.
void expectCopyPlaysAndLeavesNothing(const Copy& c) {
  StartedProgram copy = startCopy(c);
  ProgramRun run = waitProgram(&copy, kPlaySeconds);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  expectNoFailure(run.out + run.err);
  EXPECT_TRUE(fs::is_empty(c.temp));
}

TEST(PackagedCopy, NamesThatLookLikePatternsArePackedAndPlayed) {
  DemoTreeNames names;
  names.description = "d[1].demo.ini";
  names.scenes = "sc\"en es[1]*?\xC3\xA9";
  Copy c = packagedCopy("copy_literal", names);
  writeTextFile(c.base + "/d1.demo.ini", "[part]\n");  // what "d[1].demo.ini" as a pattern would take

  CommandResult listing = runCommand("cabextract -l " + c.run + "/tmp_demo_data.cab");
  ASSERT_EQ(listing.status, 0) << listing.output;
  for (const std::string& name : {names.scenes + "/a.volq", names.scenes + "/square.layer1.x", names.scenes + "/Tex.JPG",
                                  std::string("d[1].demo.ini")})
    EXPECT_NE(listing.output.find("| " + name + "\n"), std::string::npos) << name << listing.output;
  EXPECT_EQ(listing.output.find("d1.demo.ini"), std::string::npos);

  REQUIRE_DISPLAY();
  expectCopyPlaysAndLeavesNothing(c);
}

// Two copies at once, with what another user left in $TMPDIR under the names the demo uses:
// a directory of theirs and a link to elsewhere. Both play to their end; nothing stays behind.
TEST(PackagedCopy, TwoCopiesAtOnceBesideForeignDirectories) {
  REQUIRE_DISPLAY();
  Copy c = packagedCopy("copy_two");
  std::string elsewhere = scratchDirectory("copy_two_elsewhere");
  fs::create_directory(c.temp + "/TheDemoExtractDir.1");
  writeTextFile(c.temp + "/TheDemoExtractDir.1/theirs", "theirs");
  if (geteuid() == 0) ASSERT_EQ(chown((c.temp + "/TheDemoExtractDir.1").c_str(), 12345, 12345), 0);
  fs::create_directory_symlink(elsewhere, c.temp + "/TheDemoExtractDir.2");

  StartedProgram first = startCopy(c);
  StartedProgram second = startCopy(c);
  for (StartedProgram* copy : {&first, &second}) {
    ProgramRun run = waitProgram(copy, kPlaySeconds);
    EXPECT_EQ(run.exitStatus, 0);
    expectNoFailure(run.out + run.err);
  }
  EXPECT_EQ(readFile(c.temp + "/TheDemoExtractDir.1/theirs"), "theirs");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(std::distance(fs::directory_iterator(c.temp), fs::directory_iterator()), 2);
}

// A copy started with little room in $TMPDIR, at every amount from none to more than it needs
// in steps of a page: either it plays, or it says in plain words that the disk is full, plays
// nothing (SDL's disk driver records no sound) and ends with -1; never anything between.
// $TMPDIR keeps nothing of it either way.
TEST(PackagedCopy, ANearlyFullTemporaryDirectoryIsSaidAndNothingPlays) {
  REQUIRE_DISPLAY();
  Copy c = packagedCopy("copy_full");
  int played = 0, refused = 0;
  for (size_t freeBytes = 0; freeBytes <= 48 * 1024; freeBytes += 4096) {
    std::string recording = c.run + "/recorded-" + std::to_string(freeBytes) + ".raw";
    SmallDisk disk = inSmallDisk(c.temp, 2 << 20, [&] {
      if (!fillDiskLeaving(c.temp, freeBytes)) return std::string("not filled");
      StartedProgram copy = startCopy(c, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording});
      ProgramRun run = waitProgram(&copy, kPlaySeconds);
      std::string left;
      for (const auto& entry : fs::directory_iterator(c.temp)) left += entry.path().filename().string() + " ";
      bool said = run.err.find("No space left in the temporary directory " + c.temp + "/: the demo's ") != std::string::npos;
      return "exit=" + std::to_string(run.exitStatus) + " said=" + std::to_string(said) + " left=" + left + "\n" +
             run.err;
    });
    if (!disk.mounted) GTEST_SKIP() << disk.reason;
    bool sounded = fs::exists(recording) && fs::file_size(recording) > 0;
    std::string expected = sounded ? "exit=0 said=0 left=fill \n" : "exit=255 said=1 left=fill \n";
    EXPECT_EQ(disk.report.substr(0, expected.size()), expected) << freeBytes << " bytes free:\n" << disk.report;
    (sounded ? played : refused)++;
  }
  EXPECT_GE(refused, 3);  // none, one page, two pages: too little for anything
  EXPECT_GE(played, 1);   // 48 KiB: room for all of it
  RecordProperty("refused", refused);
}

// Starts the copy through a shell that forbids core files (SIGQUIT's default action would
// write one) and waits until it plays: its run folder holds the unpacked music. Returns that
// folder, "" when it never got there.
std::string startPlayingCopy(const Copy& c, StartedProgram* copy) {
  *copy = startProgram({"/bin/sh", "-c", "ulimit -c 0; exec ./out.exe"}, c.run,
                       {"TMPDIR=" + c.temp, "SDL_AUDIODRIVER=dummy"});
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(c.temp)) before.insert(entry.path().string());
  for (int i = 0; i < 1000; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& entry : fs::directory_iterator(c.temp))
      if (!before.count(entry.path().string()) && fs::exists(entry.path() / "TheDemoExtractDir.2"))
        return entry.path().string();
  }
  signalProgram(copy, SIGKILL);
  ADD_FAILURE() << waitProgram(copy, kPlaySeconds).err;
  return "";
}

// Every stop signal, alone or twice (as `timeout` sends it), ends the copy by that signal
// with its unpacked files gone.
TEST(PackagedCopy, StopSignalsMidPlayLeaveNothingBehind) {
  REQUIRE_DISPLAY();
  DemoTreeNames names;
  names.endMs = 60000;  // plays until stopped
  Copy c = packagedCopy("copy_signal", names);
  struct Case {
    std::vector<int> signals;
    int gapMs;
  } cases[] = {{{SIGTERM}, 0},          {{SIGINT}, 0},          {{SIGHUP}, 0}, {{SIGQUIT}, 0},
               {{SIGTERM, SIGTERM}, 0}, {{SIGTERM, SIGTERM}, 20}, {{SIGINT, SIGHUP}, 20}};
  for (const Case& k : cases) {
    std::string sent;
    for (int signal : k.signals) sent += std::string(strsignal(signal)) + " ";
    StartedProgram copy;
    ASSERT_NE(startPlayingCopy(c, &copy), "") << sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the demo plays
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < k.signals.size(); i++) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(k.gapMs));
      signalProgram(&copy, k.signals[i]);
    }
    ProgramRun run = waitProgram(&copy, kPlaySeconds);
    EXPECT_NE(std::find(k.signals.begin(), k.signals.end(), run.signal), k.signals.end()) << sent << run.signal;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << sent;
    EXPECT_TRUE(fs::is_empty(c.temp)) << sent;
    expectNoFailure(run.out + run.err);
  }
}

// A copy killed outright leaves its folder; the next copy to start removes it, but never the
// folder of a copy that still plays, nor another user's.
TEST(PackagedCopy, AKilledCopysFolderGoesAtTheNextStartALiveOnesStays) {
  REQUIRE_DISPLAY();
  DemoTreeNames names;
  names.endMs = 60000;
  Copy c = packagedCopy("copy_stale", names);
  StartedProgram killed, first, second;
  std::string killedFolder = startPlayingCopy(c, &killed);
  ASSERT_NE(killedFolder, "");
  signalProgram(&killed, SIGKILL);
  waitProgram(&killed, kPlaySeconds);
  ASSERT_TRUE(fs::exists(killedFolder));
  std::string foreign = c.temp + "/volq-theirs";
  fs::copy(killedFolder, foreign, fs::copy_options::recursive);
  if (geteuid() == 0) ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);

  std::string firstFolder = startPlayingCopy(c, &first);
  ASSERT_NE(firstFolder, "");
  EXPECT_FALSE(fs::exists(killedFolder));
  std::string secondFolder = startPlayingCopy(c, &second);
  ASSERT_NE(secondFolder, "");
  EXPECT_TRUE(fs::exists(firstFolder + "/TheDemoExtractDir.2"));  // the first still plays from it
  for (StartedProgram* copy : {&first, &second}) {
    signalProgram(copy, SIGTERM);
    ProgramRun run = waitProgram(copy, kPlaySeconds);
    EXPECT_EQ(run.signal, SIGTERM);
    expectNoFailure(run.out + run.err);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c.temp)) left.push_back(entry.path().string());
  // Without root the "other user's" folder is the user's own, and the first copy swept it.
  EXPECT_EQ(left, geteuid() == 0 ? std::vector<std::string>{foreign} : std::vector<std::string>{});
}

// $TMPDIR a folder of another user's, open to all (mode 1777, as /tmp): its owner may rename
// what is in it. Stopped the moment its run folder appears, or once it plays, the copy's run
// folder is renamed and a link to the victim's own folder put at its name; the copy goes on and
// plays to its end, writing and removing only in its own folder, wherever that went: the
// victim's files, the same names as the copy's (TheDemoExtractDir.1 and .2) among them, stay.
TEST(PackagedCopy, ARunFolderRenamedByTheTemporaryDirectorysOwnerSendsNothingElsewhere) {
  REQUIRE_DISPLAY();
  DemoTreeNames names;
  names.endMs = 1500;
  Copy c = packagedCopy("copy_hostile", names);
  if (geteuid() == 0) ASSERT_EQ(chown(c.temp.c_str(), 12345, 12345), 0);
  ASSERT_EQ(chmod(c.temp.c_str(), 01777), 0);
  for (const char* moment : {"made", "playing"}) {
    std::string victim = scratchDirectory(std::string("copy_hostile_home_") + moment);
    for (const char* name : {"TheDemoExtractDir.1", "TheDemoExtractDir.2"}) {
      fs::create_directories(victim + "/" + name);
      writeTextFile(victim + "/" + name + "/precious", name);
    }
    writeTextFile(victim + "/notes.txt", "mine");
    auto listing = [&] {
      std::string all;
      for (const auto& entry : fs::recursive_directory_iterator(victim)) all += entry.path().string() + "\n";
      return all;
    };
    const std::string before = listing();

    StartedProgram copy = startCopy(c);
    std::string folder;
    for (int i = 0; i < 3000 && folder.empty(); i++) {
      for (const auto& entry : fs::directory_iterator(c.temp)) {
        bool ready = std::string(moment) == "made" ? fs::exists(entry.path() / "lock")
                                                   : fs::exists(entry.path() / "TheDemoExtractDir.2");
        if (entry.path().filename().string().rfind("volq-", 0) == 0 && ready) folder = entry.path().string();
      }
      if (folder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(folder, "") << moment;
    signalProgram(&copy, SIGSTOP);
    fs::rename(folder, c.temp + "/moved");
    fs::create_directory_symlink(victim, folder);
    signalProgram(&copy, SIGCONT);
    ProgramRun run = waitProgram(&copy, kPlaySeconds);
    EXPECT_EQ(run.exitStatus, 0) << moment << run.err;
    EXPECT_EQ(listing(), before) << moment;
    for (const char* name : {"TheDemoExtractDir.1", "TheDemoExtractDir.2"})
      EXPECT_EQ(readFile(victim + "/" + name + "/precious"), name) << moment;
    EXPECT_TRUE(fs::is_empty(c.temp + "/moved")) << moment;  // everything went from where it was
    fs::remove(c.temp + "/moved");
    fs::remove(folder);
  }
}

// The sweep of killed copies' folders at a copy's start takes only folders whose lock says a
// copy made them: the user's own folders named like them, with a file named "lock" or a lock
// saying something else, are kept.
TEST(PackagedCopy, TheUsersOwnFoldersNamedLikeACopysAreKept) {
  REQUIRE_DISPLAY();
  Copy c = packagedCopy("copy_own_folders");
  struct Folder {
    const char* name;
    const char* lock;
  } folders[] = {{"volq-MYDATA", ""}, {"volq-notes", "my lock\n"}, {"volq-abcdef", "volq run folder\n"}};
  for (const Folder& f : folders) {
    fs::create_directories(c.temp + "/" + f.name + "/kept");
    writeTextFile(c.temp + "/" + f.name + "/lock", f.lock);
    writeTextFile(c.temp + "/" + f.name + "/kept/file", f.name);
    chmod((c.temp + "/" + f.name).c_str(), 0700);
  }
  StartedProgram copy = startCopy(c);
  ProgramRun run = waitProgram(&copy, kPlaySeconds);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const Folder& f : folders) EXPECT_EQ(readFile(c.temp + "/" + f.name + "/kept/file"), f.name);
}

// Scene directories below scene directories, and two levels below the demo's with nothing
// packed at the first level: all of it is packed, and the copy unpacks and plays it.
TEST(PackagedCopy, NestedSceneDirectoriesArePackedAndPlayed) {
  REQUIRE_DISPLAY();
  Copy c{scratchDirectory("copy_nested_demo"), scratchDirectory("copy_nested_run"), scratchDirectory("copy_nested_tmp")};
  writeDemoTree(c.base);
  for (const char* dir : {"scenes/sub", "deep/er"}) {
    fs::create_directories(c.base + "/" + dir);
    for (const char* file : {"c.volq", "square.layer1.x"}) fs::copy_file(c.base + "/other/" + file, c.base + "/" + dir + "/" + file);
  }
  writeTextFile(c.base + "/deep/notes.txt", "nothing packed at this level");
  std::string description = writeTextFile(c.base + "/nested.demo.ini",
                                          "[setup]\nmusicdirectory = music\n"
                                          "[part.a]\ntime = 0\nmusic = m.mp3\ndirectory = scenes\nfilename = a.volq\n"
                                          "[part.b]\ntime = 150\ndirectory = scenes\\sub\nfilename = c.volq\n"
                                          "[part.c]\ntime = 300\ndirectory = deep/er\nfilename = c.volq\n"
                                          "[part.end]\ntime = 450\n");
  ProgramRun packed = runProgram({volqPath(), "-demoexe", "out.exe", description}, c.run, 120);
  ASSERT_EQ(packed.exitStatus, 0) << packed.err;
  CommandResult listing = runCommand("cabextract -l " + c.run + "/tmp_demo_data.cab");
  for (const char* name : {"scenes/a.volq", "scenes/sub/c.volq", "scenes/sub/square.layer1.x", "deep/er/c.volq"})
    EXPECT_NE(listing.output.find(std::string("| ") + name + "\n"), std::string::npos) << name << listing.output;
  writeTextFile(c.run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  expectCopyPlaysAndLeavesNothing(c);
}

// A part that names a baked scene's cache is packed and played; naming its text form instead is
// refused before anything is written, since the copy would stop at it.
TEST(PackagedCopy, ABakedSceneNamedByItsCacheIsPackedAndPlayed) {
  REQUIRE_DISPLAY();
  Copy c{scratchDirectory("copy_cache_demo"), scratchDirectory("copy_cache_run"), scratchDirectory("copy_cache_tmp")};
  writeDemoTree(c.base);
  const std::string parts = "[setup]\nmusicdirectory = music\n[part.a]\ntime = 0\nmusic = m.mp3\ndirectory = scenes\n"
                            "filename = b.lws.ini";
  writeTextFile(c.base + "/d.demo.ini", parts + "\n[part.end]\ntime = 400\n");
  ProgramRun refused = runProgram({volqPath(), "-demoexe", "out.exe", c.base + "/d.demo.ini"}, c.run, 120);
  EXPECT_EQ(refused.exitStatus, 255);
  EXPECT_NE(refused.err.find("Name 'b.lws.ini.bin' there instead"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(c.run + "/out.exe"));

  writeTextFile(c.base + "/d.demo.ini", parts + ".bin\n[part.end]\ntime = 400\n");
  ProgramRun packed = runProgram({volqPath(), "-demoexe", "out.exe", c.base + "/d.demo.ini"}, c.run, 120);
  ASSERT_EQ(packed.exitStatus, 0) << packed.err;
  writeTextFile(c.run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  expectCopyPlaysAndLeavesNothing(c);
}

// The end of the warning for a file a packed scene names that the package will not carry.
const std::string kNotCarried =
    "which the package will not carry (it lies outside the directories the demo description names, or is of a "
    "kind that is not packed); the packaged demo goes without it.\n";

// A demo in `base` whose one part shows scenes/glow.volq: a square whose surface has the
// properties `surface` and runs ..\shaders\glow.hlsl, and the scene's `more` chunks.
void writeGlowDemo(const std::string& base, const std::string& surface, const std::string& more,
                   const std::string& setup) {
  std::vector<uint8_t> scene;
  std::string error;
  ASSERT_TRUE(buildIffFromDescription(
      "SCEN { NAME \"glow\" PRPS { PROP int frameStart 0  PROP int frameEnd 10  PROP float framesPerSecond 5 } }\n"
      "OBJE { NAME \"square:Layer1\" FNAM \"square.lwo\" PRPS { PROP int numPoints 4  PROP int numPolygons 1 } }\n"
      "SOBJ { FNAM \"square.lwo\" NAME \"square\" SURF { NAME \"Skin\" PRPS {" + surface + "} } }\n" + more +
      "GROUP \"Surfaces\" { GROUP \"square\" { GROUP \"Skin\" { GROUP \"Nodes\" {\n"
      "  GROUP \"Shader:..\\\\shaders\\\\glow.hlsl (1)\" { } } } } }\n",
      &scene, &error))
      << error;
  std::ofstream(base + "/scenes/glow.volq", std::ios::binary).write(reinterpret_cast<const char*>(scene.data()), scene.size());
  writeTextFile(base + "/d.demo.ini", "[setup]\nmusicdirectory = music\n" + setup +
                                      "[part.a]\ntime = 0\nmusic = m.mp3\ndirectory = scenes\nfilename = glow.volq\n"
                                      "[part.end]\ntime = 400\n");
}

// What a packed scene names that the package will not carry is listed as a warning, and the
// package is made: a shader in a folder the description does not name (the copy would draw its
// surface grey), a texture of a kind that is not packed, a particle image that is missing.
TEST(PackagedCopy, FilesAPackedSceneNamesButThePackageLeavesOutAreListed) {
  std::string base = scratchDirectory("copy_left_out_demo"), run = scratchDirectory("copy_left_out_run");
  writeDemoTree(base);
  writeTextFile(base + "/shaders/glow.hlsl", "// [VOLQ_BEGIN]\n// [VOLQ_END]\n");
  writeTextFile(base + "/scenes/photo.tga", "tga");
  writeTextFile(base + "/scenes/chrome.jpg", "jpg");
  writeGlowDemo(base, "\n  PROP string Reflectivity_tex_image \"chrome.jpg\"  PROP string Bump_tex_image \"photo.tga\" ",
                "FXEM { NAME \"sparks\" PRPS { PROP string HyperVoxelImage \"Spark.PNG\" } }\n", "");
  ProgramRun packed = runProgram({volqPath(), "-demoexe", "out.exe", base + "/d.demo.ini"}, run, 120);
  EXPECT_EQ(packed.exitStatus, 0);
  EXPECT_EQ(packed.err, "Warning: the scene scenes/glow.volq names the texture 'photo.tga', " + kNotCarried +
                            "Warning: the scene scenes/glow.volq names the shader '..\\shaders\\glow.hlsl', " +
                            kNotCarried +
                            "Warning: the scene scenes/glow.volq names the particle image 'Spark.PNG', which is not in "
                            "the demo's directory either; the packaged demo goes without it.\n");
  EXPECT_TRUE(hasDemoResources((run + "/out.exe").c_str()));
}

// A shader's include file of a kind that is not packed is listed too, with what it includes in
// turn; one the package carries is not, nor one that is not beside its including file (an
// assembly include may stand in the demo's shader folder).
TEST(PackagedCopy, FilesAPackedShaderIncludesButThePackageLeavesOutAreListed) {
  std::string base = scratchDirectory("copy_left_out_includes_demo"), run = scratchDirectory("copy_left_out_includes_run");
  writeDemoTree(base);
  writeTextFile(base + "/shaders/glow.hlsl", "// [VOLQ_BEGIN]\n// [VOLQ_END]\n#include \"light.hlsl\"\n"
                                             "  #  include <common.fxh>\n#include \"elsewhere.inc\"\n");
  writeTextFile(base + "/shaders/light.hlsl", "#include \"sub\\colour.inc\"\n");
  writeTextFile(base + "/shaders/common.fxh", "float4 tint;\n");
  fs::create_directories(base + "/shaders/sub");
  writeTextFile(base + "/shaders/sub/colour.inc", "float4 colour;\n");
  writeGlowDemo(base, " ", "", "shadersdirectory = shaders\n");
  ProgramRun packed = runProgram({volqPath(), "-demoexe", "out.exe", base + "/d.demo.ini"}, run, 120);
  EXPECT_EQ(packed.exitStatus, 0);
  EXPECT_EQ(packed.err, "Warning: the scene scenes/glow.volq names the shader include '..\\shaders\\sub\\colour.inc', " +
                            kNotCarried + "Warning: the scene scenes/glow.volq names the shader include "
                            "'..\\shaders\\common.fxh', " + kNotCarried);
  EXPECT_TRUE(hasDemoResources((run + "/out.exe").c_str()));
}

// 16-bit little-endian samples from `from` on.
std::vector<int16_t> samplesOf(const std::string& bytes, size_t from = 0) {
  std::vector<int16_t> out;
  for (size_t i = from; i + 1 < bytes.size(); i += 2)
    out.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return out;
}

// The level of the loudest `window` samples (every `step`-th) within the first `span`.
double loudestLevel(const std::vector<int16_t>& s, size_t span, size_t window, size_t step) {
  double loudest = 0;
  for (size_t at = 0; at + window <= std::min(span, s.size()); at += window / 4) {
    double sum = 0;
    for (size_t i = at; i < at + window; i += step) sum += double(s[i]) * s[i];
    loudest = std::max(loudest, std::sqrt(sum / double(window / step)));
  }
  return loudest;
}

// An empty music directory is the demo's own, where the packager took the tune from: the copy
// plays it. The tune is the sample's MP3 (made by lame from the synthesised WAV); what SDL's
// disk driver records (44.1 kHz 16-bit stereo) is as loud as that WAV itself.
TEST(PackagedCopy, EmptyMusicDirectoryPlaysTheDemosOwnMusic) {
  REQUIRE_DISPLAY();
  DemoTreeNames names;
  names.music = "";
  names.endMs = 1500;
  names.tune = readFile(sourcePath("examples/sample/music/sample-tune.mp3"));
  Copy c = packagedCopy("copy_music", names);
  std::string recording = c.run + "/recorded.raw";
  StartedProgram copy = startCopy(c, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording});
  ProgramRun run = waitProgram(&copy, kPlaySeconds);
  ASSERT_EQ(run.exitStatus, 0);
  expectNoFailure(run.out + run.err);

  const size_t rate = 44100, window = rate / 10;  // 100 ms
  std::vector<int16_t> tune = samplesOf(volq_tools::sampleTuneWav(24.5), 44);  // mono, after the header
  double tuneLevel = loudestLevel(tune, rate * 12 / 10, window, 1);           // its first 1.2 s
  ASSERT_GT(tuneLevel, 1000.0);
  std::vector<int16_t> recorded = samplesOf(readFile(recording));
  double left = loudestLevel(recorded, recorded.size(), 2 * window, 2);
  double right = loudestLevel(std::vector<int16_t>(recorded.begin() + 1, recorded.end()), recorded.size(), 2 * window, 2);
  EXPECT_NEAR(left, tuneLevel, tuneLevel * 0.2);
  EXPECT_NEAR(right, tuneLevel, tuneLevel * 0.2);
}

}  // namespace
