// contained_task: the table of registered tasks, filled during static initialisation.
#include "contained/contained_task.h"

namespace {

// A fixed table: registrations come during static initialisation, in any order.
const uint32_t kTasksMax = 32;
ContainedTaskEntry tasks[kTasksMax];
uint32_t taskCount;

}  // namespace

int registerContainedTask(ContainedTask task, ContainmentLimits limits, ContainedScreen screen, void (*warmUp)()) {
  if (!task || taskCount >= kTasksMax) return -1;
  tasks[taskCount] = {task, limits, screen, warmUp};
  return (int)taskCount++;
}

const ContainedTaskEntry* containedTaskAt(uint32_t index) { return index < taskCount ? &tasks[index] : nullptr; }

uint32_t containedTaskCount() { return taskCount; }
