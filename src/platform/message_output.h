// message_output: where message boxes and trace lines go on Linux.
// A message box is a block of text on standard error (the program goes on as after OK);
// there is no debugger channel, so a trace line goes to standard output only, line by line.
#pragma once

// Makes standard output write each line as it ends, into a file or pipe too: trace lines
// written with printf by the engine and the shader files are not lost with a buffer that a
// signal's default action, or a kill, leaves unwritten. Called first thing in main.
void writeOutputByLine();

// Shows one message box text on standard error, with a line end added when it has none.
void showMessageBox(const char* text);

// Writes one trace line to standard output followed by a newline.
void writeDebugLine(const char* text);

// The exact text of the last message box and how many were shown (what a user saw).
const char* lastMessageBoxText();
int messageBoxCount();
