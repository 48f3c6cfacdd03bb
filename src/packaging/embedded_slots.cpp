// embedded_slots: resource to temporary cabinet to unpacked directory, and back to nothing.
#include "packaging/embedded_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "packaging/resource_ids.h"
#include "platform/atomic_file.h"
#include "platform/cabinet_read.h"
#include "platform/current_directory.h"
#include "platform/file_tree.h"
#include "platform/program_arguments.h"
#include "platform/resource_table.h"
#include "platform/run_directory.h"
#include "platform/stop_signals.h"
#include "platform/temp_directory.h"
#include "platform/tree_removal.h"

EmbeddedSlot embeddedSlots[EMBEDDED_SLOT_COUNT];
static RunDirectory run = {"", "", -1, -1, -1};

int makeEmbeddedRunDirectory() {
  if (run.path[0]) return 0;
  if (makeRunDirectory(&run) != 0) return -1;
  setStopDirectory(run.parent, run.name, run.folder);  // a second stop signal removes it before the program ends
  return 0;
}

const char* embeddedRunDirectory() { return run.path; }

void removeEmbeddedRunDirectory() {
  setStopDirectory(-1, "", -1);
  for (EmbeddedSlot& slot : embeddedSlots) {
    if (slot.inUse && slot.folder >= 0) close(slot.folder);
    slot.inUse = 0;
    slot.folder = -1;
    slot.directory[0] = '\0';
    slot.entry[0] = '\0';
  }
  removeRunDirectory(&run);
}

const char* embeddedResourceFile() {
  buildArgv();
  return programArgc > 0 && programArgv[0] ? programArgv[0] : "";
}

static int validSlot(int slot) { return slot >= 0 && slot < EMBEDDED_SLOT_COUNT; }

// `code`, or the unpacker's disk-full code when `error` says there was no room.
static int diskFullOr(int error, int code) {
  return cabinetErrorOf(error) == CABINET_ERROR_DISK_FULL ? CABINET_ERROR_DISK_FULL : code;
}

// The temporary cabinet in the open directory `directory`: -40 when it cannot be created, -50
// when it cannot be written, the disk-full code when there is no room for it.
static int writeCabinetFile(int directory, const void* buffer, uint64_t size) {
  AtomicFile file;
  if (atomicFileBeginAt(&file, directory, EMBEDDED_CABINET_FILE, 0600) != 0) return diskFullOr(errno, -40);
  if (size > SIZE_MAX || atomicFileWrite(&file, buffer, (size_t)size) != 0) {
    int error = file.error;
    atomicFileAbandon(&file);
    return diskFullOr(error, -50);
  }
  return atomicFileCommit(&file) == 0 ? 0 : diskFullOr(errno, -50);
}

// Unpacks resource `id` into the open directory `directory`.
static int extractCabResourceAt(int directory, uint16_t id) {
  static ResourceTable table;
  const char* file = programFileReadPath();
  if (readResourceTable(file, &table) != 0) return -10;
  const ResourceEntry* entry = findResource(&table, CAB_RESOURCE_TYPE, id, 0);
  if (!entry) return -10;
  void* bytes = entry->size <= SIZE_MAX ? malloc(entry->size ? (size_t)entry->size : 1) : nullptr;
  if (!bytes || readResourceBytes(file, entry, bytes) != 0) {
    free(bytes);
    return -20;
  }
  int code = writeCabinetFile(directory, bytes, entry->size);
  free(bytes);
  if (code != 0) return code;
  code = extractCabinetAt(directory, EMBEDDED_CABINET_FILE);
  if (code == 0) unlinkat(directory, EMBEDDED_CABINET_FILE, 0);
  return code;
}

int extractCabResource(const char* directory, uint16_t id) {
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -40;
  int code = extractCabResourceAt(fd, id);
  close(fd);
  return code;
}

// Makes the slot's folder in the run folder, anew, and opens it; the open folder or -1 with errno.
static int makeSlotFolder(const char* name) {
  removeTreeAt(run.folder, name);  // what a failed unpacking of an earlier use left
  if (mkdirat(run.folder, name, 0700) != 0) return -1;
  return openat(run.folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int extractEmbeddedSlot(int slot, uint16_t id) {
  if (!validSlot(slot)) return -1;
  EmbeddedSlot* s = &embeddedSlots[slot];
  if (s->inUse) releaseEmbeddedSlot(slot);
  s->directory[0] = '\0';
  char name[64];
  snprintf(name, sizeof name, "%s.%d", EMBEDDED_DIRECTORY_NAME, slot);
  if (makeEmbeddedRunDirectory() == 0) {
    int n = snprintf(s->directory, sizeof s->directory, "%s/%s", run.path, name);
    if (n < 0 || (size_t)n >= sizeof s->directory) s->directory[0] = '\0';
  }
  if (!s->directory[0]) return -1;
  int folder = makeSlotFolder(name);
  if (folder < 0) return diskFullOr(errno, -1);
  int code = extractCabResourceAt(folder, id);
  if (code != 0) {
    close(folder);
    return code;
  }
  s->inUse = 1;
  s->folder = folder;
  snprintf(s->entry, sizeof s->entry, "/proc/self/fd/%d", folder);
  int entered = fchdir(folder);
  (void)entered;  // the caller enters the slot again before using it
  return 0;
}

int releaseEmbeddedSlot(int slot) {
  if (!validSlot(slot)) return -1;
  EmbeddedSlot* s = &embeddedSlots[slot];
  if (!s->inUse || !s->directory[0]) return -1;
  close(s->folder);
  char name[64];
  snprintf(name, sizeof name, "%s.%d", EMBEDDED_DIRECTORY_NAME, slot);
  removeTreeAt(run.folder, name);
  s->directory[0] = '\0';
  s->entry[0] = '\0';
  s->folder = -1;
  s->inUse = 0;
  return 0;
}

int enterEmbeddedSlot(int slot) {
  if (!validSlot(slot) || !embeddedSlots[slot].inUse) return -1;
  int entered = fchdir(embeddedSlots[slot].folder);
  (void)entered;
  return 0;
}

const char* embeddedSlotEntry(int slot) { return validSlot(slot) && embeddedSlots[slot].inUse ? embeddedSlots[slot].entry : ""; }
