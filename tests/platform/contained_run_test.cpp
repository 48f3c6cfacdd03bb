// Work run in a contained child: what a crash, a hang, a runaway allocation or a flood of
// output there becomes, that a normal answer comes back whole, and what it prints comes out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/contained_run.h"
#include "support/test_paths.h"

namespace {

const ContainmentLimits kLimits = {3000, 64u << 20, 1u << 20};

int parentValue = 1;

void answer(void*, std::string* reply) {
  parentValue = 2;  // the child's own copy
  reply->assign("the answer\0with a zero byte", 27);
}
void answerNothing(void*, std::string*) {}
void crash(void*, std::string*) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}
void abortNow(void*, std::string*) { abort(); }
void throwSomething(void*, std::string*) { throw 42; }
void leaveWithoutAnswer(void*, std::string* reply) {
  reply->assign("never sent");
  _exit(0);
}
void spin(void*, std::string*) {
  for (volatile unsigned long i = 0;; ++i) {
  }
}
void sleepForever(void*, std::string*) {
  for (;;) pause();
}
// Small blocks, each used, as a compiler's pools grow.
void allocateWithoutEnd(void*, std::string*) {
  std::vector<char*> blocks;
  for (;;) {
    char* block = new char[1 << 20];
    memset(block, 1, 1 << 20);
    blocks.push_back(block);
  }
}
void allocateOneHugeBlock(void*, std::string* reply) {
  char* block = new char[(size_t)8 << 30];
  block[0] = 1;
  reply->assign(block, 1);
}
// Memory reserved before the fork and only used in the child: the address space does not
// grow, only what is resident (as with a sanitizer's allocator, which reserves up front).
void fillReservedMemory(void* context, std::string*) { memset(context, 1, (size_t)1 << 30); }
void answerTooMuch(void*, std::string* reply) { reply->assign((2u << 20), 'x'); }

TEST(ContainedRun, EachWayTheWorkEndsHasItsOutcome) {
  void* reserved = mmap(nullptr, (size_t)1 << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  struct Case {
    const char* what;
    ContainedWork work;
    void* context;
    ContainedOutcome expected;
  } cases[] = {
      {"crash", crash, nullptr, CONTAINED_CRASHED},
      {"abort", abortNow, nullptr, CONTAINED_CRASHED},
      {"exception", throwSomething, nullptr, CONTAINED_CRASHED},
      {"exit without the answer", leaveWithoutAnswer, nullptr, CONTAINED_CRASHED},
      {"endless loop", spin, nullptr, CONTAINED_TIMED_OUT},
      {"endless sleep", sleepForever, nullptr, CONTAINED_TIMED_OUT},
      {"allocations without end", allocateWithoutEnd, nullptr, CONTAINED_OUT_OF_MEMORY},
      {"one huge allocation", allocateOneHugeBlock, nullptr, CONTAINED_OUT_OF_MEMORY},
      {"reserved memory filled", fillReservedMemory, reserved, CONTAINED_OUT_OF_MEMORY},
      {"answer beyond the limit", answerTooMuch, nullptr, CONTAINED_REPLY_TOO_LARGE},
  };
  for (const Case& c : cases) {
    std::string reply = "left from before";
    ContainmentLimits limits = kLimits;
    if (c.expected == CONTAINED_TIMED_OUT) limits.milliseconds = 300;
    EXPECT_EQ(runContained(c.work, c.context, limits, &reply), c.expected) << c.what;
    EXPECT_EQ(reply, "") << c.what;
  }
  munmap(reserved, (size_t)1 << 30);
}

TEST(ContainedRun, AnswersComeBackWholeAndTheProgramKeepsItsState) {
  std::string reply;
  EXPECT_EQ(runContained(answer, nullptr, kLimits, &reply), CONTAINED_DONE);
  EXPECT_EQ(reply, std::string("the answer\0with a zero byte", 27));
  EXPECT_EQ(parentValue, 1);
  EXPECT_EQ(runContained(answerNothing, nullptr, kLimits, &reply), CONTAINED_DONE);
  EXPECT_EQ(reply, "");
  // An answer of exactly the limit is taken.
  ContainmentLimits exact = kLimits;
  exact.replyBytes = 27;
  EXPECT_EQ(runContained(answer, nullptr, exact, &reply), CONTAINED_DONE);
  exact.replyBytes = 26;
  EXPECT_EQ(runContained(answer, nullptr, exact, &reply), CONTAINED_REPLY_TOO_LARGE);
}

void onAlarm(int) {}

// Work long enough for several timer signals to interrupt the parent's waiting.
void answerSlowly(void*, std::string* reply) {
  usleep(200000);
  reply->assign("late");
}

TEST(ContainedRun, SignalsToTheProgramAndUnwaitedChildrenChangeNothing) {
  struct sigaction alarmAction, oldAlarm;
  memset(&alarmAction, 0, sizeof alarmAction);
  alarmAction.sa_handler = onAlarm;  // no SA_RESTART: waits are interrupted
  sigaction(SIGALRM, &alarmAction, &oldAlarm);
  itimerval every10ms = {{0, 10000}, {0, 10000}};
  setitimer(ITIMER_REAL, &every10ms, nullptr);
  std::string reply;
  EXPECT_EQ(runContained(answerSlowly, nullptr, kLimits, &reply), CONTAINED_DONE);
  EXPECT_EQ(reply, "late");
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &oldAlarm, nullptr);

  // A program that lets its children go unwaited still gets the answer.
  struct sigaction ignore, oldChild;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &oldChild);
  EXPECT_EQ(runContained(answer, nullptr, kLimits, &reply), CONTAINED_DONE);
  EXPECT_EQ(reply.substr(0, 10), "the answer");
  EXPECT_EQ(runContained(crash, nullptr, kLimits, &reply), CONTAINED_CRASHED);
  sigaction(SIGCHLD, &oldChild, nullptr);
}

}  // namespace

void printInChild(void*, std::string* reply) {
  printf("child ");
  reply->assign("done");
}

// Standard output going to a file, fully buffered as it is when piped: what the program had
// not yet written comes out once, before the child's own lines, and those are not lost.
TEST(ContainedRun, WhatTheChildPrintsComesOutOnceInOrder) {
  std::string path = scratchDirectory("contained_run_stdout") + "/out.txt";
  fflush(stdout);
  int saved = dup(1);
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 1);
  close(file);
  printf("parent ");
  std::string reply;
  ContainedOutcome outcome = runContained(printInChild, nullptr, kLimits, &reply);
  printf("after");
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(outcome, CONTAINED_DONE);
  EXPECT_EQ(readFile(path), "parent child after");
}
