// unavailable: one plain message for modes and tools not built yet.
#include "app/unavailable.h"

#include "app/messages.h"

int reportUnavailable(const char* what) {
  messageBoxf("%s is not available in this build yet\n", what);
  return -1;
}
