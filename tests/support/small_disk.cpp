// small_disk: fork, unshare the mount namespace, mount a tmpfs, run, send the report back.
#include "support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Writes all of `text` to `fd`.
static void writeAll(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += (size_t)n;
  }
}

// In the child: the private mount; "" or why it failed.
static std::string mountSmallDisk(const std::string& dir, size_t bytes) {
  if (geteuid() != 0) return "mounting a small tmpfs needs root";
  if (unshare(CLONE_NEWNS) != 0) return std::string("no private mount namespace: ") + strerror(errno);
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts cannot be made private: ") + strerror(errno);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("volq-small-disk", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("tmpfs cannot be mounted: ") + strerror(errno);
  return "";
}

SmallDisk inSmallDisk(const std::string& dir, size_t bytes, const std::function<std::string()>& body) {
  SmallDisk result;
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    result.reason = "no pipe";
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    // Nothing may leave this child but through _exit: a throw would run the rest of the tests
    // here, in the private mount namespace.
    try {
      std::string failure = mountSmallDisk(dir, bytes);
      writeAll(channel[1], failure.empty() ? "M" + body() : "F" + failure);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(chunk, (size_t)n);
  }
  close(channel[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (text.empty()) {
    result.reason = "the child ended without a word";
  } else if (text[0] == 'M') {
    result.mounted = true;
    result.report = text.substr(1);
  } else {
    result.reason = text.substr(1);
  }
  return result;
}

bool fillDiskLeaving(const std::string& dir, size_t freeBytes) {
  std::string path = dir + "/fill";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(1 << 16, 'f');
  off_t size = 0;
  for (;;) {
    ssize_t n = write(fd, block.data(), block.size());
    if (n <= 0) break;
    size += n;
  }
  long page = sysconf(_SC_PAGESIZE);
  off_t keep = size - (off_t)((freeBytes + page - 1) / page * page);
  bool ok = errno == ENOSPC && keep >= 0 && ftruncate(fd, keep) == 0;
  return close(fd) == 0 && ok;
}
