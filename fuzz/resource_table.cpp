// Feeds arbitrary bytes as an executable with an appended resource table: whatever the
// reader accepts must lie inside the bytes, and the bytes it reads back must be there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  static ResourceTable table;
  if (readResourceTableFrom(file, &table) == 0) {
    if (table.programSize > size || table.count > RESOURCE_TABLE_MAX) abort();
    for (uint32_t i = 0; i < table.count; i++) {
      const ResourceEntry* e = &table.entries[i];
      if (e->offset < table.programSize || e->offset > size || e->size > size - e->offset) abort();
      if (!memchr(e->type, '\0', sizeof e->type)) abort();
      if (findResource(&table, e->type, e->id, e->language) == nullptr) abort();
    }
  }
  fclose(file);
  return 0;
}
