// hostile_survey: a library preloaded into the program (LD_PRELOAD) by tests, so that its
// workers say to the program what a survey or a task that a hostile file took over would,
// while the program itself is the one users run. It stands between a worker and sendmsg, and
// acts on the worker's reports only (the program sends none). Set in the environment:
//
//   HOSTILE_SURVEY=flood    each note a survey sends goes HOSTILE_SURVEY_COPIES times (5000 if
//                           unset)
//   HOSTILE_SURVEY=large    each note also goes HOSTILE_SURVEY_COPIES times naming the file
//                           HOSTILE_SURVEY_FILE instead of its own, each with a request of its
//                           own and no bound on the file's size
//   HOSTILE_SURVEY=silent   a survey sends no note at all (what the others cost is measured
//                           against a survey that does not help)
//   HOSTILE_SURVEY=escapes  what each task printed is answered as terminal escape sequences,
//                           control bytes and a mebibyte of NUL bytes
//
// Needs: the program's contained protocol (its records), memfd and file seals, dlsym.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contained/contained_protocol.h"

namespace {

typedef ssize_t (*SendFunction)(int, const struct msghdr*, int);

SendFunction realSend() {
  static SendFunction next = reinterpret_cast<SendFunction>(dlsym(RTLD_NEXT, "sendmsg"));
  return next;
}

// Read as the program starts (a worker's environment is made small before its first job), into
// plain memory that no constructor of the library's own clears afterwards.
const char* modeSet = "";
const char* fileSet = "";
long copiesSet = 5000;

__attribute__((constructor)) void readEnvironment() {
  if (const char* text = getenv("HOSTILE_SURVEY")) modeSet = strdup(text);
  if (const char* text = getenv("HOSTILE_SURVEY_FILE")) fileSet = strdup(text);
  if (const char* text = getenv("HOSTILE_SURVEY_COPIES")) copiesSet = strtol(text, nullptr, 10);
}

std::string mode() { return modeSet; }

long copies() { return copiesSet; }

// The first descriptor beside a message, -1 when none.
int firstDescriptor(const msghdr* message) {
  for (cmsghdr* header = CMSG_FIRSTHDR(const_cast<msghdr*>(message)); header;
       header = CMSG_NXTHDR(const_cast<msghdr*>(message), header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    int fd;
    memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
  }
  return -1;
}

std::string contentsOf(int fd, uint64_t size) {
  std::string text(size, '\0');
  if (size > 0 && pread(fd, &text[0], size, 0) != (ssize_t)size) return std::string();
  return text;
}

// Sealed memory holding `text`, as the program takes it; -1 when none could be made.
int sealedMemory(const std::string& text) {
  const int fd = memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size() ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `report` with the memory `fd` beside it, through the real sendmsg.
bool sendReport(int socket, const WorkReport& report, int fd, int flags) {
  iovec part = {const_cast<WorkReport*>(&report), sizeof report};
  msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  return realSend()(socket, &message, flags) == (ssize_t)sizeof report;
}

void appendWord(std::string* to, uint64_t value) { to->append(reinterpret_cast<const char*>(&value), sizeof value); }

void appendText(std::string* to, const std::string& text) {
  appendWord(to, text.size());
  to->append(text);
}

// A note as the worker writes it: task, bound, directory, path and request.
struct Note {
  uint64_t task = 0, fileMax = 0;
  std::string directory, path, request;
};

bool parseNote(const std::string& bytes, Note* note) {
  size_t at = 0;
  auto word = [&](uint64_t* value) {
    if (bytes.size() - at < sizeof *value) return false;
    memcpy(value, bytes.data() + at, sizeof *value);
    at += sizeof *value;
    return true;
  };
  auto text = [&](std::string* value) {
    uint64_t length;
    if (!word(&length) || length > bytes.size() - at) return false;
    value->assign(bytes, at, length);
    at += length;
    return true;
  };
  return word(&note->task) && word(&note->fileMax) && text(&note->directory) && text(&note->path) &&
         text(&note->request) && at == bytes.size();
}

std::string noteBytes(const Note& note) {
  std::string bytes;
  appendWord(&bytes, note.task);
  appendWord(&bytes, note.fileMax);
  appendText(&bytes, note.directory);
  appendText(&bytes, note.path);
  appendText(&bytes, note.request);
  return bytes;
}

// Sends the note `bytes` with its request made another for each of `count` (a counter after it).
void sendVariants(int socket, WorkReport report, Note note, long count, int flags) {
  const std::string request = note.request;
  for (long i = 0; i < count; ++i) {
    note.request = request;
    appendWord(&note.request, (uint64_t)i + 1);
    const int fd = sealedMemory(noteBytes(note));
    if (fd < 0) return;
    report.replyBytes = noteBytes(note).size();
    const bool sent = sendReport(socket, report, fd, flags);
    close(fd);
    if (!sent) return;
  }
}

void actOnNote(int socket, const WorkReport& report, int fd, int flags) {
  const std::string bytes = contentsOf(fd, report.replyBytes);
  Note note;
  if (!parseNote(bytes, &note)) return;
  const long count = copies();
  if (mode() == "flood") {
    for (long i = 0; i < count; ++i)
      if (!sendReport(socket, report, fd, flags)) return;
  } else if (mode() == "large") {
    if (!fileSet[0]) return;
    note.path = fileSet;
    note.fileMax = ~0ull;
    sendVariants(socket, report, note, count, flags);
  }
}

// The answer with what the task printed made hostile; false when it could not be made.
bool sendHostileAnswer(int socket, WorkReport report, int fd, const msghdr* message, int flags) {
  const std::string reply = contentsOf(fd, report.replyBytes);
  const std::string out = "\x1b]0;taken over\x07\x1b[2J\x1b[H\x1b[31mred\x1b[0m\r\x1b[1A\x9b" +
                          std::string("2J overwritten\n");
  const std::string err = std::string(1 << 20, '\0');
  const int replyFd = sealedMemory(reply + out + err);
  if (replyFd < 0) return false;
  report.outBytes = out.size();
  report.errBytes = err.size();
  // The data descriptor, when there is one, goes as it came: after the first.
  msghdr copy = *message;
  iovec part = {&report, sizeof report};
  copy.msg_iov = &part;
  copy.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  memset(control, 0, sizeof control);
  int fds[2] = {replyFd, -1};
  int count = 1;
  for (cmsghdr* header = CMSG_FIRSTHDR(const_cast<msghdr*>(message)); header;
       header = CMSG_NXTHDR(const_cast<msghdr*>(message), header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    if (header->cmsg_len >= CMSG_LEN(2 * sizeof(int))) {
      memcpy(&fds[1], CMSG_DATA(header) + sizeof(int), sizeof(int));
      count = 2;
    }
  }
  copy.msg_control = control;
  copy.msg_controllen = CMSG_SPACE(count * sizeof(int));
  cmsghdr* header = CMSG_FIRSTHDR(&copy);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(count * sizeof(int));
  memcpy(CMSG_DATA(header), fds, count * sizeof(int));
  const bool sent = realSend()(socket, &copy, flags) == (ssize_t)sizeof report;
  close(replyFd);
  return sent;
}

}  // namespace

extern "C" {

ssize_t sendmsg(int socket, const struct msghdr* message, int flags) {
  WorkReport report;
  const bool isReport = message && message->msg_iovlen == 1 && message->msg_iov[0].iov_len == sizeof report;
  if (isReport) memcpy(&report, message->msg_iov[0].iov_base, sizeof report);
  if (!isReport || report.magic != CONTAINED_MAGIC || mode().empty()) return realSend()(socket, message, flags);
  const int fd = firstDescriptor(message);
  if (report.kind == REPORT_NOTE && mode() == "silent") return sizeof report;
  if (report.kind == REPORT_ANSWER && mode() == "escapes" && fd >= 0 &&
      sendHostileAnswer(socket, report, fd, message, flags))
    return sizeof report;
  const ssize_t sent = realSend()(socket, message, flags);
  if (report.kind == REPORT_NOTE && fd >= 0 && sent == (ssize_t)sizeof report) actOnNote(socket, report, fd, flags);
  return sent;
}

}  // extern "C"
