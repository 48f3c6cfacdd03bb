// contained_task: what a task of the contained service is, what it reads and answers, its
// limits, a job for it, and the table of registered tasks that every worker shares.
// Needs: contained/file_bytes (FileBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "contained/file_bytes.h"

struct ContainmentLimits {
  uint32_t milliseconds;  // wall time a job may run
  uint64_t memoryBytes;   // what the worker may grow by during a job
  uint64_t replyBytes;    // the largest reply taken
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

// A registered task.
struct ContainedTaskEntry {
  ContainedTask task;
  ContainmentLimits limits;
  ContainedScreen screen;
  void (*warmUp)();
};

// A registered task; nullptr for an index that is none.
const ContainedTaskEntry* containedTaskAt(uint32_t index);

// How many tasks are registered.
uint32_t containedTaskCount();
