// contained_protocol: what the program, the starter process and the workers of the contained
// service (contained/contained_service) say to each other. Every message is one fixed-size
// record on a sequenced-packet socket; whatever is larger than a record goes beside it as the
// descriptor of sealed shared memory.
// Needs: POSIX sockets (SCM_RIGHTS), /proc.
#pragma once

#include <cstddef>
#include <cstdint>

#define CONTAINED_MAGIC 0x564f4c51u  // "VOLQ"
#define CONTAINED_DIRECTORY_SIZE 4096

// The program to a worker: run a task.
struct WorkOrder {
  uint32_t magic;
  uint32_t task;
  uint64_t sequence;
  uint64_t requestBytes;  // in the first descriptor
  uint64_t fileBytes;     // in the second descriptor when `hasFile`
  uint32_t hasFile;
  uint32_t survey;        // the task's own jobs are noted to the program, not run
  uint32_t milliseconds;
  uint32_t reserved;
  uint64_t memoryBytes;
  char directory[CONTAINED_DIRECTORY_SIZE];  // made current for the task
};

enum WorkReportKind : uint32_t {
  REPORT_STARTED = 1,        // the worker began the order `sequence`
  REPORT_ANSWER = 2,         // its answer: reply, printed text and data in the descriptors
  REPORT_NOTE = 3,           // a job the surveyed task would run, in the first descriptor
  REPORT_OUT_OF_MEMORY = 4,  // an allocation failed at the limit; the worker leaves
  REPORT_OUT_OF_TIME = 5,    // its processor time ran out; the worker leaves
};

// A worker to the program.
struct WorkReport {
  uint32_t magic;
  uint32_t kind;
  uint64_t sequence;
  uint64_t replyBytes;  // the first descriptor holds reply, standard output and standard error
  uint64_t outBytes;
  uint64_t errBytes;
  uint64_t dataBytes;   // the second descriptor, when there is data
  uint64_t residentBytes;  // STARTED: the worker's resident size as it began
  uint64_t startedMs;      // STARTED: when it began (CLOCK_MONOTONIC)
};

// The program to the starter: start a worker on the socket passed beside.
struct StartOrder {
  uint32_t magic;
  uint32_t reserved;
};

// The starter's answer: the worker's process id, its pidfd beside when there is one.
struct StartReport {
  uint32_t magic;
  int32_t pid;  // -1 when no worker could be made
};

// Sends one record with up to two descriptors (-1 for none); false when the peer is gone.
bool sendRecord(int socket, const void* record, size_t size, int firstFd, int secondFd);

// Receives one record of exactly `size` bytes with up to two descriptors (-1 for none). 1 for
// a record, 0 when the peer is gone, -1 when nothing is waiting (`wait` false), -2 for a
// message that is not such a record (its descriptors closed), -3 for a record whose descriptors
// were lost because this process has none free.
int receiveRecord(int socket, void* record, size_t size, int* firstFd, int* secondFd, bool wait);

// Milliseconds of CLOCK_MONOTONIC.
uint64_t monotonicMs();

// Address space and resident size of a process in bytes (/proc/<pid>/statm); false when gone.
bool processMemory(int pid, uint64_t* size, uint64_t* resident);
