// tree_removal: directory trees removed through directory descriptors, never following a link,
// with calls that are safe in a signal handler (openat, getdents64, unlinkat, fstat). A folder
// held open is emptied wherever it has been moved to, and its name is removed only while that
// name still leads to it: a rename in a folder someone else owns sends no removal elsewhere.
// Needs: Linux getdents64 and the POSIX *at calls.
#pragma once

// Removes `name` in the directory `parent` with everything below it; 1 when it is gone.
int removeTreeAt(int parent, const char* name);

// Removes everything inside the open directory `directory`; 1 when it is empty.
int emptyDirectory(int directory);

// Removes the empty folder `name` of `parent` when it is the folder open as `directory`;
// 1 when it is gone.
int removeDirectoryIfSame(int parent, const char* name, int directory);
