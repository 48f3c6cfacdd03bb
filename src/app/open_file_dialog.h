// open_file_dialog: asks the user for a file to open.
#pragma once

// Filter of the program's open dialogs: (description, pattern) pairs, each NUL-terminated,
// ended by an empty string.
extern const char OPEN_SCENE_FILTER[];

// The chosen full path in a shared static buffer, or nullptr when cancelled or impossible.
const char* openFileDialog(const char* filter, const char* title);
