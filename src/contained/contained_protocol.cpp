// contained_protocol: records with descriptors over sequenced-packet sockets.
#include "contained/contained_protocol.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

bool sendRecord(int socket, const void* record, size_t size, int firstFd, int secondFd) {
  iovec part = {const_cast<void*>(record), size};
  msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Room for two descriptors; msg_controllen below is set to the space of the actual count, so
  // sending one descriptor sends a smaller control part.
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};  // its padding is sent too
  int fds[2];
  int count = 0;
  if (firstFd >= 0) fds[count++] = firstFd;
  if (secondFd >= 0) fds[count++] = secondFd;
  // With no descriptor msg_control stays null and only the record goes.
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(count * sizeof(int));
    memcpy(CMSG_DATA(header), fds, count * sizeof(int));
  }
  for (;;) {
    ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    // A sequenced-packet send goes whole or fails, so a short count is taken as failure;
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of SIGPIPE.
    if (sent == (ssize_t)size) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

int receiveRecord(int socket, void* record, size_t size, int* firstFd, int* secondFd, bool wait) {
  *firstFd = *secondFd = -1;
  iovec part = {record, size};
  msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Twice the two accepted, so a message with three or four descriptors arrives whole and is
  // refused by its count rather than by truncation.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  while (got < 0 && errno == EINTR);
  if (got == 0) return 0;
  // Any error but nothing-waiting is reported as the peer being gone.
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : 0;
  int fds[4];
  int count = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // The number of ints carried by this header, from its length past the header itself.
    const int n = (int)((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    for (int i = 0; i < n; ++i) {
      int fd;
      memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      // The kept ones are closed below if the message is refused; any past four are closed at
      // once.
      if (count < 4) fds[count++] = fd;
      else close(fd);
    }
  }
  // Exact size, no truncated data or control part, at most two descriptors: three descriptors give
  // -2 with all three closed.
  const bool whole = (size_t)got == size && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && count <= 2;
  if (!whole) {
    // Descriptors the kernel could not pass because this process has none free are this
    // process's shortage, not the sender's fault (checked before closing those that came).
    bool noneFree = false;
    if ((size_t)got == size && !(message.msg_flags & MSG_TRUNC) && (message.msg_flags & MSG_CTRUNC)) {
      // Duplicating the socket onto the lowest free number probes for a free descriptor: EMFILE
      // means none is left.
      const int probe = fcntl(socket, F_DUPFD_CLOEXEC, 0);
      noneFree = probe < 0 && errno == EMFILE;
      if (probe >= 0) close(probe);
    }
    for (int i = 0; i < count; ++i) close(fds[i]);
    return noneFree ? -3 : -2;
  }
  if (count > 0) *firstFd = fds[0];
  if (count > 1) *secondFd = fds[1];
  return 1;
}

uint64_t monotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // For example 12 s and 345678901 ns give 12345 ms.
  return (uint64_t)t.tv_sec * 1000 + (uint64_t)t.tv_nsec / 1000000;
}

bool processMemory(int pid, uint64_t* size, uint64_t* resident) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/statm", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  ssize_t n;
  // One read of at most 127 bytes is taken as the whole statm text.
  do n = read(fd, text, sizeof text - 1);
  while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  unsigned long long pages = 0, residentPages = 0;
  if (sscanf(text, "%llu %llu", &pages, &residentPages) != 2) return false;
  // statm counts pages: 1000 pages of 4096 bytes give 4096000 bytes.
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  *size = pages * page;
  *resident = residentPages * page;
  return true;
}
