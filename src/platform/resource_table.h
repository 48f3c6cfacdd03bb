// resource_table: typed, numbered resources appended to an executable file.
// The file is the plain program, then each resource's bytes, then a directory of entries,
// then a fixed footer ending the file. The ELF loader ignores what follows the program, so
// the file still runs. Numbers are little-endian; the reader checks every offset and size
// against the file's real length and refuses a table that does not fit. A program file with
// bytes past the end of its ELF image (its headers, segments and sections) but no footer was
// cut short on its way.
// Needs: atomic_file, POSIX file calls.
#pragma once

#include <cstdint>
#include <cstdio>

#define RESOURCE_TYPE_SIZE 8
#define RESOURCE_TABLE_MAX 64
#define RESOURCE_ENTRY_BYTES 32
#define RESOURCE_FOOTER_BYTES 32
#define RESOURCE_PATH_SIZE 4096

struct ResourceEntry {
  char type[RESOURCE_TYPE_SIZE];  // NUL-padded type name, at most 7 characters ("CAB")
  uint32_t id;
  uint32_t language;
  uint64_t offset;  // of the bytes, from the start of the file
  uint64_t size;
};

struct ResourceTable {
  uint64_t programSize;  // bytes of the plain program, before any resource
  uint32_t count;
  ResourceEntry entries[RESOURCE_TABLE_MAX];
};

#define RESOURCE_TABLE_UNREADABLE -1  // the file could not be opened or read
#define RESOURCE_TABLE_DAMAGED -2     // its footer is there, but the table does not fit the file
#define RESOURCE_TABLE_CUT -3         // no footer, but bytes past the end of the program's ELF image

// Reads the table ending `file`. A file without one (no footer) gives 0 with no entries, unless
// it is an ELF program with bytes past its image. 0 or one of the three codes above.
int readResourceTableFrom(FILE* file, ResourceTable* table);

// The same for the file at `path`.
int readResourceTable(const char* path, ResourceTable* table);

// The entry with this type, id and language, or nullptr.
const ResourceEntry* findResource(const ResourceTable* table, const char* type, uint32_t id,
                                  uint32_t language);

// Reads the entry's `size` bytes from the file at `path` into `buffer`; 0 or -1.
int readResourceBytes(const char* path, const ResourceEntry* entry, void* buffer);

// One resource of a pending update: new bytes in memory, or kept bytes of the old file.
struct PendingResource {
  ResourceEntry entry;  // offset: in the old file while `data` is nullptr
  const void* data;
};

// A rewrite of an executable's resources: begin, set any number, end.
struct ResourceUpdate {
  char path[RESOURCE_PATH_SIZE];
  uint64_t programSize;
  uint32_t count;
  PendingResource resources[RESOURCE_TABLE_MAX];
  int lastError;  // errno of the failed step of writing the update
};

// Reads the executable's current resources, which the update keeps; -1 when the file cannot be
// read, its table is corrupt or the path is too long.
int beginResourceUpdate(ResourceUpdate* update, const char* path);

// Adds a resource, replacing one of the same type, id and language. `data` is not copied and
// must live until the update is written. -1 when the type is too long or the table is full.
int setResource(ResourceUpdate* update, const char* type, uint32_t id, uint32_t language,
                const void* data, uint64_t size);

// Writes the program and the resources as the whole new file `target` (atomic_file), with the
// permissions of the executable read; on failure whatever stood at `target` is unchanged and
// `lastError` says why. 0 or -1.
int writeResourceUpdate(ResourceUpdate* update, const char* target);

// The same with the executable itself as the target.
int endResourceUpdate(ResourceUpdate* update);
