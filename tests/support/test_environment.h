// test_environment: every test of a test program starts from the state a fresh process has.
//
// A test program runs all its tests in one process (run directly, or under --gtest_shuffle);
// ctest runs each test in a process of its own. Between tests the environment puts back what
// a test may have changed of the process (current directory, environment variables, umask,
// signal handlers and mask) and clears what the program keeps for the whole run (the engine
// device and singletons, the id-indexed lists and what hangs on them, the scene slots, the
// chain of visible lights, music, the loading picture, the clock, the keys held, the particle
// random sequence, the contained service's workers, jobs and remembered answers).
// Each test program's main (test_main.cpp) starts the contained service first, as the
// program's entry does, so that every worker is a copy of the program before any test ran,
// and installs the environment.
#pragma once

// Installs the listener that saves the process state before each test and restores it after.
void installTestEnvironment();

// Drops the engine device if one is running, empties what the program kept of it and of the
// demo's scenes, lights and music, and the contained service's workers and answers (what a new
// process holds).
void clearProgramState();
