// test_environment: process state saved and restored around each test.
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "contained/contained_service.h"
#include "engine/lehmer_random.h"
#include "player/music.h"
#include "runtime/lights.h"
#include "runtime/scene_slot_table.h"
#include "runtime/scene_slots.h"
#include "screen/clock.h"
#include "screen/event_receiver.h"
#include "support/window_harness.h"

extern char** environ;

namespace {

// A snapshot of the process taken when a test starts; `handlers` is indexed by signal number, so
// slot 0 is never filled or read.
struct ProcessState {
  std::string directory;
  std::vector<std::string> environment;
  mode_t umask = 022;
  struct sigaction handlers[NSIG];
  sigset_t mask;
};

void saveProcessState(ProcessState* state) {
  char here[4096];
  state->directory = getcwd(here, sizeof here) ? here : "";
  state->environment.clear();
  for (char** entry = environ; *entry; ++entry) state->environment.push_back(*entry);
  // A umask can only be read by setting one, so it is set to 022 here and the old value, returned
  // by that call, is put back on the next line.
  state->umask = umask(022);
  umask(state->umask);
  // A null new action makes sigaction only read the current handler into the slot.
  for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &state->handlers[s]);
  // With a null set, SIG_BLOCK changes nothing and only reads the current mask.
  sigprocmask(SIG_BLOCK, nullptr, &state->mask);
}

// Puts back the environment variables as saved: those added are removed, the others set again.
void restoreEnvironment(const std::vector<std::string>& saved) {
  // The names are copied out first because unsetenv changes `environ` while it is being walked;
  // every variable is then removed and each saved entry set again, and an entry without '=' is
  // skipped.
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) names.push_back(std::string(*entry).substr(0, strcspn(*entry, "=")));
  for (const std::string& name : names) unsetenv(name.c_str());
  for (const std::string& entry : saved) {
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
}

void restoreProcessState(const ProcessState& state) {
  // When getcwd failed at the save, `directory` is empty and no chdir is tried.
  if (!state.directory.empty() && chdir(state.directory.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << state.directory;
  restoreEnvironment(state.environment);
  umask(state.umask);
  // SIGKILL and SIGSTOP are skipped because their handlers cannot be changed.
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) sigaction(s, &state.handlers[s], nullptr);
  sigprocmask(SIG_SETMASK, &state.mask, nullptr);
}

class StateListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { saveProcessState(&saved_); }
  void OnTestEnd(const testing::TestInfo&) override {
    // Program state is cleared first; then the directory, environment, umask, handlers and mask
    // saved at OnTestStart are put back.
    clearProgramState();
    restoreProcessState(saved_);
  }
  ProcessState saved_;
};

}  // namespace

// The listener list takes ownership of the appended listener, so it is never deleted here.
void installTestEnvironment() { testing::UnitTest::GetInstance()->listeners().Append(new StateListener); }

void clearProgramState() {
  // Music holds the audio device; its records live in a list of the engine's start.
  if (musicList)
    for (int id = 0; id < musicList->capacity; ++id)
      if (slotListGet(musicList, id)) removeMusic(id);
  // -1 means no music is current.
  currentMusic = -1;
  stopTestDevice();
  restartClock();
  eventReceiver = MyEventReceiver();  // no key or button held
  // What pointed into the device's scene is gone with it.
  memset(sceneSlots, 0, sizeof sceneSlots);
  visibleLights = nullptr;
  clearColor = 0;
  verboseSceneLoad = 0;
  // Restarts the random sequence so each test draws the same numbers from its start.
  lehmerReset();
  resetContainedService();
}
