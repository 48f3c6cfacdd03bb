// embedded_slots: numbered directories into which the program unpacks the cabinet resources it
// carries, entered and deleted again as the demo goes on. They lie in a directory made anew for
// each run in the temporary directory, of this user's alone, so that two demos running at once
// and other users' files of the same names never meet; the run holds its lock (run_directory)
// and a second stop signal removes it (stop_signals). Each is made, written, entered and removed
// through descriptors, never by its path, which the owner of the temporary directory can change.
// Needs: the resource table, cabinet reading, run directories and stop signals of src/platform,
// the program's own file.
#pragma once

#include <cstdint>

#define EMBEDDED_SLOT_COUNT 10
#define EMBEDDED_DIRECTORY_SIZE 2048
#define EMBEDDED_DIRECTORY_NAME "TheDemoExtractDir"
#define EMBEDDED_CABINET_FILE "tarnwick.qel"

struct EmbeddedSlot {
  int32_t inUse;                               // 1 while the directory holds files to delete
  int32_t folder;                              // the directory, open while in use
  char directory[EMBEDDED_DIRECTORY_SIZE];     // its path when made, for messages; "" when not in use
  char entry[32];                              // "/proc/self/fd/N": the directory wherever it is now
};

extern EmbeddedSlot embeddedSlots[EMBEDDED_SLOT_COUNT];

// Makes this run's private directory in the temporary directory unless it exists; 0 or -1.
int makeEmbeddedRunDirectory();

// This run's directory, "" before it is made and after it is removed.
const char* embeddedRunDirectory();

// Deletes this run's directory with every slot in it and empties the slots.
void removeEmbeddedRunDirectory();

// Unpacks resource `id` into "<run directory>/TheDemoExtractDir.<slot>" (making the run
// directory first when needed) and makes it current; 0, -1, or a code of `extractCabResource`.
int extractEmbeddedSlot(int slot, uint16_t id);

// Deletes the slot's directory tree and empties the slot; -1 when it is not in use.
int releaseEmbeddedSlot(int slot);

// Makes the slot's directory current; -1 when the slot is not in use.
int enterEmbeddedSlot(int slot);

// A path that leads to the slot's directory for as long as it is in use, wherever a rename has
// moved it; "" when the slot is not in use.
const char* embeddedSlotEntry(int slot);

// Unpacks the "CAB" resource `id` of the program's own file into the directory at `directory`:
// 0; -10 no such resource, -20 its bytes not readable, -40 the temporary cabinet not created, -50 not written;
// or the positive code of the failed unpacking (the temporary cabinet then stays).
int extractCabResource(const char* directory, uint16_t id);

// The file whose resources are read: the program's own.
const char* embeddedResourceFile();
