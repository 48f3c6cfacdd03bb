// run_directory: a private folder for one run of the program in the temporary directory
// ("volq-" and six characters no one can know in advance, mode 0700), with a lock that the run
// holds for as long as it lives. The folder is opened once, when it is made, and worked through
// that descriptor from then on: the temporary directory may belong to someone else (mode 1777
// lets its owner rename what is in it), so its name is never followed again, and at the end it
// is removed only while the name still leads to it. A run that was killed cannot remove its
// folder; the next run of the same user removes every such folder whose lock says a run made it
// and no one holds any more, and never one whose run still lives, another user's, or anything
// else, whatever its name.
// Needs: temp_directory, tree_removal, POSIX flock and *at calls.
#pragma once

#define RUN_DIRECTORY_SIZE 2048
#define RUN_NAME_SIZE 32

struct RunDirectory {
  char path[RUN_DIRECTORY_SIZE];  // full path when it was made, for messages; "" when none is made
  char name[RUN_NAME_SIZE];       // its name in the temporary directory
  int parent;                     // the temporary directory, -1 when none is made
  int folder;                     // the folder itself, -1 when none is made
  int lock;                       // the locked file inside it, -1 when none
};

// Makes and locks a new run folder in the temporary directory; 0, or -1 with errno (and an
// empty path) when it cannot be made or does not fit.
int makeRunDirectory(RunDirectory* run);

// Deletes the run folder with everything in it, then lets go of its lock.
void removeRunDirectory(RunDirectory* run);

// Removes the folders of earlier runs of this user in the temporary directory whose runs have
// ended; returns how many were removed.
int removeStaleRunDirectories();
