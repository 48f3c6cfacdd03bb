// messages: formatting of message boxes and trace lines.
#include "common/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/message_output.h"

// Formats into a 1024-byte buffer; longer texts are cut at 1023 characters.
void messageBoxf(const char* format, ...) {
  char text[MESSAGE_BOX_MAX + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  showMessageBox(text);
}

void messageBoxWithReason(int error, const char* format, ...) {
  char text[MESSAGE_BOX_MAX + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t length = strlen(text);
  int newline = length && text[length - 1] == '\n';
  if (newline) text[--length] = '\0';
  if (error) snprintf(text + length, sizeof text - length, ": %s%s", strerror(error), newline ? "\n" : "");
  else if (newline) text[length] = '\n';
  showMessageBox(text);
}

// Formats into a 512-byte buffer and writes it to the debugger channel and standard output.
void debugPrintf(const char* format, ...) {
  char text[DEBUG_LINE_MAX + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  writeDebugLine(text);
}
