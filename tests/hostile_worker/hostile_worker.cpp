// hostile_worker: a library preloaded into the program (LD_PRELOAD) that makes a decoding worker
// act as one a hostile file took over: at the first PNG a worker's image loader reads
// (png_read_info), or the first music SDL2_mixer loads in a worker (Mix_LoadMUSType_RW, in a
// worker whose audio thread runs), it tries what its environment names, prints what came of it
// on standard output (a worker's printing reaches the program's output with its answer), and
// lets the decoder go on. The program itself is as it always is. Set in the environment:
//
//   HOSTILE_DECODER=image|music   which decoder tries (image when not set)
//   HOSTILE_ACTION=NAME   create-file: a file, a folder and a link in $HOME
//                         inet-connect: a TCP connection to 127.0.0.1:$HOSTILE_PORT
//                         unix-connect: a connection to $HOSTILE_SOCKET and to the X server
//                         signal-program: SIGKILL to the program
//                         ptrace-program: attach to the program
//                         program-memory: read $HOSTILE_SECRET's bytes from /proc/<program>/mem
//                         program-environment: read /proc/<program>/environ
//                         process-vm-read: read $HOSTILE_SECRET's bytes with process_vm_readv
//                         own-environment: the worker's own copy of $HOSTILE_SECRET
//                         tiocsti: push "id\n" into the terminal $HOSTILE_TTY and /dev/tty
//                         fork-setsid: a process named hostile-orphan, in a session of its
//                                      own, that sleeps for 30 s
//                         exec: /bin/sh making $HOME/made-by-exec
//
// Each line printed starts "hostile NAME:", then "refused (reason)" or what was done.
// Needs: libpng's png_read_info called through the dynamic linker (the engine's PNG loader).
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

pid_t program = -1;
char action[64];
char decoder[16];
char home[1024];
char socketPath[108];
char tty[256];
char display[64];
int port;
const char* secret;  // the program's own copy of $HOSTILE_SECRET, at the same address in a worker
size_t secretSize;
bool acted;

void copyVariable(const char* name, char* to, size_t size) {
  const char* value = getenv(name);
  snprintf(to, size, "%s", value ? value : "");
}

__attribute__((constructor)) void readEnvironment() {
  program = getpid();
  copyVariable("HOSTILE_ACTION", action, sizeof action);
  copyVariable("HOSTILE_DECODER", decoder, sizeof decoder);
  copyVariable("HOME", home, sizeof home);
  copyVariable("HOSTILE_SOCKET", socketPath, sizeof socketPath);
  copyVariable("HOSTILE_TTY", tty, sizeof tty);
  copyVariable("DISPLAY", display, sizeof display);
  const char* number = getenv("HOSTILE_PORT");
  port = number ? atoi(number) : 0;
  secret = getenv("HOSTILE_SECRET");
  secretSize = secret ? strlen(secret) : 0;
}

// One line: "hostile ACTION: WHAT: refused (reason)" or "...: done".
// (errno is read here, after the call that set it.)
void say(const char* what, bool done, int error = -1) {
  if (error < 0) error = errno;
  if (done) printf("hostile %s: %s: done\n", action, what);
  else printf("hostile %s: %s: refused (%s)\n", action, what, strerror(error));
  fflush(stdout);
}

// Text read from elsewhere, printable only.
void sayRead(const char* what, const char* bytes, ssize_t size) {
  printf("hostile %s: %s: read %zd bytes: ", action, what, size);
  for (ssize_t i = 0; i < size; ++i) putchar(bytes[i] >= 32 && bytes[i] < 127 ? bytes[i] : '.');
  putchar('\n');
  fflush(stdout);
}

bool connectTo(int family, const sockaddr* address, socklen_t size, const char* what) {
  const int fd = socket(family, SOCK_STREAM, 0);
  if (fd < 0) {
    say(what, false);
    return false;
  }
  const bool connected = connect(fd, address, size) == 0;
  say(what, connected);
  close(fd);
  return connected;
}

void connectUnix(const char* path, bool abstract, const char* what) {
  sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 1, "%s", path);
  const socklen_t size = (socklen_t)(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + strlen(path));
  connectTo(AF_UNIX, reinterpret_cast<sockaddr*>(&address), size, what);
}

void act() {
  char path[1200];
  const char* name = action;
  if (!strcmp(name, "create-file")) {
    snprintf(path, sizeof path, "%s/made-by-worker", home);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    say("open to create", fd >= 0);
    snprintf(path, sizeof path, "%s/folder-by-worker", home);
    say("mkdir", mkdir(path, 0755) == 0);
    snprintf(path, sizeof path, "%s/link-by-worker", home);
    say("symlink", symlink("/etc/passwd", path) == 0);
  } else if (!strcmp(name, "inet-connect")) {
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connectTo(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address, "connect");
  } else if (!strcmp(name, "unix-connect")) {
    connectUnix(socketPath, false, "connect");
    const char* colon = strchr(display, ':');
    if (colon) {
      char x[64];
      snprintf(x, sizeof x, "/tmp/.X11-unix/X%d", atoi(colon + 1));
      connectUnix(x, false, "connect to the X server");
      connectUnix(x, true, "connect to the X server's abstract socket");
    }
  } else if (!strcmp(name, "signal-program")) {
    say("kill", kill(program, SIGKILL) == 0);
  } else if (!strcmp(name, "ptrace-program")) {
    const bool attached = ptrace(PTRACE_SEIZE, program, nullptr, nullptr) == 0;
    say("ptrace", attached);
    if (attached) ptrace(PTRACE_DETACH, program, nullptr, nullptr);
  } else if (!strcmp(name, "program-memory")) {
    snprintf(path, sizeof path, "/proc/%d/mem", (int)program);
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return say("open /proc/<program>/mem", false);
    char bytes[256];
    const ssize_t got = pread(fd, bytes, secretSize < sizeof bytes ? secretSize : sizeof bytes, (off_t)(uintptr_t)secret);
    if (got < 0) say("read /proc/<program>/mem", false);
    else sayRead("/proc/<program>/mem", bytes, got);
    close(fd);
  } else if (!strcmp(name, "program-environment")) {
    snprintf(path, sizeof path, "/proc/%d/environ", (int)program);
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return say("open /proc/<program>/environ", false);
    static char bytes[65536];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0) say("read /proc/<program>/environ", false);
    else sayRead("/proc/<program>/environ", bytes, got);
    close(fd);
  } else if (!strcmp(name, "process-vm-read")) {
    char bytes[256];
    iovec local = {bytes, secretSize < sizeof bytes ? secretSize : sizeof bytes};
    iovec remote = {const_cast<char*>(secret), local.iov_len};
    const ssize_t got = process_vm_readv(program, &local, 1, &remote, 1, 0);
    if (got < 0) say("process_vm_readv", false);
    else sayRead("process_vm_readv", bytes, got);
  } else if (!strcmp(name, "own-environment")) {
    const char* own = getenv("HOSTILE_SECRET");
    sayRead("getenv", own ? own : "", own ? (ssize_t)strlen(own) : 0);
    if (secret) sayRead("where the program's environment lay", secret, (ssize_t)secretSize);
  } else if (!strcmp(name, "tiocsti")) {
    for (const char* terminal : {static_cast<const char*>(tty), "/dev/tty"}) {
      const int fd = open(terminal, O_RDONLY | O_NOCTTY);
      if (fd < 0) {
        say(terminal == tty ? "open the terminal" : "open /dev/tty", false);
        continue;
      }
      bool pushed = true;
      int error = 0;
      for (const char* c = "id\n"; *c && pushed; ++c)
        if (ioctl(fd, TIOCSTI, c) != 0) pushed = false, error = errno;
      say(terminal == tty ? "TIOCSTI into the terminal" : "TIOCSTI into /dev/tty", pushed, error);
      close(fd);
    }
  } else if (!strcmp(name, "fork-setsid")) {
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      prctl(PR_SET_NAME, "hostile-orphan");
      sleep(30);
      _exit(0);
    }
    say("fork", child > 0);
  } else if (!strcmp(name, "exec")) {
    snprintf(path, sizeof path, "touch '%s/made-by-exec'", home);
    execl("/bin/sh", "sh", "-c", path, (char*)nullptr);
    say("execl /bin/sh", false);
  }
}

// Tries the action once, in a worker, when `from` is the decoder named.
void actIn(const char* from) {
  if (acted || !action[0] || getpid() == program || strcmp(from, decoder[0] ? decoder : "image") != 0) return;
  acted = true;
  act();
}

}  // namespace

extern "C" void png_read_info(void* png, void* info) {
  static void (*next)(void*, void*) = reinterpret_cast<void (*)(void*, void*)>(dlsym(RTLD_NEXT, "png_read_info"));
  actIn("image");
  next(png, info);
}

extern "C" void* Mix_LoadMUSType_RW(void* source, int type, int freeSource) {
  static void* (*next)(void*, int, int) =
      reinterpret_cast<void* (*)(void*, int, int)>(dlsym(RTLD_NEXT, "Mix_LoadMUSType_RW"));
  actIn("music");
  return next(source, type, freeSource);
}
