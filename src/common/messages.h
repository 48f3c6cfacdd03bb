// messages: the program's error message box and trace line.
// Needs: src/platform/message_output for where the texts go on this system.
#pragma once

#define MESSAGE_BOX_MAX 1023
#define DEBUG_LINE_MAX 511

// Formats like printf (at most 1023 characters) and shows the text to the user.
void messageBoxf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, followed by ": " and the system's words for `error` (strerror) when it is not 0:
// why a call of the system failed, after the message that says what failed.
void messageBoxWithReason(int error, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats like printf (at most 511 characters) and writes it as one trace line.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
