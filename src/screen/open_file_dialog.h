// open_file_dialog: asks the user for a file to open, in a small window of its own with the
// engine's GUI file-open dialog, starting in the current directory, which is restored after.
// No display: the dialog counts as cancelled. Escape or closing the window cancels.
#pragma once

#include <irrlicht/irrlicht.h>

// Filter of the program's open dialogs: (description, pattern) pairs, each NUL-terminated,
// ended by an empty string. The engine's dialog lists every file whatever the filter.
extern const char OPEN_SCENE_FILTER[];

#define OPEN_FILE_RESULT_SIZE 260

// The chosen full path in a shared static buffer, or nullptr when cancelled or impossible.
const char* openFileDialog(const char* filter, const char* title);

// The dialog in steps, for a caller that drives it with events.
// Opens the window; 0, or -1 when no window can be opened.
int openFileDialogWindow(const char* title);
// Processes pending events and draws once: 0 while open, 1 after a file was chosen (its full
// path is in `fileDialogResult()`), -1 after cancel.
int stepFileDialog();
// The chosen path ("" before a choice).
const char* fileDialogResult();
// Closes the window.
void closeFileDialogWindow();
// The dialog's device (to post events to), while open.
irr::IrrlichtDevice* fileDialogDevice();
