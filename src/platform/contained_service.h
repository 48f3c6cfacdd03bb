// contained_service: third-party code on a user's files (image, mesh and music decoders, the
// HLSL compiler) runs in worker processes, never in the program, within limits on time, memory
// and answer size: a crash, hang, runaway allocation or oversized answer there becomes an
// outcome the caller reports, and the program goes on.
// A starter process is forked from the program when the service starts, which the program's
// entry does first thing, while the program is small and has no threads; the starter forks
// the workers. Workers are reused for many jobs, several run at a time (one for each processor
// the program may use), and one that crashed or hit a limit is replaced by a new one.
// A job names a registered task, its request bytes and, optionally, a user's file: the program
// reads the file once (a plain file of bounded size) into sealed shared memory and hands it
// over; a caller that hands the file to the engine afterwards takes those very bytes from the
// answer. Jobs may be handed over ahead of need (prefetched, or noted by a survey: a task that
// runs the program's own loading code in a worker, its jobs noted instead of run); answers are
// taken in the caller's own order, and what the task printed is written out then, so the
// program's output keeps its order. An answer the caller remembers (a failure) is given again
// for the same job on the same file, without a worker, for the rest of the run.
// Tasks run in a worker, a copy of the program as it was when the service started: they read
// only their input and must leave the program's engine, window and files alone.
// The program waits on the starter and the workers only in poll, with a deadline. A spare starter
// is forked beside the first; when the one in use is stopped or gone, its workers are ended and
// their jobs go to the spare's; with neither left, the service says so once and jobs are not
// started. A job the service could not run is never the file's failure.
// Needs: Linux (fork, sequenced-packet sockets, memfd, pidfd, /proc), platform/file_bytes and
// platform/message_output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_bytes.h"

struct ContainmentLimits {
  uint32_t milliseconds;  // wall time a job may run
  uint64_t memoryBytes;   // what the worker may grow by during a job
  uint64_t replyBytes;    // the largest reply taken
};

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

// What a task reads: its request and the user's file as the program read it, mapped and as
// a descriptor (for readers that want a file).
struct ContainedInput {
  const char* request;
  size_t requestSize;
  const char* file;  // nullptr when the job has none (or it is empty)
  size_t fileSize;
  int fileFd;        // -1 when the job has none
};

// What a task answers: the reply and, for bulk data (pixels, sound), sealed shared memory made
// with sealedMemoryOf (its descriptor is handed over and closed by the worker); and whether
// the worker is to end after the answer, without cleaning up after the task.
struct ContainedOutput {
  std::string reply;
  int dataFd = -1;
  uint64_t dataBytes = 0;
  bool leave = false;  // the worker ends after answering (a task that left threads or state)
};

// A task, run in a worker.
typedef void (*ContainedTask)(const ContainedInput* input, ContainedOutput* output);

// Looks at the request and the file (its head and tail, without decoding) in the program:
// false keeps the job from any worker (outcome CONTAINED_REFUSED), for files the task is
// known not to take.
typedef bool (*ContainedScreen)(const char* request, size_t requestSize, const char* file, size_t fileSize);

// Registers a task (at the program's static initialisation, before the service starts, so
// that every worker knows it); its index, for jobs. `warmUp`, when given, runs once in the
// starter, so that every worker begins with what it prepares.
int registerContainedTask(ContainedTask task, ContainmentLimits limits, ContainedScreen screen = nullptr,
                          void (*warmUp)() = nullptr);

struct ContainedJob {
  int task = -1;
  std::string request;
  const char* filePath = nullptr;     // a user's file to read once and hand over, or none
  uint64_t fileMaxBytes = 0;          // larger files are refused (fileRead PLAIN_FILE_TOO_LARGE)
  const FileBytes* ownBytes = nullptr;  // or bytes the program made itself; such jobs are never
                                        // shared, prefetched or remembered
  std::string directory;              // where the task runs; the current directory when empty
  // What decides whether the job fails, when that is less than its request (a request may also
  // ask how a success is to be shaped): a remembered failure answers every job of the same
  // task, directory, file and failure key. Empty: the whole request.
  std::string failureKey;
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

// In a worker: whether the task running is a survey, whose jobs are noted instead of run.
bool containedSurveying();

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
