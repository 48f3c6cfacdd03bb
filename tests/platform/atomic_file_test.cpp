// Files written whole or not at all: the old file stays until the new one is complete, a full
// disk or a failed step leaves it as it was, and writers of one name each leave a whole file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "support/small_disk.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

size_t entries(const std::string& dir) {
  return (size_t)std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

TEST(AtomicFile, TheNameShowsTheOldFileUntilTheCommit) {
  std::string dir = scratchDirectory("atomic_commit");
  std::string path = writeTextFile(dir + "/cache.bin", "old");
  AtomicFile file;
  ASSERT_EQ(atomicFileBegin(&file, path.c_str(), 0644), 0);
  ASSERT_EQ(atomicFileWrite(&file, "new ", 4), 0);
  ASSERT_EQ(atomicFileWrite(&file, "content", 7), 0);
  EXPECT_EQ(readFile(path), "old");
  ASSERT_EQ(atomicFileCommit(&file), 0);
  EXPECT_EQ(readFile(path), "new content");
  EXPECT_EQ(entries(dir), 1u);  // no temporary left

  // Abandoned: the old file stays, nothing else.
  ASSERT_EQ(atomicFileBegin(&file, path.c_str(), 0644), 0);
  ASSERT_EQ(atomicFileWrite(&file, "half", 4), 0);
  atomicFileAbandon(&file);
  EXPECT_EQ(readFile(path), "new content");
  EXPECT_EQ(entries(dir), 1u);

  // Permissions: as asked less the umask, or exactly.
  mode_t before = umask(022);
  ASSERT_EQ(writeFileAtomically((dir + "/plain").c_str(), "x", 1, 0666), 0);
  EXPECT_EQ(fs::status(dir + "/plain").permissions() & fs::perms::all, fs::perms(0644));
  ASSERT_EQ(atomicFileBegin(&file, (dir + "/program").c_str(), 0600), 0);
  ASSERT_EQ(atomicFileSetMode(&file, 0775), 0);
  ASSERT_EQ(atomicFileCommit(&file), 0);
  EXPECT_EQ(fs::status(dir + "/program").permissions() & fs::perms::all, fs::perms(0775));
  umask(before);
}

TEST(AtomicFile, FailuresLeaveTheNameAsItWas) {
  std::string dir = scratchDirectory("atomic_fail");
  fs::create_directories(dir + "/folder");
  writeTextFile(dir + "/folder/inside", "kept");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir + "/missing/file", ENOENT},
      {dir + "/folder", EISDIR},
      {dir + "/pipe", EINVAL},  // a device or pipe stays what it is
      {dir + "/", EINVAL},
      {dir + "/" + std::string(300, 'n'), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(writeFileAtomically(c.path.c_str(), "x", 1, 0644), -1) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  EXPECT_EQ(readFile(dir + "/folder/inside"), "kept");
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
  EXPECT_EQ(entries(dir), 2u);

  // A write that fails (here: to a file opened elsewhere for reading only) fails the commit.
  AtomicFile file;
  ASSERT_EQ(atomicFileBegin(&file, (dir + "/cut").c_str(), 0644), 0);
  int writable = file.fd;
  file.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(atomicFileWrite(&file, "x", 1), -1);
  EXPECT_EQ(atomicFileWrite(&file, "y", 1), -1);  // and every write after it
  close(file.fd);
  file.fd = writable;
  EXPECT_EQ(atomicFileCommit(&file), -1);
  EXPECT_FALSE(fs::exists(dir + "/cut"));
  EXPECT_EQ(entries(dir), 2u);
}

// Eight writers of one name, each with its own whole content, again and again: whatever the
// order in which they finish, the file is always one writer's content entire.
TEST(AtomicFile, ConcurrentWritersEachLeaveAWholeFile) {
  std::string dir = scratchDirectory("atomic_concurrent");
  std::string path = dir + "/shared.bin";
  std::vector<std::string> contents;
  for (int w = 0; w < 8; w++) contents.push_back(std::string(200000 + w * 1000, char('a' + w)));
  for (int round = 0; round < 10; round++) {
    std::vector<std::thread> writers;
    for (const std::string& content : contents)
      writers.emplace_back([&] { EXPECT_EQ(writeFileAtomically(path.c_str(), content.data(), content.size(), 0644), 0); });
    for (std::thread& t : writers) t.join();
    std::string found = readFile(path);
    EXPECT_NE(std::find(contents.begin(), contents.end(), found), contents.end()) << found.size();
    EXPECT_EQ(entries(dir), 1u);
  }
}

// A disk that fills up during the write: the error says so, the old file is as it was and
// no part of the new one stays.
TEST(AtomicFile, AFullDiskKeepsTheOldFile) {
  std::string dir = scratchDirectory("atomic_full");
  SmallDisk disk = inSmallDisk(dir, 1 << 20, [&] {
    std::string old(300000, 'o');
    writeTextFile(dir + "/cache.bin", old);
    if (!fillDiskLeaving(dir, 64 * 1024)) return std::string("not filled");
    std::string report;
    std::string fresh(200000, 'n');
    errno = 0;
    int result = writeFileAtomically((dir + "/cache.bin").c_str(), fresh.data(), fresh.size(), 0644);
    report += "result=" + std::to_string(result) + " nospace=" + std::to_string(errno == ENOSPC);
    report += " old=" + std::to_string(readFile(dir + "/cache.bin") == old) + " entries=" + std::to_string(entries(dir));
    return report;
  });
  if (!disk.mounted) GTEST_SKIP() << disk.reason;
  EXPECT_EQ(disk.report, "result=-1 nospace=1 old=1 entries=2");  // the cache and the filler
}

}  // namespace
