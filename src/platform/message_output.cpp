// message_output: standard-error message boxes and standard-output trace lines.
#include "platform/message_output.h"

#include <cstdio>
#include <cstring>

static char lastText[1024];
static int shownCount;

void writeOutputByLine() { setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

// A box is one block on standard error, so the next one never runs on into it.
void showMessageBox(const char* text) {
  snprintf(lastText, sizeof lastText, "%s", text);
  shownCount++;
  fputs(text, stderr);
  size_t n = strlen(text);
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
}

// puts adds the newline; flushing keeps trace lines in order with other output.
void writeDebugLine(const char* text) {
  puts(text);
  fflush(stdout);
}

const char* lastMessageBoxText() { return lastText; }

int messageBoxCount() { return shownCount; }
