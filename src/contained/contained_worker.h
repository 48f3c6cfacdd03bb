// contained_worker: the starter and the worker processes of the contained service
// (contained/contained_service): the starter forks a worker for each request of the program;
// a worker runs the program's orders one after the other, each with its limits, its output
// captured, and answers with the task's reply and data in sealed shared memory.
// Needs: contained/contained_protocol, contained/file_bytes, Linux (prctl, pidfd, pipes).
#pragma once

#include <sys/types.h>

#include "contained/contained_task.h"

// The starter's life, in the process forked from the program `program`: a worker for each
// start order on `control`, until the program goes. The tasks' warm-up runs at once, or
// (`warmLater`: a spare that may never be used) before the first worker. Never returns.
[[noreturn]] void runContainedStarter(int control, pid_t program, bool warmLater);

// Whether this process is the starter or a worker (not the program).
bool insideContainedWorker();

// In a worker: whether the task running is a survey, whose jobs are noted instead of run.
bool containedSurveying();

// In a worker running a survey: sends `job` to the program as a note; false when it cannot.
bool noteContainedJob(const ContainedJob* job);
