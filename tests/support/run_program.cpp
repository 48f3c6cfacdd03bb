// run_program: fork and exec in a process group of its own, both streams through pipes, wait4
// for the resident peak (which covers the children the program waited for).
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

StartedProgram startProgram(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::vector<std::string>& environment) {
  StartedProgram program;
  int out[2], err[2];
  // With O_CLOEXEC the pipe's own descriptors close at exec. dup2 clears the flag on the copies,
  // so the child keeps only standard output and error.
  if (arguments.empty() || pipe2(out, O_CLOEXEC) != 0) return program;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return program;
  }
  // The clock starts before fork, so timeouts and arrival times include the program's start-up.
  program.start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own lets the timeout kill with kill(-pid) and reach any children the program
    // starts as well.
    setpgid(0, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // A bad directory exits with 127, the same status as a failed exec.
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write ends so that a read returns end of file once the program, and
  // everything holding the pipes, has closed them.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return program;
  }
  setpgid(pid, pid);  // also here, so that a kill of the group reaches it whoever runs first
  program.pid = pid;
  program.out = out[0];
  program.err = err[0];
  return program;
}

// It does nothing when pid is not positive. That covers a program that was never started and one
// that waitProgram has already reaped, since waitProgram sets pid to -1.
void signalProgram(const StartedProgram* program, int signal) {
  if (program->pid > 0) kill(program->pid, signal);
}

ProgramRun waitProgram(StartedProgram* program, double seconds) {
  ProgramRun run;
  if (program->pid < 0) return run;
  const pid_t pid = program->pid;
  const auto start = program->start;
  // The deadline counts from the program's start, not from this call, so time spent before waiting
  // uses up the limit.
  auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
  pollfd streams[2] = {{program->out, POLLIN, 0}, {program->err, POLLIN, 0}};
  // The program no longer owns the descriptors; this function closes them.
  program->out = program->err = -1;
  std::string* texts[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    int ready = poll(streams, 2, (int)left.count());
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      // POLLHUP and POLLERR also lead to a read, which then returns 0 or fails, so the stream gets
      // closed.
      if (streams[i].fd < 0 || !(streams[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, (size_t)n);
        if (i == 1)
          run.errArrivals.push_back(
              {run.err.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
      } else if (n == 0 || errno != EINTR) {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& stream : streams)
    if (stream.fd >= 0) close(stream.fd);

  // A program that closed its streams may still run: it too ends at the time limit.
  int status = 0;
  rusage usage = {};
  for (;;) {
    // Once timed out, the whole group is killed and the wait blocks. Until then, WNOHANG polls
    // every 10 ms until the program ends or the deadline passes.
    if (run.timedOut) kill(-pid, SIGKILL);
    pid_t ended = wait4(pid, &status, run.timedOut ? 0 : WNOHANG, &usage);
    // The loop also stops on a wait error other than EINTR, such as no child to reap.
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (ended == 0 && std::chrono::steady_clock::now() >= deadline) run.timedOut = true;
    if (ended == 0) usleep(10000);
  }
  program->pid = -1;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // exitStatus is set only for a normal exit within the limit. A kill by the timeout shows up in
  // signal as SIGKILL.
  if (WIFEXITED(status) && !run.timedOut) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // ru_maxrss is reported in kilobytes on Linux, hence the factor of 1024.
  run.peakBytes = (uint64_t)usage.ru_maxrss * 1024;
  return run;
}

ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& directory, double seconds,
                      const std::vector<std::string>& environment) {
  StartedProgram program = startProgram(arguments, directory, environment);
  return waitProgram(&program, seconds);
}

KillTally killWhileWriting(const std::vector<std::string>& arguments, const std::string& directory,
                           double spanSeconds, int runs, const std::string& path, const std::string& older,
                           const std::string& newer) {
  KillTally tally;
  for (int i = 0; i < runs; i++) {
    // The older contents are written before every run, so each kill starts from the same file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << older;
    StartedProgram program = startProgram(arguments, directory);
    // Kill times are spread evenly over the span. With span 2 and 4 runs, they fall at 0.25, 0.75,
    // 1.25 and 1.75 seconds.
    std::this_thread::sleep_for(std::chrono::duration<double>(spanSeconds * (i + 0.5) / runs));
    signalProgram(&program, SIGKILL);
    waitProgram(&program, 120);
    std::ifstream in(path, std::ios::binary);
    std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that matches neither text, including a missing or partly written one, counts as
    // other.
    int& count = found == older ? tally.keptOld : found == newer ? tally.wroteNew : tally.other;
    count++;
  }
  return tally;
}

double secondsAfterMessage(const ProgramRun& run, const std::string& text) {
  size_t at = run.err.find(text);
  if (at == std::string::npos) return -1;
  // It finds the first chunk whose arrival completed the text and returns how long the program ran
  // after that chunk. The result is -1 when the text never appears.
  for (const auto& arrival : run.errArrivals)
    if (arrival.first >= at + text.size()) return run.seconds - arrival.second;
  return -1;
}

int occurrences(const std::string& output, const std::string& text) {
  int count = 0;
  // Matches are counted without overlap, so "aa" in "aaaa" counts 2. Empty text counts 0.
  for (size_t at = output.find(text); !text.empty() && at != std::string::npos; at = output.find(text, at + text.size()))
    ++count;
  return count;
}

// VOLQ_BINARY_DIR is a string macro that the build defines.
std::string volqPath() { return std::string(VOLQ_BINARY_DIR) + "/volq"; }
