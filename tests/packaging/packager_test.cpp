// "-demoexe": a copy of the program that carries the demo's data, music and loading picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "packaging/packager.h"
#include "platform/message_output.h"
#include "platform/program_arguments.h"
#include "platform/resource_table.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Path of the built program; tests that need its exit status and everything it prints run it
// through a shell with this path instead of calling packageDemoExe in-process.
const std::string volq = std::string(VOLQ_BINARY_DIR) + "/volq";

// appendSceneFilePatterns appends the twelve scene patterns, each prefixed with the directory, to
// a list that already holds text, and must stay within the buffer size it is given.
TEST(Packager, SceneFilePatternsOfOneDirectory) {
  // The expected pattern order, each pattern followed by one blank; the expected list is built
  // from this string rather than written out three times.
  const std::string twelve =
      "*.x *.lws.ini.bin *.volq *.jpg *.png *.jpeg *.bmp *.gif *.hlsl *.vsh *.psh *.raw ";
  struct Case {
    const char* directory;
    std::string prefix;
  } cases[] = {{"scenes", "scenes\\"}, {"scenes\\", "scenes\\"}, {"a/b/", "a/b/"}};
  for (const Case& c : cases) {
    // The list starts non-empty so the test shows that the patterns are appended after "first "
    // and do not overwrite it.
    char list[1024] = "first ";
    appendSceneFilePatterns(list, sizeof list, c.directory);
    std::string expected = "first ";
    // Walks the pattern string blank by blank; substr(at, blank + 1 - at) keeps the trailing
    // blank, so for "*.x " at 0 it takes 4 characters and the next search starts at 4.
    for (size_t at = 0; at < twelve.size();) {
      size_t blank = twelve.find(' ', at);
      expected += c.prefix + twelve.substr(at, blank + 1 - at);
      at = blank + 1;
    }
    EXPECT_EQ(std::string(list), expected) << c.directory;
  }
  // A directory with a blank in it: each pattern is written in double quotes, so the first 23
  // characters are the quoted first pattern and the start of the second.
  char list[1024] = "";
  appendSceneFilePatterns(list, sizeof list, "my scenes");
  EXPECT_EQ(std::string(list).substr(0, 23), "\"my scenes\\*.x\" \"my sce");
}

// Packages with the real program in a directory of its own; returns the tool's result.
CommandResult packageWithVolq(const std::string& program, const std::string& runDir, const std::string& output,
                              const std::string& description) {
  // The cd makes the run directory current, so a relative output and the temporary cabinets land
  // there; 2>&1 folds the tool's error stream into result.output so one string holds every
  // message.
  return runCommand("cd " + runDir + " && " + program + " -demoexe " + output + " " + description + " 2>&1");
}

// A full run of the real program: output text, resources, file permissions, cabinet contents, and
// a second packaging done by the packaged copy itself.
TEST(Packager, EndToEndCarriesTheThreeCabinets) {
  // The demo and the run get separate directories so the test can tell which files are written
  // where the tool runs and which beside the demo.
  std::string base = scratchDirectory("pack_e2e_demo"), run = scratchDirectory("pack_e2e_run");
  // writeDemoTree fills base with the sample demo and returns the path of its description file.
  std::string description = writeDemoTree(base);
  CommandResult result = packageWithVolq(volq, run, "out.exe", description);
  EXPECT_EQ(result.status, 0) << result.output;
  // It says what it wrote: the files of the tree that match the fixed patterns, in pattern order.
  EXPECT_EQ(result.output, "Wrote " + fs::canonical(run).string() + "/out.exe: the program with its three demo resources\n"
                           "  500 data: 8 files\n"
                           "    scenes/square.layer1.x\n    scenes/b.lws.ini.bin\n    scenes/a.volq\n    scenes/Tex.JPG\n"
                           "    other/square.layer1.x\n    other/c.volq\n    shaders/s.fx\n    d.demo.ini\n"
                           "  501 music: 1 file\n    music/m.mp3\n"
                           "  502 loading picture: 1 file\n    loading.png\n");
  // The output path as seen from the test, which does not share the shell's current directory.
  std::string out = run + "/out.exe";
  ASSERT_TRUE(hasDemoResources(out.c_str())) << result.output;
  // The copy takes the program's permission bits, so the packaged demo can be started directly.
  EXPECT_EQ(fs::status(out).permissions(), fs::status(volq).permissions());

  // The cabinets stay where the tool ran, gcab's output where the demo is.
  EXPECT_EQ(cabResource(out, 500), readFile(run + "/tmp_demo_data.cab"));
  // Each resource number holds exactly the bytes of the matching cabinet left in the run
  // directory: 500 data, 501 music, 502 loading picture.
  EXPECT_EQ(cabResource(out, 501), readFile(run + "/tmp_demo_music.cab"));
  EXPECT_EQ(cabResource(out, 502), readFile(run + "/tmp_demo_loading.cab"));
  // gcab's output for each cabinet is kept beside the demo, in a file named after the resource
  // number.
  for (const char* name : {"out-500.txt", "out-501.txt", "out-502.txt"}) EXPECT_TRUE(fs::exists(base + "/" + name)) << name;

  // cabextract -l lists a cabinet's files, each listing line ending in "| name", which is what the
  // searches below match.
  CommandResult data = runCommand("cabextract -l " + run + "/tmp_demo_data.cab");
  ASSERT_EQ(data.status, 0) << data.output;
  // All eight data files named in the printed summary must be in the data cabinet, with their
  // directories kept as forward-slash paths.
  for (const char* name : {"scenes/a.volq", "scenes/square.layer1.x", "scenes/Tex.JPG", "scenes/b.lws.ini.bin",
                           "other/c.volq", "other/square.layer1.x", "shaders/s.fx", "d.demo.ini"})
    EXPECT_NE(data.output.find(std::string("| ") + name + "\n"), std::string::npos) << name << data.output;
  // A file in the demo that no pattern matches stays out of the cabinet.
  EXPECT_EQ(data.output.find("notes.txt"), std::string::npos);
  EXPECT_EQ(data.output.find("b.lws.ini\n"), std::string::npos);  // only the cache travels
  // The first and last positions agree only if a.volq is listed exactly once.
  EXPECT_EQ(data.output.find("a.volq"), data.output.rfind("a.volq"));  // "SCENES" is the same directory
  CommandResult music = runCommand("cabextract -l " + run + "/tmp_demo_music.cab");
  EXPECT_NE(music.output.find("music/m.mp3"), std::string::npos) << music.output;

  // The packaged copy still runs its tools, and packages again with three replaced resources.
  CommandResult again = packageWithVolq(out, run, "again.exe", description);
  // The packaged copy is run as the packaging program here, with the same description and run
  // directory.
  EXPECT_EQ(again.status, 0) << again.output;
  // The second output holds three resources, not six, and its program part has the original
  // program's size, so the resources embedded in the copy were dropped rather than copied along.
  ResourceTable table;
  ASSERT_EQ(readResourceTable((run + "/again.exe").c_str(), &table), 0);
  EXPECT_EQ(table.count, 3u);
  EXPECT_EQ(table.programSize, fs::file_size(volq));
}

TEST(Packager, PackagedCopyPlaysItsDemoWithoutArguments) {
  // The packaged copy opens a window, so the test cannot run without a display.
  if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  std::string base = scratchDirectory("pack_play_demo"), run = scratchDirectory("pack_play_run");
  // A private TMPDIR lets the test check that the playing copy leaves nothing in its temporary
  // directory once it exits.
  std::string temp = scratchDirectory("pack_play_tmp");
  ASSERT_EQ(packageWithVolq(volq, run, "out.exe", writeDemoTree(base)).status, 0);
  // The setup file in the run directory asks for a small windowed display when the copy starts.
  writeTextFile(run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  // The copy is started with no arguments, so it must find its demo in its own resources; the
  // dummy SDL audio driver lets the music play without a sound device.
  CommandResult played = runCommand("cd " + run + " && SDL_AUDIODRIVER=dummy TMPDIR=" + temp + " ./out.exe 2>&1");
  EXPECT_EQ(played.status, 0) << played.output;
  // These phrases appear in the program's failure messages; none may show up when the copy plays.
  for (const char* failure : {"Resources don't exist", "Fail", "not available"})
    EXPECT_EQ(played.output.find(failure), std::string::npos) << played.output;
  // After exit the copy must have cleaned out the private temporary directory, left empty.
  EXPECT_TRUE(fs::is_empty(temp));
}

// In-process failures: packageDemoExe returns -1 and its last message box text says why.
TEST(Packager, FailuresStopWithTheirMessage) {
  std::string base = scratchDirectory("pack_fail_demo"), run = scratchDirectory("pack_fail_run");
  std::string description = writeDemoTree(base);
  // packageDemoExe writes its cabinets in the current directory; this chdir lasts for the rest of
  // the process, and later tests in the file make their own.
  ASSERT_EQ(chdir(run.c_str()), 0);

  // A description that cannot be read stops packaging before anything is copied.
  EXPECT_EQ(packageDemoExe((base + "/missing.demo.ini").c_str(), "out.exe"), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()), "Failed to load ini file " + base + "/missing.demo.ini\n");
  // An output in a directory that does not exist fails at the program copy step.
  EXPECT_EQ(packageDemoExe(description.c_str(), (run + "/no/such/dir/out.exe").c_str()), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()).find("Failed to copy /"), 0u) << lastMessageBoxText();
  // No output file is left behind in the run directory.
  EXPECT_FALSE(fs::exists(run + "/out.exe"));

  // The last cabinet fails: no output is written, not even the part made so far.
  fs::remove(base + "/loading.png");
  // The loading picture's cabinet is made last, so with loading.png gone the data and music
  // cabinets succeed and then packaging still fails.
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  // The message names the cabinet, the demo's directory with its trailing slash as base_dir, and
  // the pattern list that matched nothing.
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add loading to cab base_dir='" + base + "/' dirlist='loading.png '\n");
  EXPECT_FALSE(fs::exists(run + "/out.exe"));
}

// A gcab that fails, found on PATH: its own words are shown, then what the data was to hold.
TEST(Packager, FailingGcabIsQuotedThenTheDataListIsReported) {
  // A fake gcab on PATH checks how a failing cabinet maker is reported.
  std::string base = scratchDirectory("pack_badgcab_demo"), run = scratchDirectory("pack_badgcab_run");
  std::string tools = scratchDirectory("pack_badgcab_tools");
  std::string description = writeDemoTree(base);
  // The fake writes one line to its error stream and exits with status 3, so packaging fails at
  // the first cabinet, the data one.
  std::string maker = writeTextFile(tools + "/gcab", "#!/bin/sh\necho 'gcab: disk full' >&2\nexit 3\n");
  chmod(maker.c_str(), 0755);
  ASSERT_EQ(chdir(run.c_str()), 0);
  std::string path = getenv("PATH");
  // PATH holds only the tools directory during the call, so the fake is the gcab that is found;
  // the old PATH is restored right after, before any assertion can stop the test.
  setenv("PATH", tools.c_str(), 1);
  // Message boxes are counted from here, so only those raised by this call are checked.
  int before = messageBoxCount();
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(messageBoxCount(), before + 3);  // gcab's words, the failed command, then the list
  std::string scenes, other;
  // The expected data list: each scene directory of the tree with all twelve scene patterns, then
  // the shaders directory with its three patterns, then the description file.
  for (const char* p : {"*.x ", "*.lws.ini.bin ", "*.volq ", "*.jpg ", "*.png ", "*.jpeg ", "*.bmp ", "*.gif ", "*.hlsl ",
                        "*.vsh ", "*.psh ", "*.raw "}) {
    scenes += std::string("scenes\\") + p;
    other += std::string("other\\") + p;
  }
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add data to cab base_dir='" + base + "/' dirlist='" + scenes + other +
                "shaders\\*.dbs shaders\\*.fx shaders\\*.hlsl d.demo.ini'\n");
  // gcab's error text is also kept in the output file beside the demo for the data resource.
  EXPECT_EQ(readFile(base + "/out-500.txt"), "gcab: disk full\n");  // kept beside the demo too
}

// A description whose parts and extras name `count` directories, all there.
std::string manyDirectories(const std::string& base, int count) {
  for (int d = 1; d <= count; d++) {
    fs::create_directories(base + "/d" + std::to_string(d));
    for (const char* scene : {"/s.volq", "/e.volq"}) writeTextFile(base + "/d" + std::to_string(d) + scene, "");
  }
  std::string text = "[setup]\n";
  // Directories are handed out from count down to 1: each part takes one and its up to 15 extras
  // one each, so 256 directories make 16 parts of 16, and 255 make 15 full parts and a last one
  // with 14 extras.
  for (int part = 0; count > 0; part++) {
    text += "[part.p" + std::to_string(part) + "]\ntime = " + std::to_string(part) + "\ndirectory = d" +
            std::to_string(count--) + "\nfilename = s.volq\n";
    for (int extra = 0; extra < 15 && count > 0; extra++)
      text += "extra." + std::to_string(extra) + ".directory = d" + std::to_string(count--) + "\nextra." +
              std::to_string(extra) + ".filename = e.volq\n";
  }
  return writeTextFile(base + "/many.demo.ini", text);
}

// The packager keeps at most 255 distinct directories; one more is refused before any file is
// written.
TEST(Packager, AtMost255Directories) {
  std::string base = scratchDirectory("pack_many_demo"), run = scratchDirectory("pack_many_run");
  ASSERT_EQ(chdir(run.c_str()), 0);
  EXPECT_EQ(packageDemoExe(manyDirectories(base, 256).c_str(), "out.exe"), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Reached max directories\n");
  EXPECT_FALSE(fs::exists(run + "/out.exe"));

  // 255 pass; with no music (and no music directory) the music cabinet is the one that fails.
  EXPECT_EQ(packageDemoExe(manyDirectories(base, 255).c_str(), "out.exe"), -1);
  // With 255 the directory check passes and the data cabinet is made; the setup section names no
  // music directory, so the music patterns carry no prefix and are looked for in the demo's
  // directory itself.
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "Failed to add music to cab base_dir='" + base + "/' dirlist='*.mp3 *.mpg *.mpeg '\n");
  EXPECT_FALSE(fs::exists(run + "/out.exe"));
}

// The files a packaging run leaves where it ran and beside the demo.
std::vector<std::string> leftFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // rfind(prefix, 0) == 0 is a starts-with test: it only looks for a match at position 0.
    if (name == "out.exe" || name.rfind("tmp_demo", 0) == 0 || name.rfind("out-50", 0) == 0 || name.rfind(".cabinet-", 0) == 0)
      names.push_back(name);
  }
  return names;
}

// A "gcab" shipped in the demo's folder never runs, whatever PATH says about the current
// directory, which is the demo's folder here; the real gcab is used when PATH has it.
TEST(Packager, PlantedGcabNeverRuns) {
  std::string base = scratchDirectory("pack_planted_demo"), run = scratchDirectory("pack_planted_run");
  std::string noGcab = scratchDirectory("pack_planted_nogcab"), realGcab = scratchDirectory("pack_planted_real");
  writeDemoTree(base);
  std::string marker = base + "/planted-ran";
  // The planted script writes its arguments to a marker file, so any run of it would leave the
  // marker behind.
  std::string planted = writeTextFile(base + "/gcab", "#!/bin/sh\necho \"$@\" > '" + marker + "'\nexit 0\n");
  chmod(planted.c_str(), 0755);
  fs::create_directories(base + "/bin");
  // A second copy under bin/ lets a relative PATH entry such as "bin" find a planted gcab as well.
  fs::copy_file(planted, base + "/bin/gcab");
  // This directory holds only a link to the system's gcab, so the last case packs with the real
  // tool; the test needs gcab installed at /usr/bin/gcab.
  fs::create_symlink("/usr/bin/gcab", realGcab + "/gcab");
  // In the first four cases PATH reaches no gcab except through the current or a relative
  // directory, so packaging fails; the last packs only if the real gcab is found although "." and
  // "bin" come first.
  struct Case {
    const char* what;
    std::string path;
    bool packs;
  } cases[] = {
      {"no gcab on PATH", noGcab, false},
      {"the current directory on PATH", ".:" + noGcab, false},
      {"an empty PATH entry", noGcab + "::", false},
      {"a relative PATH entry", "bin:" + noGcab, false},
      {"gcab on PATH after the demo's", ".:bin:" + realGcab, true},
  };
  for (const Case& c : cases) {
    // Clears the previous case's output, so a stale file cannot pass the checks of this one.
    fs::remove(run + "/out.exe");
    CommandResult result =
        runCommand("cd " + base + " && PATH='" + c.path + "' " + volq + " -demoexe " + run + "/out.exe d.demo.ini 2>&1");
    // A failed packaging shows as exit status 255 here.
    EXPECT_EQ(result.status, c.packs ? 0 : 255) << c.what;
    // In no case may the planted script have run, whether packaging succeeded or failed.
    EXPECT_FALSE(fs::exists(marker)) << c.what << ": " << readFile(marker);
    if (c.packs) {
      EXPECT_TRUE(hasDemoResources((run + "/out.exe").c_str())) << c.what << result.output;
      continue;
    }
    // The message repeats PATH exactly as it was given, and where beside the program was looked.
    EXPECT_EQ(result.output, "gcab, the cabinet maker, is missing: it was looked for beside the program in " +
                                 std::string(VOLQ_BINARY_DIR) + "/ and in the directories of PATH (" + c.path +
                                 "). Install gcab (Debian package gcab). Nothing was written.\n")
        << c.what;
    // Failing for a missing gcab leaves nothing in either directory.
    EXPECT_TRUE(leftFiles(run).empty()) << c.what;
    EXPECT_TRUE(leftFiles(base).empty()) << c.what;
  }
}

// Links planted at every fixed name the packager writes: the cabinets where it runs, gcab's
// output beside the demo and the output itself. Each is replaced; what it led to is unchanged.
TEST(Packager, PlantedLinksAreReplacedNotFollowed) {
  std::string base = scratchDirectory("pack_links_demo"), run = scratchDirectory("pack_links_run");
  std::string victims = scratchDirectory("pack_links_victims");
  std::string description = writeDemoTree(base);
  // Every fixed name: three cabinets in the run directory, three gcab outputs beside the demo, and
  // the output itself.
  std::vector<std::string> planted = {run + "/tmp_demo_data.cab", run + "/tmp_demo_music.cab", run + "/tmp_demo_loading.cab",
                                      base + "/out-500.txt",      base + "/out-501.txt",       base + "/out-502.txt",
                                      run + "/out.exe"};
  // Each planted link points to its own victim file holding "victim", so a write through any link
  // would show up in that victim.
  for (size_t i = 0; i < planted.size(); i++) fs::create_symlink(writeTextFile(victims + "/v" + std::to_string(i), "victim"), planted[i]);
  ASSERT_EQ(chdir(run.c_str()), 0);
  // Packaging succeeds even though every name it writes already exists as a link.
  ASSERT_EQ(packageDemoExe(description.c_str(), "out.exe"), 0) << lastMessageBoxText();
  for (size_t i = 0; i < planted.size(); i++) {
    EXPECT_EQ(readFile(victims + "/v" + std::to_string(i)), "victim") << planted[i];
    // symlink_status does not follow links, so a regular file here means the link itself was
    // replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(planted[i]))) << planted[i];
  }
  EXPECT_TRUE(hasDemoResources((run + "/out.exe").c_str()));
  // The embedded data resource still matches the cabinet written where the link stood.
  EXPECT_EQ(cabResource(run + "/out.exe", 500), readFile(run + "/tmp_demo_data.cab"));
}

// The description of the plain tree with its directories replaced.
std::string describe(const std::string& base, const std::string& scenes, const std::string& extra,
                     const std::string& shaders, const std::string& music) {
  // Rewrites the tree's description: one part with music, a scene directory and one extra, then an
  // end part at time 400; the music, shaders, scene and extra directories come from the arguments.
  return writeTextFile(base + "/d.demo.ini", "[setup]\nmusicdirectory = " + music + "\nshadersdirectory = " + shaders +
                                                 "\n[part.a]\ntime = 0\nmusic = m.mp3\ndirectory = " + scenes +
                                                 "\nfilename = a.volq\nextra.0.directory = " + extra +
                                                 "\nextra.0.filename = a.volq\n[part.end]\ntime = 400\n");
}

// Directories the packaged copy could not find as the demo finds them are refused by name,
// and nothing is written: no output, no cabinet, no gcab output.
TEST(Packager, DirectoriesTheCopyCannotFindAreRefused) {
  std::string top = scratchDirectory("pack_outside");
  // The demo, the run directory and an outside "common" tree sit side by side, so "../common" from
  // the demo leaves it.
  std::string base = top + "/demo", run = top + "/run", common = top + "/common";
  writeDemoTree(base);
  fs::create_directories(run);
  fs::create_directories(common + "/scenes");
  writeTextFile(common + "/scenes/a.volq", "elsewhere");
  // A link inside the demo that leads to a directory outside it.
  fs::create_directory_symlink(common, base + "/linked");
  // Messages show the demo's directory resolved and with a trailing slash, as built here.
  std::string workFull = fs::canonical(base).string() + "/";
  // Refused forms: climbing out with "..", absolute paths (even one that points into the demo), a
  // backslash path, a drive letter, a link leading out, and directories that do not exist.
  struct Case {
    std::string scenes, extra, shaders, music, message;
  } cases[] = {
      {"../common/scenes", "scenes", "shaders", "music", "The scene directory '../common/scenes' lies outside"},
      {common + "/scenes", "scenes", "shaders", "music", "The scene directory '" + common + "/scenes' lies outside"},
      {"scenes", "..\\common", "shaders", "music", "The scene directory '..\\common' lies outside"},
      {"scenes", "scenes", "shaders/../../common", "music", "The shader directory 'shaders/../../common' lies outside"},
      {"scenes", "scenes", "shaders", base + "/music", "The music directory '" + base + "/music' lies outside"},
      {"C:\\demo\\scenes", "scenes", "shaders", "music", "The scene directory 'C:\\demo\\scenes' lies outside"},
      {"linked", "scenes", "shaders", "music", "The scene directory 'linked' lies outside"},
      {"scenes", "nosuch", "shaders", "music", "The scene directory 'nosuch' does not exist in the demo's directory " + workFull},
      {"scenes", "scenes", "shaders", "tunes", "The music directory 'tunes' does not exist"},
  };
  ASSERT_EQ(chdir(run.c_str()), 0);
  for (const Case& c : cases) {
    std::string description = describe(base, c.scenes, c.extra, c.shaders, c.music);
    EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1) << c.message;
    // The message must start with the expected text; rfind(..., 0) == 0 tests only position 0.
    EXPECT_EQ(std::string(lastMessageBoxText()).rfind(c.message, 0), 0u) << lastMessageBoxText();
    // Refusal happens before any output, cabinet or gcab output is made.
    EXPECT_TRUE(leftFiles(run).empty()) << c.message;
    EXPECT_TRUE(leftFiles(base).empty()) << c.message;
  }

  // A file matched inside the demo that is a link to a file outside it.
  std::string description = describe(base, "scenes", "scenes", "shaders", "music");
  writeTextFile(common + "/secret.png", "secret");
  // A link inside a scene directory that matches *.png but leads outside the demo is refused file
  // by file.
  fs::create_symlink(common + "/secret.png", base + "/scenes/photo.png");
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()),
            "The file scenes/photo.png is a link to a place outside the demo's directory " + workFull +
                "; a packaged demo carries only what is inside it. Nothing was written.\n");
  EXPECT_TRUE(leftFiles(run).empty());
  // The link is removed so the packing below can succeed.
  fs::remove(base + "/scenes/photo.png");

  // The same demo with its directories in their place packs, "./" and a link inside included.
  fs::create_directory_symlink("scenes", base + "/alias");
  description = describe(base, "./scenes/", "alias", "shaders", "music");
  // "./scenes/" with its leading "./" and trailing slash, and the inside link, are both accepted.
  ASSERT_EQ(packageDemoExe(description.c_str(), "out.exe"), 0) << lastMessageBoxText();
  CommandResult listing = runCommand("cabextract -l " + run + "/tmp_demo_data.cab");
  // The file is stored once under each directory name the description uses, and no stored name
  // keeps the "./" prefix.
  for (const char* name : {"| scenes/a.volq\n", "| alias/a.volq\n"}) EXPECT_NE(listing.output.find(name), std::string::npos) << listing.output;
  EXPECT_EQ(listing.output.find("./"), std::string::npos) << listing.output;
}

// An output that names one of the demo's files, or one the packager writes on the way, is
// refused as the program itself is, and that file stays as it was.
TEST(Packager, OutputNamingADemoFileIsRefused) {
  std::string base = scratchDirectory("pack_inputs_demo"), run = scratchDirectory("pack_inputs_run");
  std::string description = writeDemoTree(base);
  // A hard link gives the description a second name that is the same file.
  fs::create_hard_link(description, base + "/hard.ini");
  // A link inside scenes that leads to the description, so a scene pattern could reach it through
  // another name.
  fs::create_symlink("d.demo.ini", base + "/scenes/d.ini");
  ASSERT_EQ(chdir(run.c_str()), 0);
  // Each case names a demo file one way (directly, through "..", relatively from the run
  // directory, or by hard link), together with the file that must stay unchanged.
  struct Case {
    std::string output, replaced;
  } cases[] = {
      {description, description},
      {base + "/scenes/../d.demo.ini", description},
      {"../pack_inputs_demo/d.demo.ini", description},
      {base + "/hard.ini", description},
      {base + "/scenes/a.volq", base + "/scenes/a.volq"},
      {base + "/music/m.mp3", base + "/music/m.mp3"},
      {base + "/loading.png", base + "/loading.png"},
      {base + "/other/square.layer1.x", base + "/other/square.layer1.x"},
  };
  for (const Case& c : cases) {
    std::string before = readFile(c.replaced);
    EXPECT_EQ(packageDemoExe(description.c_str(), c.output.c_str()), -1) << c.output;
    EXPECT_EQ(std::string(lastMessageBoxText()).rfind("The output ", 0), 0u) << lastMessageBoxText();
    EXPECT_NE(std::string(lastMessageBoxText()).find("a file of the demo; choose another output. Nothing was written.\n"),
              std::string::npos) << lastMessageBoxText();
    // The named file keeps its contents, so packaging did not start writing over it.
    EXPECT_EQ(readFile(c.replaced), before) << c.output;
    EXPECT_TRUE(leftFiles(run).empty()) << c.output;
  }
  // Names the packager writes itself, given absolutely, relatively and beside the demo, are
  // refused too.
  for (const std::string& made : {run + "/tmp_demo_music.cab", std::string("tmp_demo_data.cab"), base + "/out-501.txt"}) {
    EXPECT_EQ(packageDemoExe(description.c_str(), made.c_str()), -1) << made;
    EXPECT_NE(std::string(lastMessageBoxText()).find("which the packager writes"), std::string::npos) << lastMessageBoxText();
    EXPECT_TRUE(leftFiles(run).empty()) << made;
  }
  // The program itself, as before.
  buildArgv();
  std::string self = programArgv[0];
  EXPECT_EQ(packageDemoExe(description.c_str(), self.c_str()), -1);
  EXPECT_EQ(std::string(lastMessageBoxText()).rfind("Failed to copy ", 0), 0u);
}

// What a demo maker reads when a cabinet cannot be made, on the program's standard error.
TEST(Packager, FailuresSayWhyInTheDemoMakersWords) {
  struct Case {
    const char* name;
    // Each case changes a fresh copy of the demo tree before packaging.
    void (*change)(const std::string& base);
    std::string said;
  } cases[] = {
      {"no_music", [](const std::string& base) { fs::remove(base + "/music/m.mp3"); },
       "No music to pack: the music directory 'music' in @ holds no file ending in .mp3, .mpg or .mpeg.\n"
       "Failed to add music to cab base_dir='@' dirlist='music\\*.mp3 music\\*.mpg music\\*.mpeg '\n"},
      {"no_music_beside", [](const std::string& base) {
         // A description with no music directory and no music key, so the music is looked for in
         // the demo's directory, which holds none.
         writeTextFile(base + "/d.demo.ini", "[setup]\n[part.a]\ntime = 0\n[part.end]\ntime = 10\n");
       },
       "No music to pack: the music directory is empty, which means the demo's directory @, and it holds no file "
       "ending in .mp3, .mpg or .mpeg.\n"},
      {"ogg_music", [](const std::string& base) { fs::rename(base + "/music/m.mp3", base + "/music/m.ogg"); },
       "No music to pack: the music directory 'music' in @ holds no file ending in .mp3, .mpg or .mpeg.\n"},
      {"no_loading", [](const std::string& base) { fs::remove(base + "/loading.png"); },
       "No loading picture to pack: loading.png is not in the demo's directory @.\n"
       "Failed to add loading to cab base_dir='@' dirlist='loading.png '\n"},
  };
  for (const Case& c : cases) {
    std::string base = scratchDirectory(std::string("pack_why_") + c.name), run = scratchDirectory(std::string("pack_why_run_") + c.name);
    std::string description = writeDemoTree(base);
    c.change(base);
    // "2>&1 >/dev/null" points the error stream at the captured pipe first, then discards standard
    // output, so result.output holds only the error stream.
    CommandResult result = runCommand("cd " + run + " && " + volq + " -demoexe out.exe " + description + " 2>&1 >/dev/null");
    std::string said = c.said;
    // Each "@" in the expected text becomes the demo's directory with a trailing slash, as base +
    // "/".
    for (size_t at; (at = said.find('@')) != std::string::npos;) said.replace(at, 1, base + "/");
    EXPECT_NE(result.output.find(said), std::string::npos) << c.name << "\n" << result.output;
    // No case may leave an output carrying demo resources.
    EXPECT_FALSE(hasDemoResources((run + "/out.exe").c_str())) << c.name;
  }
}

// A part or an extra whose scene the package will not carry is refused by name, with what to do,
// before anything is written: the copy would stop at it. Music the package will not carry is
// warned of, and the package is made: the copy plays that part in silence.
TEST(Packager, ScenesAndMusicThePackageWillNotCarryAreSaid) {
  struct Case {
    const char* name;
    std::string part;  // the first part's keys after its time
    std::string said;  // "@" stands for the demo's directory with its trailing '/'
    // 255 for a refusal, 0 when only a warning is printed and the package is made.
    int status;
  } cases[] = {
      {"text_scene", "music = m.mp3\ndirectory = scenes\nfilename = b.lws.ini\n",
       "The part [part.a] names the scene scenes\\b.lws.ini, a baked text scene; a package carries baked scenes only "
       "as their cache, so the packaged demo could not start. Name 'b.lws.ini.bin' there instead and write it with "
       "volq -binary '@scenes/b.lws.ini'. Nothing was written.\n",
       255},
      {"missing_scene", "music = m.mp3\ndirectory = scenes\nfilename = gone.volq\n",
       "The part [part.a] names the scene scenes\\gone.volq, which is not in the demo's directory @. Nothing was "
       "written.\n",
       255},
      {"scene_beside_the_demo", "music = m.mp3\ndirectory = scenes\nfilename = ..\\loose.volq\n",
       "The part [part.a] names the scene scenes\\..\\loose.volq, which the package will not carry (it lies outside "
       "the directories the demo description names, or is of a kind that is not packed), so the packaged demo could "
       "not start. Nothing was written.\n",
       255},
      {"extra_text_scene",
       "music = m.mp3\ndirectory = scenes\nfilename = a.volq\nextra.3.directory = other\nextra.3.filename = t.LWS.INI\n",
       "The extra 3 of the part [part.a] names the scene other\\t.LWS.INI, a baked text scene; a package carries "
       "baked scenes only as their cache, so the packaged demo could not start. Name 't.LWS.INI.bin' there instead "
       "and write it with volq -binary '@other/t.LWS.INI'. Nothing was written.\n",
       255},
      {"ogg_music", "music = tune.ogg\ndirectory = scenes\nfilename = b.lws.ini.bin\n",
       "Warning: the part [part.a] names the music music\\tune.ogg, which the package will not carry; a package "
       "carries music only as .mp3, .mpg or .mpeg files in the music directory. The packaged demo plays without "
       "it.\n",
       0},
      {"missing_music", "music = gone.mp3\ndirectory = scenes\nfilename = a.volq\n",
       "Warning: the part [part.a] names the music music\\gone.mp3, which is not in the demo's directory; a package "
       "carries music only as .mp3, .mpg or .mpeg files in the music directory. The packaged demo plays without "
       "it.\n",
       0},
  };
  for (const Case& c : cases) {
    std::string base = scratchDirectory(std::string("pack_carry_") + c.name);
    std::string run = scratchDirectory(std::string("pack_carry_run_") + c.name);
    writeDemoTree(base);
    // A scene beside the demo, outside every scene directory the description names, and a text
    // scene copied under an upper-case extension into "other".
    writeTextFile(base + "/loose.volq", readFile(base + "/scenes/a.volq"));
    writeTextFile(base + "/other/t.LWS.INI", readFile(base + "/scenes/b.lws.ini"));
    writeTextFile(base + "/music/tune.ogg", "ogg");
    // The second part always names a scene that is carried, so only the first part's keys decide
    // the outcome.
    writeTextFile(base + "/d.demo.ini", "[setup]\nmusicdirectory = music\n[part.a]\ntime = 0\n" + c.part +
                                            "[part.b]\ntime = 200\ndirectory = other\nfilename = c.volq\n"
                                            "[part.end]\ntime = 400\n");
    CommandResult result = runCommand("cd " + run + " && " + volq + " -demoexe out.exe " + base + "/d.demo.ini 2>&1 >/dev/null");
    std::string said = c.said;
    // The demo's directory is resolved here, since these messages show the canonical path.
    for (size_t at; (at = said.find('@')) != std::string::npos;) said.replace(at, 1, fs::canonical(base).string() + "/");
    EXPECT_EQ(result.status, c.status) << c.name;
    // The whole error stream must equal the one expected message, so a warning case prints nothing
    // else there.
    EXPECT_EQ(result.output, said) << c.name;
    if (c.status == 0) {
      EXPECT_TRUE(hasDemoResources((run + "/out.exe").c_str())) << c.name;
      continue;
    }
    // A refusal leaves nothing behind, in the run directory or beside the demo.
    EXPECT_TRUE(leftFiles(run).empty()) << c.name;
    EXPECT_TRUE(leftFiles(base).empty()) << c.name;
  }
}

// A demo directory too long for the packager's buffer is refused, not cut to another one.
TEST(Packager, DemoDirectoryTooLongIsRefused) {
  // Three components of 100 characters each, under the scratch directory, make a demo directory
  // longer than the packager accepts.
  std::string base = scratchDirectory("pack_long") + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                     std::string(100, 'c');
  fs::create_directories(base);
  std::string description = writeDemoTree(base);
  std::string run = scratchDirectory("pack_long_run");
  ASSERT_EQ(chdir(run.c_str()), 0);
  EXPECT_EQ(packageDemoExe(description.c_str(), "out.exe"), -1);
  // The count reported is the directory's length plus its trailing slash, checked against a limit
  // of 263 characters.
  EXPECT_EQ(std::string(lastMessageBoxText()), "The demo's directory is too long to package (" +
                                                   std::to_string(base.size() + 1) + " characters, at most 263): " +
                                                   description + "\n");
  EXPECT_TRUE(leftFiles(run).empty());
}

}  // namespace
