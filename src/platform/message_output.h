// message_output: where message boxes and trace lines go on Linux.
// A message box is a block of text on standard error (the program goes on as after OK);
// there is no debugger channel, so a trace line goes to standard output only.
#pragma once

// Shows one message box text on standard error, with a line end added when it has none.
void showMessageBox(const char* text);

// Writes one trace line to standard output followed by a newline.
void writeDebugLine(const char* text);

// The exact text of the last message box and how many were shown (what a user saw).
const char* lastMessageBoxText();
int messageBoxCount();
