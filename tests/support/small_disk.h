// small_disk: a file system that fills up, for tests of what a full disk does. The test body
// runs in a child process with a private mount namespace in which a small tmpfs is mounted on
// a scratch directory; the mount is gone when the child ends, so the body looks at the files
// itself and reports what it found as text. Mounting needs root (CI runs as root):
//
//   SmallDisk disk = inSmallDisk(dir, 1 << 20, [&] {
//     fillDiskLeaving(dir, 4096);
//     ProgramRun run = runProgram({volqPath(), "-binary", dir + "/s.lws.ini"}, dir, 60);
//     return "exit=" + std::to_string(run.exitStatus);
//   });
//   if (!disk.mounted) GTEST_SKIP() << disk.reason;
//   EXPECT_EQ(disk.report, "exit=255");
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct SmallDisk {
  bool mounted = false;  // false: the body did not run, `reason` says why
  std::string reason;
  std::string report;    // what the body returned
};

// Runs `body` with a tmpfs of `bytes` bytes mounted on the existing directory `dir`.
SmallDisk inSmallDisk(const std::string& dir, size_t bytes, const std::function<std::string()>& body);

// Fills the file system holding `dir` with one file "fill" until only `freeBytes` (rounded to
// whole pages) stay free; false when it cannot.
bool fillDiskLeaving(const std::string& dir, size_t freeBytes);
