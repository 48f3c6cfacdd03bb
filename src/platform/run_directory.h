// run_directory: a private folder for one run of the program in the temporary directory
// ("volq-" and six characters no one can know in advance, mode 0700), with a lock that the run
// holds for as long as it lives. A run that was killed cannot remove its folder; the next run
// of the same user removes every such folder whose lock no one holds any more, and never one
// whose run still lives, another user's, or anything that is not a folder of this kind.
// Needs: temp_directory, file_tree, POSIX flock and *at calls.
#pragma once

#define RUN_DIRECTORY_SIZE 2048

struct RunDirectory {
  char path[RUN_DIRECTORY_SIZE];  // full path, "" when none is made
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
