// contained_run: runs work that may crash, hang or allocate without end (a third-party compiler
// fed from a user's file) in a child process with a time and a memory limit, and brings back
// the bytes it answers with. The program goes on whatever happens to the child.
// The child is a fork of the program, so the work sees the program's memory as it was, but it
// must touch nothing shared: no X or GL calls, nothing the engine draws with, no exit
// handlers. It ends with _exit. Standard output is flushed before the fork and the child's
// own before its answer, so what it prints comes out once, in order (unless it crashes).
// Needs: POSIX (fork, pipe, poll, waitpid, setrlimit) and Linux /proc for the memory watch.
#pragma once

#include <cstdint>
#include <string>

struct ContainmentLimits {
  uint32_t milliseconds;  // wall time the child may run
  uint64_t memoryBytes;   // what the child may grow beyond the program's size at the fork
  uint64_t replyBytes;    // the largest answer taken
};

enum ContainedOutcome {
  CONTAINED_DONE,           // the child answered in full and exited normally
  CONTAINED_CRASHED,        // it died, or exited without a whole answer
  CONTAINED_TIMED_OUT,      // killed at the time limit
  CONTAINED_OUT_OF_MEMORY,  // killed at the memory limit, or its allocation failed there
  CONTAINED_REPLY_TOO_LARGE,
  CONTAINED_NOT_STARTED,    // no pipe or no process could be made
};

// The child's work: `context` as the caller passed it, the answer appended to `reply`.
typedef void (*ContainedWork)(void* context, std::string* reply);

// Runs `work` in a child within `limits`; `reply` gets its answer when the outcome is
// CONTAINED_DONE and is empty otherwise.
ContainedOutcome runContained(ContainedWork work, void* context, const ContainmentLimits& limits, std::string* reply);

// Words for what happened, to follow "the compiler ...": "crashed", "ran out of time", ...
const char* containedOutcomeText(ContainedOutcome outcome);
