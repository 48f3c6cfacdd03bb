// slot_list: id-indexed record tables.
#include "common/slot_list.h"

#include <cstdlib>

#include "common/messages.h"

// Allocates the record and a zeroed slot array; nothing is kept when either fails.
SlotList* createSlotList(int capacity) {
  if (capacity < 0) return nullptr;
  SlotList* list = static_cast<SlotList*>(calloc(1, sizeof(SlotList)));
  if (!list) return nullptr;
  list->slots = static_cast<void**>(calloc(capacity > 0 ? capacity : 1, sizeof(void*)));
  if (!list->slots) {
    free(list);
    return nullptr;
  }
  list->capacity = capacity;
  return list;
}

// Negative ids are refused like ids past the end: they would index before the array.
int slotListAdd(SlotList* list, int id, void* record) {
  if (id >= list->capacity || id < 0) {
    messageBoxf("fail to add to list id=%d > max\n", id);
    return -1;
  }
  if (list->slots[id]) {
    messageBoxf("fail to add to list id=%d already added\n", id);
    return -1;
  }
  list->slots[id] = record;
  return 0;
}

void* slotListGet(const SlotList* list, int id) {
  if (!list || id < 0 || id >= list->capacity) return nullptr;
  return list->slots[id];
}

// An id outside the list is ignored without a message.
void slotListRemove(SlotList* list, int id) {
  if (!list || id < 0 || id >= list->capacity) return;
  if (!list->slots[id]) {
    messageBoxf("fail to remove from list id=%d not added\n", id);
    return;
  }
  list->slots[id] = nullptr;
}
