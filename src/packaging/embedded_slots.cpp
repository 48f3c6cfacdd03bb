// embedded_slots: resource to temporary cabinet to unpacked directory, and back to nothing.
#include "packaging/embedded_slots.h"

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

EmbeddedSlot embeddedSlots[EMBEDDED_SLOT_COUNT];
static RunDirectory run = {"", -1};

int makeEmbeddedRunDirectory() {
  if (run.path[0]) return 0;
  if (makeRunDirectory(&run) != 0) return -1;
  setStopDirectory(run.path);  // a second stop signal removes it before the program ends
  return 0;
}

const char* embeddedRunDirectory() { return run.path; }

void removeEmbeddedRunDirectory() {
  removeRunDirectory(&run);
  setStopDirectory("");
  for (EmbeddedSlot& slot : embeddedSlots) {
    slot.inUse = 0;
    slot.directory[0] = '\0';
  }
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

// The temporary cabinet: -40 when it cannot be created, -50 when it cannot be written, the
// disk-full code when there is no room for it.
static int writeCabinetFile(const char* path, const void* buffer, uint64_t size) {
  AtomicFile file;
  if (atomicFileBegin(&file, path, 0600) != 0) return diskFullOr(errno, -40);
  if (size > SIZE_MAX || atomicFileWrite(&file, buffer, (size_t)size) != 0) {
    int error = file.error;
    atomicFileAbandon(&file);
    return diskFullOr(error, -50);
  }
  return atomicFileCommit(&file) == 0 ? 0 : diskFullOr(errno, -50);
}

int extractCabResource(const char* directory, uint16_t id) {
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
  char cabinetPath[EMBEDDED_DIRECTORY_SIZE + 32];
  snprintf(cabinetPath, sizeof cabinetPath, "%s/%s", directory, EMBEDDED_CABINET_FILE);
  int code = writeCabinetFile(cabinetPath, bytes, entry->size);
  free(bytes);
  if (code != 0) return code;
  code = extractCabinet(cabinetPath, directory);
  if (code == 0) removeFile(cabinetPath);
  return code;
}

int extractEmbeddedSlot(int slot, uint16_t id) {
  if (!validSlot(slot)) return -1;
  EmbeddedSlot* s = &embeddedSlots[slot];
  if (s->inUse) releaseEmbeddedSlot(slot);
  s->directory[0] = '\0';
  if (makeEmbeddedRunDirectory() == 0) {
    int n = snprintf(s->directory, sizeof s->directory, "%s/%s.%d", run.path, EMBEDDED_DIRECTORY_NAME, slot);
    if (n < 0 || (size_t)n >= sizeof s->directory) s->directory[0] = '\0';
  }
  if (!s->directory[0]) return -1;
  if (makePrivateDirectory(s->directory) != 0) return diskFullOr(errno, -1);
  int code = extractCabResource(s->directory, id);
  if (code != 0) return code;
  s->inUse = 1;
  int entered = setCurrentDirectory(s->directory);
  (void)entered;  // the caller enters the slot again before using it
  return 0;
}

int releaseEmbeddedSlot(int slot) {
  if (!validSlot(slot)) return -1;
  EmbeddedSlot* s = &embeddedSlots[slot];
  if (!s->inUse || !s->directory[0]) return -1;
  deleteDirectoryTree(s->directory);
  s->directory[0] = '\0';
  s->inUse = 0;
  return 0;
}

int enterEmbeddedSlot(int slot) {
  if (!validSlot(slot) || !embeddedSlots[slot].inUse) return -1;
  int entered = setCurrentDirectory(embeddedSlots[slot].directory);
  (void)entered;
  return 0;
}
