// slot_list: fixed-capacity tables mapping small integer ids to records.
// The list does not own what its slots point to; owners free a record before removing its id.
#pragma once

struct SlotList {
  int capacity;
  void** slots;
};

// A list of `capacity` empty slots, or nullptr when it cannot be allocated.
SlotList* createSlotList(int capacity);

// Stores `record` under `id`; -1 with a message when the id is too large or taken.
int slotListAdd(SlotList* list, int id, void* record);

// The record under `id`, or nullptr when the id is outside the list or empty.
void* slotListGet(const SlotList* list, int id);

// Empties the slot of `id`; a message when a valid id holds nothing.
void slotListRemove(SlotList* list, int id);
