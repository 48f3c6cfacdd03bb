// "-demoexe" through the real program when things go wrong: a full disk and a kill at any
// moment leave an older package byte for byte or the new one whole; a scene cache cut short is
// refused before anything is written; the exit status says which.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string kOlderPackage = "an older package of some other demo " + std::string(100000, 'o');

// The package of a plain demo tree, made undisturbed.
std::string referencePackage(const std::string& description) {
  std::string run = scratchDirectory("faults_pack_reference");
  ProgramRun made = runProgram({volqPath(), "-demoexe", "out.exe", description}, run, 120);
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  return readFile(run + "/out.exe");
}

TEST(PackageFaults, AFullDiskKeepsTheOlderPackageAndFails) {
  std::string description = writeDemoTree(scratchDirectory("faults_pack_full_demo"));
  std::string run = scratchDirectory("faults_pack_full");
  size_t program = fs::file_size(volqPath());
  SmallDisk disk = inSmallDisk(run, program + (8 << 20), [&] {
    writeTextFile(run + "/out.exe", kOlderPackage);
    if (!fillDiskLeaving(run, program / 2)) return std::string("not filled");  // the cabinets fit, the package not
    ProgramRun made = runProgram({volqPath(), "-demoexe", "out.exe", description}, run, 120);
    size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(run))
      temporaries += entry.path().filename().string().rfind("out.exe.", 0) == 0;
    return "exit=" + std::to_string(made.exitStatus) + " err=" + made.err +
           "older=" + std::to_string(readFile(run + "/out.exe") == kOlderPackage) +
           " temporaries=" + std::to_string(temporaries);
  });
  if (!disk.mounted) GTEST_SKIP() << disk.reason;
  std::string out = run + "/out.exe";
  EXPECT_EQ(disk.report, "exit=255 err=Failed to EndUpdate " + out + " lastError=28\nThe package " + out +
                             " could not be written (No space left on device); a file that stood at that name is "
                             "left as it was.\nolder=1 temporaries=0");
}

// Killed at moments spread over the whole run (cabinets, pauses, the write) and a little past
// it: the output is the older file byte for byte or the new package whole, never a program
// without its cabinets.
TEST(PackageFaults, AKillAtAnyMomentLeavesTheOldOrTheNewPackage) {
  std::string description = writeDemoTree(scratchDirectory("faults_pack_kill_demo"));
  std::string package = referencePackage(description);
  ASSERT_TRUE(package.size() > fs::file_size(volqPath()));
  std::string run = scratchDirectory("faults_pack_kill");
  ProgramRun whole = runProgram({volqPath(), "-demoexe", "out.exe", description}, run, 120);
  ASSERT_EQ(whole.exitStatus, 0);
  KillTally tally = killWhileWriting({volqPath(), "-demoexe", "out.exe", description}, run, whole.seconds * 1.1, 20,
                                     run + "/out.exe", kOlderPackage, package);
  EXPECT_EQ(tally.other, 0);
  EXPECT_GT(tally.keptOld, 0);
  RecordProperty("kept_old", tally.keptOld);
  RecordProperty("wrote_new", tally.wroteNew);
}

// A cache cut short would only fail in the packaged copy ("Failed to load scenes"): it is
// refused by name, and an older output stays.
TEST(PackageFaults, ACutSceneCacheIsRefused) {
  std::string base = scratchDirectory("faults_pack_cut_demo"), run = scratchDirectory("faults_pack_cut");
  std::string description = writeDemoTree(base);
  std::string cache = base + "/scenes/b.lws.ini.bin";
  std::string whole = readFile(cache);
  writeTextFile(cache, whole.substr(0, whole.size() - 1));
  writeTextFile(run + "/out.exe", kOlderPackage);
  ProgramRun made = runProgram({volqPath(), "-demoexe", "out.exe", description}, run, 120);
  EXPECT_EQ(made.exitStatus, 255);
  EXPECT_EQ(made.err, "The scene cache " + fs::canonical(base).string() +
                          "/scenes/b.lws.ini.bin cannot be read (cut short, damaged or unreadable); write it again "
                          "with -binary. Nothing was written.\n");
  EXPECT_EQ(readFile(run + "/out.exe"), kOlderPackage);
  EXPECT_FALSE(fs::exists(run + "/tmp_demo_data.cab"));
}

}  // namespace
