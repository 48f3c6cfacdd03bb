// worker_confinement: what the contained service's processes (contained/contained_service) may
// still do when a hostile file has taken a decoder over. The starter, before it forks workers,
// and each worker, before its first job, take: no new privileges; no capabilities (the program
// may run as root); a session of their own (no terminal); an environment of what decoders read;
// Landlock where the kernel has it (files read-only, /dev closed but for /dev/null, /dev/zero
// and the random devices; no TCP; no signals or abstract sockets beyond their own domain, no
// ptrace of the program); and, in a worker, a seccomp filter that lets decoding through and
// refuses with an error the rest: opening a file to write, sockets, exec, new processes,
// signals to others, ptrace, process_vm_*, ioctls beyond a few harmless ones.
// Needs: Linux (prctl, capset, Landlock, seccomp through libseccomp), platform/message_output.
#pragma once

// In the starter, after its warm-up and before it forks workers.
void confineContainedStarter();

// In a worker, before its first job; its channel and standard streams stay as they are.
void confineContainedWorker();

// In the program once the starter is forked: its memory and environment are kept from a
// same-user process without Landlock by making the program not dumpable; what the kernel lacks
// is said once in the trace.
void guardProgramFromWorkers();

// For tests whose own tasks stand for a worker taken over (they fork, write marker files):
// called before the service starts, its processes are not confined.
void leaveContainedWorkersUnconfined();
