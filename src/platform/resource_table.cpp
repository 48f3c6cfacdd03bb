// resource_table: reading and rewriting the table appended to an executable.
#include "platform/resource_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"

static const char FOOTER_MAGIC[8] = {'V', 'O', 'L', 'Q', 'R', 'E', 'S', '1'};

// Little-endian whatever the host's byte order, as are the other readers and writers here.
static uint32_t getU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint64_t getU64(const unsigned char* p) { return uint64_t(getU32(p)) | uint64_t(getU32(p + 4)) << 32; }

static void putU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(v >> (8 * i));
}

static void putU64(unsigned char* p, uint64_t v) {
  putU32(p, (uint32_t)v);
  putU32(p + 4, (uint32_t)(v >> 32));
}

// Reads exactly `size` bytes at `offset`; 0 or -1.
static int readAt(FILE* file, uint64_t offset, void* buffer, size_t size) {
  // Offsets beyond INT64_MAX are refused before the cast to off_t. A short read also fails, so
  // callers get every byte or -1.
  if (offset > (uint64_t)INT64_MAX || fseeko(file, (off_t)offset, SEEK_SET) != 0) return -1;
  return fread(buffer, 1, size, file) == size ? 0 : -1;
}

// Footer: magic, program size, directory offset, entry count, 4 reserved bytes.
static int checkEntry(const ResourceEntry* e, uint64_t programSize, uint64_t directoryOffset) {
  // The type must end with a NUL inside its field, so strcmp in sameType stays within it.
  if (e->type[RESOURCE_TYPE_SIZE - 1] != '\0') return -1;
  // Data must lie between the program's end and the directory. The size test subtracts so that
  // offset + size cannot wrap: with programSize 1000, directoryOffset 1500 and offset 1200, sizes
  // up to 300 pass.
  if (e->offset < programSize || e->offset > directoryOffset) return -1;
  return e->size <= directoryOffset - e->offset ? 0 : -1;
}

// The end of the ELF image in `file`: the furthest of its headers, segments and sections, where
// the linker's file ends; 0 when it is no 64-bit little-endian ELF file or its headers do not read.
static uint64_t elfImageEnd(FILE* file) {
  unsigned char header[64];
  // Accepts only the ELF magic with class 2 (64-bit) and data encoding 1 (little-endian), per the
  // ELF64 header layout.
  if (readAt(file, 0, header, sizeof header) != 0 || memcmp(header, "\x7f" "ELF", 4) != 0 || header[4] != 2 ||
      header[5] != 1)
    return 0;
  uint64_t phoff = getU64(header + 32), shoff = getU64(header + 40);
  unsigned phentsize = header[54] | header[55] << 8, phnum = header[56] | header[57] << 8;
  unsigned shentsize = header[58] | header[59] << 8, shnum = header[60] | header[61] << 8;
  // Entries shorter than an ELF64 program header (56) or section header (64) are refused, and the
  // offset limits keep the sums below from wrapping.
  if ((phnum && phentsize < 56) || (shnum && shentsize < 64) || phoff > UINT32_MAX || shoff > UINT64_MAX / 2)
    return 0;
  uint64_t end = sizeof header;
  if (phnum) end = std::max<uint64_t>(end, phoff + (uint64_t)phnum * phentsize);
  if (shnum) end = std::max<uint64_t>(end, shoff + (uint64_t)shnum * shentsize);
  unsigned char entry[64];
  for (unsigned i = 0; i < phnum; i++) {
    if (readAt(file, phoff + (uint64_t)i * phentsize, entry, 56) != 0) return 0;
    uint64_t offset = getU64(entry + 8), size = getU64(entry + 32);
    if (offset > UINT64_MAX / 2 || size > UINT64_MAX / 2) return 0;
    end = std::max(end, offset + size);
  }
  for (unsigned i = 0; i < shnum; i++) {
    if (readAt(file, shoff + (uint64_t)i * shentsize, entry, 64) != 0) return 0;
    const uint32_t SECTION_NO_BITS = 8;  // .bss and the like take no room in the file
    uint64_t offset = getU64(entry + 24), size = getU64(entry + 32);
    // Word 4 of a section header is its type. A section taking no file room would otherwise
    // stretch the end past the file.
    if (getU32(entry + 4) == SECTION_NO_BITS) continue;
    if (offset > UINT64_MAX / 2 || size > UINT64_MAX / 2) return 0;
    end = std::max(end, offset + size);
  }
  return end;
}

int readResourceTableFrom(FILE* file, ResourceTable* table) {
  memset(table, 0, sizeof *table);
  if (fseeko(file, 0, SEEK_END) != 0) return RESOURCE_TABLE_UNREADABLE;
  off_t end = ftello(file);
  if (end < 0) return RESOURCE_TABLE_UNREADABLE;
  uint64_t fileSize = (uint64_t)end;
  // Until a table is read, the whole file counts as the program, so a file without a table reports
  // its full length.
  table->programSize = fileSize;
  unsigned char footer[RESOURCE_FOOTER_BYTES];
  // A file shorter than a footer simply has no table, which is not an error.
  if (fileSize < RESOURCE_FOOTER_BYTES) return 0;
  if (readAt(file, fileSize - RESOURCE_FOOTER_BYTES, footer, sizeof footer) != 0) return RESOURCE_TABLE_UNREADABLE;
  if (memcmp(footer, FOOTER_MAGIC, sizeof FOOTER_MAGIC) != 0) {
    // Bytes past the program's own image without a table: a copy cut short on its way.
    uint64_t image = elfImageEnd(file);
    // Reports a cut-short table only when the file extends past a readable ELF image. A file that
    // is not ELF, or one that ends at its image, reads as having no table.
    return image && fileSize > image ? RESOURCE_TABLE_CUT : 0;
  }

  uint64_t programSize = getU64(footer + 8);
  uint64_t directoryOffset = getU64(footer + 16);
  uint32_t count = getU32(footer + 24);
  // The cap also bounds the stack buffer read below.
  if (count > RESOURCE_TABLE_MAX) return RESOURCE_TABLE_DAMAGED;
  uint64_t tableBytes = (uint64_t)count * RESOURCE_ENTRY_BYTES + RESOURCE_FOOTER_BYTES;
  // The directory and footer must reach exactly to the file's end: directoryOffset must equal
  // fileSize - count * RESOURCE_ENTRY_BYTES - RESOURCE_FOOTER_BYTES.
  if (directoryOffset > fileSize || fileSize - directoryOffset != tableBytes) return RESOURCE_TABLE_DAMAGED;
  if (programSize > directoryOffset) return RESOURCE_TABLE_DAMAGED;

  unsigned char bytes[RESOURCE_TABLE_MAX * RESOURCE_ENTRY_BYTES];
  if (count && readAt(file, directoryOffset, bytes, (size_t)count * RESOURCE_ENTRY_BYTES) != 0)
    return RESOURCE_TABLE_UNREADABLE;
  for (uint32_t i = 0; i < count; i++) {
    const unsigned char* p = bytes + (size_t)i * RESOURCE_ENTRY_BYTES;
    ResourceEntry* e = &table->entries[i];
    memcpy(e->type, p, RESOURCE_TYPE_SIZE);
    e->id = getU32(p + 8);
    e->language = getU32(p + 12);
    e->offset = getU64(p + 16);
    e->size = getU64(p + 24);
    if (checkEntry(e, programSize, directoryOffset) != 0) {
      // One bad entry clears the whole table, so no partial list is returned.
      memset(table, 0, sizeof *table);
      return RESOURCE_TABLE_DAMAGED;
    }
  }
  // Only on success does programSize become the footer's value instead of the file size.
  table->programSize = programSize;
  table->count = count;
  return 0;
}

int readResourceTable(const char* path, ResourceTable* table) {
  // Cleared even when the file cannot be opened.
  memset(table, 0, sizeof *table);
  FILE* file = fopen(path, "rb");
  if (!file) return RESOURCE_TABLE_UNREADABLE;
  int result = readResourceTableFrom(file, table);
  fclose(file);
  return result;
}

// Type names compare as the NUL-padded field.
static int sameType(const char* field, const char* type) {
  // A type of RESOURCE_TYPE_SIZE characters or more never matches, since the field cannot hold it
  // with its NUL.
  return strnlen(type, RESOURCE_TYPE_SIZE) < RESOURCE_TYPE_SIZE && strcmp(field, type) == 0;
}

// Returns the first entry in table order with the same id, language and type, or nullptr.
const ResourceEntry* findResource(const ResourceTable* table, const char* type, uint32_t id,
                                  uint32_t language) {
  for (uint32_t i = 0; i < table->count; i++) {
    const ResourceEntry* e = &table->entries[i];
    if (e->id == id && e->language == language && sameType(e->type, type)) return e;
  }
  return nullptr;
}

int readResourceBytes(const char* path, const ResourceEntry* entry, void* buffer) {
  // `buffer` must hold entry->size bytes. A size beyond size_t is refused.
  if (entry->size > SIZE_MAX) return -1;
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  int result = readAt(file, entry->offset, buffer, (size_t)entry->size);
  fclose(file);
  return result;
}

int beginResourceUpdate(ResourceUpdate* update, const char* path) {
  memset(update, 0, sizeof *update);
  // The path must fit update->path with its NUL, checked before anything is read.
  if (strlen(path) >= sizeof update->path) return -1;
  static ResourceTable table;
  // Any result other than 0, including a cut or damaged table, refuses the update. A file without
  // a table starts with no entries and its whole length as the program.
  if (readResourceTable(path, &table) != 0) return -1;
  snprintf(update->path, sizeof update->path, "%s", path);
  update->programSize = table.programSize;
  update->count = table.count;
  // A null data pointer marks a resource whose bytes are copied from the old file at its old
  // offset.
  for (uint32_t i = 0; i < table.count; i++) update->resources[i] = PendingResource{table.entries[i], nullptr};
  return 0;
}

int setResource(ResourceUpdate* update, const char* type, uint32_t id, uint32_t language,
                const void* data, uint64_t size) {
  if (strnlen(type, RESOURCE_TYPE_SIZE) >= RESOURCE_TYPE_SIZE) return -1;
  PendingResource* slot = nullptr;
  // A matching id, language and type keeps its position in the table; a new resource is appended.
  for (uint32_t i = 0; i < update->count && !slot; i++) {
    const ResourceEntry* e = &update->resources[i].entry;
    if (e->id == id && e->language == language && sameType(e->type, type)) slot = &update->resources[i];
  }
  if (!slot) {
    if (update->count >= RESOURCE_TABLE_MAX) return -1;
    slot = &update->resources[update->count++];
  }
  // Only the pointer is kept, so `data` must stay valid until writeResourceUpdate. The offset is
  // zeroed here and set when the file is written.
  memset(slot, 0, sizeof *slot);
  strncpy(slot->entry.type, type, RESOURCE_TYPE_SIZE - 1);
  slot->entry.id = id;
  slot->entry.language = language;
  slot->entry.size = size;
  slot->data = data;
  return 0;
}

// Copies `size` bytes from `from` at `offset` to the end of `to`.
static int copyRange(FILE* from, uint64_t offset, uint64_t size, AtomicFile* to) {
  if (offset > (uint64_t)INT64_MAX || fseeko(from, (off_t)offset, SEEK_SET) != 0) return -1;
  static unsigned char chunk[1 << 16];
  while (size > 0) {
    size_t n = size < sizeof chunk ? (size_t)size : sizeof chunk;
    // A short read fails the copy, for example when the old file is now shorter than programSize.
    if (fread(chunk, 1, n, from) != n) return -1;
    if (atomicFileWrite(to, chunk, n) != 0) return -1;
    size -= n;
  }
  return 0;
}

// Writes the whole new file into `to`; the entries' offsets become the new ones.
static int writeUpdated(ResourceUpdate* update, FILE* from, AtomicFile* to) {
  // The layout is program bytes, then each resource packed in table order, then the directory,
  // then the footer. With programSize 1000 and sizes 10 and 20, the offsets are 1000 and 1010, and
  // the directory starts at 1030.
  if (copyRange(from, 0, update->programSize, to) != 0) return -1;
  uint64_t offset = update->programSize;
  ResourceEntry written[RESOURCE_TABLE_MAX];
  for (uint32_t i = 0; i < update->count; i++) {
    PendingResource* r = &update->resources[i];
    if (r->data) {
      if (r->entry.size > SIZE_MAX || atomicFileWrite(to, r->data, (size_t)r->entry.size) != 0) return -1;
    } else if (copyRange(from, r->entry.offset, r->entry.size, to) != 0) {
      return -1;
    }
    written[i] = r->entry;
    written[i].offset = offset;
    offset += r->entry.size;
  }
  unsigned char bytes[RESOURCE_ENTRY_BYTES];
  for (uint32_t i = 0; i < update->count; i++) {
    memset(bytes, 0, sizeof bytes);
    memcpy(bytes, written[i].type, RESOURCE_TYPE_SIZE);
    putU32(bytes + 8, written[i].id);
    putU32(bytes + 12, written[i].language);
    putU64(bytes + 16, written[i].offset);
    putU64(bytes + 24, written[i].size);
    if (atomicFileWrite(to, bytes, sizeof bytes) != 0) return -1;
  }
  unsigned char footer[RESOURCE_FOOTER_BYTES] = {};
  memcpy(footer, FOOTER_MAGIC, sizeof FOOTER_MAGIC);
  putU64(footer + 8, update->programSize);
  // After the loop, `offset` is where the directory entries begin.
  putU64(footer + 16, offset);
  putU32(footer + 24, update->count);
  return atomicFileWrite(to, footer, sizeof footer);
}

// Reads from update->path and builds `target` through an atomic file created as 0600. The source's
// permission bits, setuid, setgid and sticky included, are applied before commit.
int writeResourceUpdate(ResourceUpdate* update, const char* target) {
  update->lastError = 0;
  struct stat info;
  FILE* from = fopen(update->path, "rb");
  if (!from || fstat(fileno(from), &info) != 0) {
    update->lastError = errno;
    if (from) fclose(from);
    return -1;
  }
  AtomicFile to;
  int result = atomicFileBegin(&to, target, 0600);
  if (result == 0) result = writeUpdated(update, from, &to);
  if (result == 0) result = atomicFileSetMode(&to, info.st_mode & 07777);
  if (result != 0) {
    update->lastError = to.error ? to.error : EIO;  // no write error: the old file was cut short
    // On failure the partly written file is abandoned, and whatever stood at `target` is left as
    // it was.
    atomicFileAbandon(&to);
  } else if (atomicFileCommit(&to) != 0) {
    update->lastError = errno;
    result = -1;
  }
  fclose(from);
  return result;
}

// Rewrites the file the update was begun on.
int endResourceUpdate(ResourceUpdate* update) { return writeResourceUpdate(update, update->path); }
