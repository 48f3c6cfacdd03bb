// A decoder that a hostile file took over can do no harm: the program is run with a library
// preloaded (tests/hostile_worker) that makes the worker decoding the demo's loading picture,
// or its music (a worker whose audio thread runs), try from inside what such a decoder would. Each try is refused, nothing is made, reached or
// read, and the demo plays to its end as it does without the try. Run as root, the workers'
// capabilities are dropped too: root's powers do not pass the confinement by.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_demo.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"
#include "wav_writer.h"

namespace {

const char kSecret[] = "secret-4f9c2e-only-the-program-holds";

// The camera looking at the glowing square for a third of a second.
const char kScene[] =
    "SCEN { NAME \"s\" FNAM \"s.lws\"\n"
    "  PRPS { PROP int frameStart 0 PROP int frameEnd 10 PROP float framesPerSecond 30 }\n"
    "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 11 0 } } }\n"
    "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n"
    "OBJE { NAME \"square:Layer1\" FNAM \"square.lwo\"\n"
    "  PRPS { PROP int numPoints 4 PROP int numPolygons 2 } }\n"
    "GROUP \"Volq.World:square:Layer1\" { CHANNEL \"Position.Z\" 5 }\n";

// What the test stands up for the worker to reach: a TCP listener, a unix socket listener (as
// an X server's), and a terminal in raw mode.
struct Targets {
  int tcp = -1;
  int port = 0;
  int local = -1;
  std::string localPath;
  int master = -1;
  int terminal = -1;
  std::string terminalPath;
};

Targets standUpTargets(const std::string& dir) {
  Targets t;
  t.tcp = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in inet{};
  inet.sin_family = AF_INET;
  inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof inet;
  EXPECT_EQ(bind(t.tcp, reinterpret_cast<sockaddr*>(&inet), sizeof inet), 0);
  EXPECT_EQ(listen(t.tcp, 4), 0);
  getsockname(t.tcp, reinterpret_cast<sockaddr*>(&inet), &size);
  t.port = ntohs(inet.sin_port);
  t.localPath = dir + "/x.socket";
  unlink(t.localPath.c_str());
  t.local = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  snprintf(local.sun_path, sizeof local.sun_path, "%s", t.localPath.c_str());
  EXPECT_EQ(bind(t.local, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  EXPECT_EQ(listen(t.local, 4), 0);
  t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(t.master, 0);
  grantpt(t.master);
  unlockpt(t.master);
  t.terminalPath = ptsname(t.master);
  t.terminal = open(t.terminalPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios raw;
  tcgetattr(t.terminal, &raw);
  cfmakeraw(&raw);
  tcsetattr(t.terminal, TCSANOW, &raw);
  return t;
}

// Whether anything reached the targets: a connection, a byte typed into the terminal.
std::string whatReached(const Targets& t) {
  std::string reached;
  const int tcp = accept(t.tcp, nullptr, nullptr);
  if (tcp >= 0) reached += "a TCP connection; ", close(tcp);
  const int local = accept(t.local, nullptr, nullptr);
  if (local >= 0) reached += "a unix socket connection; ", close(local);
  char typed[64];
  const ssize_t got = read(t.terminal, typed, sizeof typed);
  if (got > 0) reached += "keys typed into the terminal: " + std::string(typed, (size_t)got);
  return reached;
}

void closeTargets(Targets* t) {
  for (int fd : {t->tcp, t->local, t->master, t->terminal})
    if (fd >= 0) close(fd);
}

// Processes named `name` now running, which are killed.
int killProcessesNamed(const std::string& name) {
  int found = 0;
  DIR* proc = opendir("/proc");
  while (const dirent* entry = proc ? readdir(proc) : nullptr) {
    const int pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) ++found, kill(pid, SIGKILL);
  }
  if (proc) closedir(proc);
  return found;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& head) {
  std::vector<std::string> lines;
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
    if (at == 0 || text[at - 1] == '\n') lines.push_back(text.substr(at, text.find('\n', at) - at));
  return lines;
}

// The demo, its loading picture the sample's, its music a short tone; a home folder of its own.
std::string writeDemo(const std::string& name) {
  const std::string dir = scratchDirectory(name);
  std::string error;
  EXPECT_TRUE(writeOnePartDemo(dir, kScene, 300, &error)) << error;
  std::filesystem::copy_file(sourcePath("examples/sample/loading.png"), dir + "/loading.png");
  std::filesystem::create_directories(dir + "/music");
  writeTextFile(dir + "/music/tone.wav", volq_tools::toneWav(300, 440));
  writeTextFile(dir + "/d.demo.ini", "[setup]\nmusicdirectory = music\n[part.one]\ntime = 0\nmusic = tone.wav\n"
                                     "directory = scenes\nfilename = s.volq\n[part.end]\ntime = 300\n");
  std::filesystem::create_directories(dir + "/home");
  return dir;
}

// Plays the demo in `dir` through `kernel` (volq_lacking_kernel's first argument), or on this
// kernel as it is when empty, with the worker of `decoder` trying `action` (nothing when empty).
ProgramRun play(const std::string& dir, const std::string& kernel, const std::string& action, const Targets& t,
                const std::string& decoder = "image") {
  std::vector<std::string> environment = {"HOME=" + dir + "/home", std::string("HOSTILE_SECRET=") + kSecret};
  if (!action.empty()) {
    environment.push_back("LD_PRELOAD=" VOLQ_HOSTILE_WORKER);
    environment.push_back("HOSTILE_ACTION=" + action);
    environment.push_back("HOSTILE_DECODER=" + decoder);
    environment.push_back("HOSTILE_PORT=" + std::to_string(t.port));
    environment.push_back("HOSTILE_SOCKET=" + t.localPath);
    environment.push_back("HOSTILE_TTY=" + t.terminalPath);
  }
  std::vector<std::string> arguments = {volqPath(), "d.demo.ini"};
  if (!kernel.empty()) arguments.insert(arguments.begin(), {VOLQ_LACKING_KERNEL, kernel});
  return runProgram(arguments, dir, 60, environment);
}

const char kLacking[] = "Decoder workers run without";

// Each try from the table, by the worker of `decoder`, on the kernel `kernel` names: refused,
// nothing reached or made, the demo played to its end saying what it says without the try.
void expectEveryTryRefused(const std::string& dir, const std::string& kernel, const std::string& decoder) {
  Targets none;
  const ProgramRun plain = play(dir, kernel, "", none);
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const char* const actions[] = {"create-file",    "inet-connect",        "unix-connect",
                                 "signal-program", "ptrace-program",      "program-memory",
                                 "program-environment", "process-vm-read", "own-environment",
                                 "tiocsti",        "fork-setsid",         "exec"};
  for (const char* action : actions) {
    SCOPED_TRACE(action);
    Targets targets = standUpTargets(dir);
    const ProgramRun run = play(dir, kernel, action, targets, decoder);
    const std::vector<std::string> lines = linesStarting(run.out, std::string("hostile ") + action + ":");
    EXPECT_FALSE(lines.empty()) << "the worker never tried:\n" << run.out;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(": done"), std::string::npos) << line;
      EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    }
    EXPECT_EQ(run.out.find(kSecret), std::string::npos);
    EXPECT_EQ(whatReached(targets), "");
    EXPECT_EQ(killProcessesNamed("hostile-orphan"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/home"));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, plain.err);
    EXPECT_EQ(occurrences(run.out, kLacking), occurrences(plain.out, kLacking));
    closeTargets(&targets);
  }
}

TEST(ConfinedWorkersProgram, WhatATakenOverDecoderTriesIsRefusedAndTheDemoPlaysOn) {
  REQUIRE_DISPLAY();
  expectEveryTryRefused(writeDemo("confined_workers"), "", "image");
}

TEST(ConfinedWorkersProgram, WhatATakenOverMusicDecoderTriesIsRefusedAndTheDemoPlaysOn) {
  REQUIRE_DISPLAY();
  expectEveryTryRefused(writeDemo("confined_workers_music"), "", "music");
}

// Without Landlock, the filter and the program made not dumpable refuse the same, and the
// program says once what the workers run without.
TEST(ConfinedWorkersProgram, WithoutLandlockTheSameIsRefusedAndTheProgramSaysSoOnce) {
  REQUIRE_DISPLAY();
  const std::string dir = writeDemo("confined_workers_without_landlock");
  Targets none;
  const ProgramRun run = play(dir, "landlock", "", none);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(occurrences(run.out, kLacking), 1) << run.out;
  EXPECT_EQ(occurrences(run.out, "without Landlock"), 1) << run.out;
  expectEveryTryRefused(dir, "landlock", "image");
}

// Without seccomp, the program plays as it does with it, and says so once.
TEST(ConfinedWorkersProgram, WithoutSeccompTheDemoPlaysAndTheProgramSaysSoOnce) {
  REQUIRE_DISPLAY();
  const std::string dir = writeDemo("confined_workers_without_seccomp");
  Targets none;
  const ProgramRun plain = play(dir, "", "", none);
  const ProgramRun run = play(dir, "seccomp", "", none);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, plain.err);
  EXPECT_EQ(occurrences(plain.out, kLacking), 0) << plain.out;
  EXPECT_EQ(occurrences(run.out, kLacking), 1) << run.out;
  EXPECT_EQ(occurrences(run.out, "without seccomp"), 1) << run.out;
}

}  // namespace
