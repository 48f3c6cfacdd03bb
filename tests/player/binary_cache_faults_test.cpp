// "-binary" through the real program when things go wrong: a full disk, a kill in the middle
// of the write and two conversions at once never leave a cut or mixed cache; the exit status
// says whether the cache was written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/small_disk.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A baked text scene of `meshes` animated meshes over `frames` frames: a cache of about
// 36 bytes per mesh and frame. `shift` moves every key, so that two versions differ.
std::string sceneText(int meshes, int frames, float shift) {
  std::string text = "[Scene]\nname = Faults\nfps = 25\nframeend = " + std::to_string(frames - 1) +
                     "\ntotallights = 0\ntotalmeshs = " + std::to_string(meshes) + "\n[Camera]\npos.0 = 0 0 " +
                     std::to_string(shift) + "\n";
  for (int m = 0; m < meshes; m++)
    text += "[Mesh." + std::to_string(m) + "]\nname = m" + std::to_string(m) + "\nfilename = m.lwo\nisanimated = 1\n" +
            "pos.0 = " + std::to_string(m + shift) + " 0 0\npos." + std::to_string(frames - 1) + " = 0 " +
            std::to_string(m - shift) + " 0\n";
  return text;
}

// The cache the program writes for `text`, made undisturbed in a directory of its own.
std::string cacheOf(const std::string& name, const std::string& text) {
  std::string dir = scratchDirectory(name);
  writeTextFile(dir + "/s.lws.ini", text);
  ProgramRun run = runProgram({volqPath(), "-binary", "s.lws.ini"}, dir, 120);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return readFile(dir + "/s.lws.ini.bin");
}

TEST(BinaryCacheFaults, AFullDiskKeepsTheOlderCacheAndFails) {
  std::string oldCache = cacheOf("faults_full_old", sceneText(4, 2000, 0));
  std::string text = sceneText(6, 2000, 1);
  ASSERT_GT(oldCache.size(), 200000u);
  std::string dir = scratchDirectory("faults_full");
  SmallDisk disk = inSmallDisk(dir, 2 << 20, [&] {
    writeTextFile(dir + "/s.lws.ini", text);
    writeTextFile(dir + "/s.lws.ini.bin", oldCache);
    if (!fillDiskLeaving(dir, 64 * 1024)) return std::string("not filled");
    ProgramRun run = runProgram({volqPath(), "-binary", "s.lws.ini"}, dir, 120);
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) names += " " + entry.path().filename().string();
    return "exit=" + std::to_string(run.exitStatus) + " err=" + run.err +
           "old=" + std::to_string(readFile(dir + "/s.lws.ini.bin") == oldCache) + " files=" +
           std::to_string(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  });
  if (!disk.mounted) GTEST_SKIP() << disk.reason;
  EXPECT_EQ(disk.report,
            "exit=255 err=Failed to save scene to binary s.lws.ini.bin: No space left on device\nold=1 files=3");
}

// On a file system mounted read-only the cache cannot be written, and the message says why.
TEST(BinaryCacheFaults, AReadOnlyFileSystemIsSaid) {
  std::string dir = scratchDirectory("faults_read_only");
  SmallDisk disk = inSmallDisk(dir, 2 << 20, [&] {
    writeTextFile(dir + "/s.lws.ini", sceneText(2, 100, 0));
    if (system(("mount -o remount,ro '" + dir + "'").c_str()) != 0) return std::string("not read-only");
    ProgramRun run = runProgram({volqPath(), "-binary", "s.lws.ini"}, dir, 120);
    return "exit=" + std::to_string(run.exitStatus) + " err=" + run.err;
  });
  if (!disk.mounted) GTEST_SKIP() << disk.reason;
  EXPECT_EQ(disk.report, "exit=255 err=Failed to save scene to binary s.lws.ini.bin: Read-only file system\n");
}

// Killed at moments spread over the whole run, write included: the cache is the older one
// byte for byte or the new one whole, never anything between.
TEST(BinaryCacheFaults, AKillAtAnyMomentLeavesTheOldOrTheNewCache) {
  std::string text = sceneText(40, 12000, 2);
  std::string oldCache = cacheOf("faults_kill_old", sceneText(40, 12000, 3));
  std::string newCache = cacheOf("faults_kill_new", text);
  ASSERT_GT(newCache.size(), 15000000u);
  ASSERT_NE(oldCache, newCache);
  std::string dir = scratchDirectory("faults_kill");
  writeTextFile(dir + "/s.lws.ini", text);
  ProgramRun whole = runProgram({volqPath(), "-binary", "s.lws.ini"}, dir, 120);
  ASSERT_EQ(whole.exitStatus, 0);
  KillTally tally = killWhileWriting({volqPath(), "-binary", "s.lws.ini"}, dir, whole.seconds, 40,
                                     dir + "/s.lws.ini.bin", oldCache, newCache);
  EXPECT_EQ(tally.other, 0);
  EXPECT_GT(tally.keptOld, 0);  // the kills reached into the run, not only after it
  RecordProperty("kept_old", tally.keptOld);
  RecordProperty("wrote_new", tally.wroteNew);
}

// Two conversions of one scene at once, its text exported anew between their starts, the
// second started at moments spread over the first one's run: the cache is one of the two
// versions whole, never some objects of each.
TEST(BinaryCacheFaults, TwoConversionsAtOnceLeaveOneWholeCache) {
  std::string first = sceneText(40, 40000, 4), second = sceneText(40, 40000, 5);
  std::string firstCache = cacheOf("faults_two_first", first), secondCache = cacheOf("faults_two_second", second);
  ASSERT_EQ(firstCache.size(), secondCache.size());
  std::string dir = scratchDirectory("faults_two");
  writeTextFile(dir + "/s.lws.ini", first);
  ProgramRun whole = runProgram({volqPath(), "-binary", "s.lws.ini"}, dir, 120);
  ASSERT_EQ(whole.exitStatus, 0);
  const int runs = 40;
  for (int i = 0; i < runs; i++) {
    writeTextFile(dir + "/s.lws.ini", first);
    StartedProgram one = startProgram({volqPath(), "-binary", "s.lws.ini"}, dir);
    std::this_thread::sleep_for(std::chrono::duration<double>(whole.seconds * i / runs));
    writeTextFile(dir + "/new.lws.ini", second);
    fs::rename(dir + "/new.lws.ini", dir + "/s.lws.ini");
    StartedProgram two = startProgram({volqPath(), "-binary", "s.lws.ini"}, dir);
    EXPECT_EQ(waitProgram(&one, 120).exitStatus, 0);
    EXPECT_EQ(waitProgram(&two, 120).exitStatus, 0);
    std::string found = readFile(dir + "/s.lws.ini.bin");
    EXPECT_TRUE(found == firstCache || found == secondCache) << "run " << i;
  }
}

}  // namespace
