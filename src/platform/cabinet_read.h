// cabinet_read: unpacking a Microsoft Cabinet file into a directory with libmspack.
// Names in a cabinet use `\`, read here as `/`. A name that is absolute, empty, or has an
// empty, "." or ".." part is refused before anything is written, and files are created
// without following symbolic links, so nothing lands outside the target directory. Every
// directory level of a name is created. Each file is written whole under a name of its own
// and only then takes its name (atomic_file): a disk that fills up leaves no cut file.
// Needs: libmspack, atomic_file, POSIX *at calls.
#pragma once

// Positive codes of a failed unpacking, numbered like the Windows errors they stand for.
#define CABINET_ERROR_FILE_NOT_FOUND 2
#define CABINET_ERROR_PATH_NOT_FOUND 3
#define CABINET_ERROR_ACCESS_DENIED 5
#define CABINET_ERROR_NOT_ENOUGH_MEMORY 8
#define CABINET_ERROR_BAD_FORMAT 11
#define CABINET_ERROR_INVALID_DATA 13
#define CABINET_ERROR_WRITE_FAULT 29
#define CABINET_ERROR_READ_FAULT 30
#define CABINET_ERROR_DISK_FULL 112
#define CABINET_ERROR_INVALID_NAME 123

// Words for a code above, or for a negative code of unpacking a resource (embedded_slots).
const char* cabinetErrorText(int code);

// The code of a failed file or directory call by its errno.
int cabinetErrorOf(int error);

// 1 when `name` (a name in a cabinet) stays inside the directory it is unpacked into.
int isSafeCabinetName(const char* name);

// Unpacks every file of the cabinet at `cabinetPath` into `directory` in cabinet order;
// 0, or one of the codes above (files before a failing one may have been written).
int extractCabinet(const char* cabinetPath, const char* directory);

// The same for the cabinet named `cabinetName` inside the open directory `directory`, into that
// directory: neither is looked up by path again.
int extractCabinetAt(int directory, const char* cabinetName);
