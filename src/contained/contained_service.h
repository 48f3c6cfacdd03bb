// contained_service: runs third-party code on a user's files (the image, mesh and music
// decoders, the HLSL compiler) in worker processes, never in the program. A crash, a hang, a
// runaway allocation or an oversized answer in a worker becomes an outcome that the caller
// reports; the program goes on.
//
// Processes:
// - A starter process is forked from the program when the service starts. The program's entry
//   starts it first thing, while the program is small and has no threads.
// - The starter forks the workers. A worker takes many jobs in turn; several run at once (one
//   per processor the program may use). A worker that crashed or hit a limit is replaced.
// - A spare starter is forked beside the first. When the one in use is stopped or gone, its
//   workers are ended and their jobs go to the spare's workers. With neither left, the service
//   says so once and starts no more jobs.
// - The program waits on the starters and workers only in poll, always with a deadline.
//
// Jobs:
// - A job names a registered task, its request bytes and, optionally, a user's file. The
//   program reads the file once (a plain file of bounded size) into sealed shared memory and
//   hands that over; a caller that then gives the file to the engine takes those same bytes
//   from the answer.
// - Jobs may be handed over ahead of need: prefetched, or noted by a survey (a task that runs
//   the program's own loading code in a worker and notes the jobs it meets instead of running
//   them).
// - Callers take answers in their own order, and what the task printed is written out only
//   then, so the program's output keeps its order.
// - A failure the caller remembers is the answer, without a worker, to the same job on the same
//   file for the rest of the run. A job the service itself could not run is never blamed on
//   the file.
// - A worker is a copy of the program as it was when the service started. Tasks read only
//   their input and leave the program's engine, window and files alone.
//
// Needs: Linux (fork, sequenced-packet sockets, memfd, pidfd, /proc), contained/contained_task,
// contained/file_bytes and platform/message_output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "contained/contained_task.h"
#include "contained/file_bytes.h"

enum ContainedOutcome {
  CONTAINED_DONE,           // the task answered in full
  CONTAINED_CRASHED,        // the worker died, or left without a whole answer
  CONTAINED_TIMED_OUT,      // killed at the time limit
  CONTAINED_OUT_OF_MEMORY,  // killed at the memory limit, or its allocation failed there
  CONTAINED_REPLY_TOO_LARGE,
  CONTAINED_NOT_STARTED,    // the service could not run it (no worker could be had: no process, no
                            // descriptor, no starter), or the file could not be read (see fileRead)
  CONTAINED_REFUSED,        // not handed over: the task's screen knows it cannot take the file
};

// The job of `task` on the user's file at `path` (of at most `maxBytes`): its request the record
// `header` (`headerSize` bytes) followed by the path, by which the task names the file.
ContainedJob containedFileJob(int task, const void* header, size_t headerSize, const char* path, uint64_t maxBytes);

struct ContainedAnswer {
  ContainedOutcome outcome = CONTAINED_NOT_STARTED;
  std::string reply;
  int dataFd = -1;  // sealed shared memory of dataBytes, -1 when none
  uint64_t dataBytes = 0;
  FileBytes file = noFileBytes();            // the user's file as it was read and handed over
  PlainFileRead fileRead = PLAIN_FILE_READ;  // why the file was not handed over
  std::string printedOut, printedErr;        // what the task printed (written out already)
  bool quiet = false;  // not started, with the service gone for good: it said so once, the
                       // caller says nothing of this job
};

// Starts the starter process (once; later calls do nothing). Jobs start it when needed.
void startContainedService();

// Runs `job` and waits for its answer: a remembered one, one of the same job handed over ahead,
// or a new one. What the task printed is written to standard output and error first.
void runContainedJob(const ContainedJob* job, ContainedAnswer* answer);

// Hands `job` over ahead of need; a later runContainedJob of the same job takes its answer.
void prefetchContainedJob(const ContainedJob* job);

// Keeps the answer (without its data and file) for the rest of the run: the same job on the
// same file (or one of the same failure key) is answered so at once. A job not started is not
// kept: it is tried again.
void rememberContainedAnswer(const ContainedJob* job, const ContainedAnswer* answer);

// Closes the answer's data and file.
void releaseContainedAnswer(ContainedAnswer* answer);

// Runs `job` in a worker of its own as a survey, without waiting: the jobs its task would run
// are handed over ahead of need as it comes to them. Its answer is dropped. Only when the
// program may use more than one processor (else the survey's work would only add to the load);
// false when it was not started.
bool startContainedSurvey(const ContainedJob* job);

// Stops the survey and drops what was handed over ahead and not taken.
void endContainedSurvey();

// Whether the service is gone for good: it said so once, and what it would have run is left
// out without a word for each.
bool containedServiceGone();

// Words for what happened, to follow "the compiler ...": "crashed", "ran out of time", ...
const char* containedOutcomeText(ContainedOutcome outcome);

// For tests and benchmarks: the process ids of the starter and of the workers now running
// (at most `size`); the count.
int containedProcesses(int* pids, int size);

// For tests: ends the workers and forgets every job and answer, remembered ones too, as if the
// service had just started; the starter stays (new workers are copies of what it was).
void resetContainedService();

// For tests: jobs handed over ahead of need since the service started, those a caller took and
// those dropped untaken when a survey ended; and those waiting to be taken now.
struct ContainedAheadCounts {
  uint64_t taken = 0;
  uint64_t dropped = 0;
  int waiting = 0;
};
ContainedAheadCounts containedAheadCounts();
