// iff_model: loading an IFF scene file into its model, the chunk callback that builds it, and
// its release.
#include "scene/iff_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/iff_reader.h"
#include "scene/iff_run_index.h"
#include "scene/iff_values.h"

// This state is shared by loadIffScene and the chunk handlers during one read, so only one load
// can run at a time.
IffLoadState iffLoadState;

namespace {

// Groups nest five levels: a top-level group and four levels of subgroups.
const int GROUP_LEVELS = 5;

// Grows `array` of `count` records to hold one more and zeroes the new last record: top-level
// arrays in steps of 10 records (their `capacity` is kept), the others to the next power of two
// (their capacity follows from the count), so that files with very many chunks do not copy the
// array at every chunk. False when memory ran out.
bool appendRecord(void** array, int32_t* count, int32_t* capacity, size_t recordSize) {
  // For a top-level array with capacity 4, count 4 gives wanted 5, so the array grows to 14. A
  // null array gets its stored capacity. A nested array grows only when count is 0 or a power of
  // two: 0→1, 1→2, 2→4, 4→8, while 3 fits in 4.
  int32_t wanted = *count + 1;
  bool full = capacity ? (!*array || wanted > *capacity) : (*count & (*count - 1)) == 0;
  if (full) {
    int32_t room = capacity ? (*array ? *capacity + 10 : *capacity) : (*count ? 2 * *count : 1);
    void* grown = realloc(*array, size_t(room) * recordSize);
    if (!grown) {
      iffLoadState.outOfMemory = 1;
      return false;
    }
    *array = grown;
    if (capacity) *capacity = room;
  }
  // The new record is zeroed so names read as nullptr and channel references as 0, which the
  // binding code treats as absent.
  memset(static_cast<char*>(*array) + size_t(*count) * recordSize, 0, recordSize);
  *count = wanted;
  return true;
}

template <typename T>
bool appendTo(T** array, int32_t* count, int32_t* capacity) {
  // Goes through a void pointer so a single untyped routine serves every record type.
  void* raw = *array;
  bool ok = appendRecord(&raw, count, capacity, sizeof(T));
  *array = static_cast<T*>(raw);
  return ok;
}

template <typename T>
T* allocateArray(int32_t capacity) {
  // calloc zeroes the records. The capacities passed at load must equal those stored in
  // iffLoadState, because appendRecord trusts them.
  return static_cast<T*>(calloc(size_t(capacity), sizeof(T)));
}

template <typename T>
T* lastOf(T* array, int32_t count) {
  // Returns nullptr for an empty array, so child chunks that arrive before any parent record are
  // ignored.
  return count > 0 ? &array[count - 1] : nullptr;
}

IffSurface* lastSurface(IffScene* m) {
  IffSceneObject* so = lastOf(m->sceneObjects, m->sceneObjectCount);
  return so ? lastOf(so->surfaces, so->surfaceCount) : nullptr;
}

// Everything but the stream and its image.
void freeModelRecords(IffScene* m) {
  // Also used on a partly built model, since free of nullptr does nothing and the loops check
  // their arrays.
  free(m->scene);
  free(m->backdrop);
  free(m->objects);
  free(m->lights);
  free(m->cameras);
  free(m->emitters);
  for (int32_t i = 0; i < m->sceneObjectCount && m->sceneObjects; ++i) {
    IffSceneObject* so = &m->sceneObjects[i];
    if (!so->surfaces) continue;
    for (int32_t s = 0; s < so->surfaceCount; ++s) free(so->surfaces[s].shaderParams);
    free(so->surfaces);
  }
  free(m->sceneObjects);
  for (int32_t g = 0; g < m->groupCount && m->groups; ++g) freeChannelGroupTree(&m->groups[g]);
  free(m->groups);
  free(m);
}

}  // namespace

// The string's length is the 16-bit value just before the body. Offsets below 2 leave no room for
// it and give nullptr.
const char* iffChunkString(MemoryStream* stream, uint32_t bodyOffset) {
  if (bodyOffset < 2) return nullptr;
  return imageString(stream, bodyOffset, bodyOffset + imageU16(stream, bodyOffset - 2));
}

// The model starts with small zeroed arrays whose capacities are mirrored in iffLoadState. The run
// index exists before reading, because VALS chunks are added to it while the file is read. Running
// out of memory during the read turns a successful read into -1.
IffScene* loadIffScene(const char* path) {
  IffScene* m = static_cast<IffScene*>(calloc(1, sizeof(IffScene)));
  if (!m) return nullptr;
  m->scene = static_cast<IffSceneInfo*>(calloc(1, sizeof(IffSceneInfo)));
  m->backdrop = static_cast<IffBackdrop*>(calloc(1, sizeof(IffBackdrop)));
  m->objects = allocateArray<IffObject>(4);
  m->lights = allocateArray<IffLight>(2);
  m->cameras = allocateArray<IffCamera>(1);
  m->sceneObjects = allocateArray<IffSceneObject>(4);
  m->emitters = allocateArray<IffEmitter>(4);
  m->groups = allocateArray<ChannelGroupNode>(4);
  if (!m->scene || !m->backdrop || !m->objects || !m->lights || !m->cameras || !m->sceneObjects ||
      !m->emitters || !m->groups) {
    freeModelRecords(m);
    return nullptr;
  }
  FILE* file = fopen(path, "rb");
  m->stream = file ? loadFileImage(file) : nullptr;
  if (!m->stream) {
    freeModelRecords(m);
    return nullptr;
  }
  // Without memory for it, values are found by walking the runs.
  m->runIndex = createIffRunIndex(m->stream);
  memset(&iffLoadState, 0, sizeof iffLoadState);
  iffLoadState.model = m;
  iffLoadState.objectCapacity = 4;
  iffLoadState.lightCapacity = 2;
  iffLoadState.cameraCapacity = 1;
  iffLoadState.sceneObjectCapacity = 4;
  iffLoadState.emitterCapacity = 4;
  iffLoadState.groupCapacity = 4;
  iffChunkCallback = onIffChunk;
  int result = readIffScene(m->stream);
  if (result == 0 && iffLoadState.outOfMemory) {
    fputs("Not enough memory for the VOLQ scene file\n", stderr);
    result = -1;
  }
  // Clearing the model makes any later callback return at once.
  iffLoadState.model = nullptr;
  iffLoadState.currentGroup = nullptr;
  if (result != 0) {
    freeIffScene(m);
    return nullptr;
  }
  return m;
}

// Accepts nullptr; the run index and stream go first, then the records.
void freeIffScene(IffScene* model) {
  if (!model) return;
  freeIffRunIndex(model->runIndex);
  freeMemoryStream(model->stream);
  freeModelRecords(model);
}

// Only the node's contents are freed; the node itself is an element of its parent's array.
void freeChannelGroupTree(ChannelGroupNode* group) {
  if (group->channelCount != 0) free(group->channels);
  for (int32_t i = 0; i < group->subgroupCount && group->subgroups; ++i) freeChannelGroupTree(&group->subgroups[i]);
  free(group->subgroups);
}

// The handler is chosen by the parent chunk ID, so a NAME chunk means something different under
// each parent. Recording the parent at each depth lets the surface and channel handlers check the
// grandparent. It always returns 0 and does nothing once memory has run out.
int onIffChunk(MemoryStream* stream, int depth, uint32_t parentId, uint32_t chunkId, uint32_t bodyOffset,
               uint32_t size) {
  IffScene* m = iffLoadState.model;
  if (!m || depth < 0 || depth >= IFF_MAX_DEPTH || iffLoadState.outOfMemory) return 0;
  iffLoadState.depth = depth;
  iffLoadState.parentByDepth[depth] = parentId;
  bool isName = chunkId == iffId("NAME");
  switch (parentId) {
    case iffId("VOLQ"): addIffTopLevelRecord(m, chunkId); break;
    case iffId("SCEN"):
      if (isName) m->scene->name = iffChunkString(stream, bodyOffset);
      if (chunkId == iffId("FNAM")) m->scene->fileName = iffChunkString(stream, bodyOffset);
      break;
    case iffId("OBJE"): onIffObjectChunk(m, stream, chunkId, bodyOffset); break;
    case iffId("LIGH"):
      if (isName && m->lightCount > 0) m->lights[m->lightCount - 1].name = iffChunkString(stream, bodyOffset);
      break;
    case iffId("CAME"):
      if (isName && m->cameraCount > 0) m->cameras[m->cameraCount - 1].name = iffChunkString(stream, bodyOffset);
      break;
    case iffId("FXEM"):
      if (isName && m->emitterCount > 0) m->emitters[m->emitterCount - 1].name = iffChunkString(stream, bodyOffset);
      break;
    case iffId("SOBJ"): onIffSceneObjectChunk(m, stream, chunkId, bodyOffset); break;
    case iffId("SURF"): onIffSurfaceChunk(m, stream, chunkId, bodyOffset); break;
    case iffId("CGRP"): onIffChannelGroupChunk(m, stream, chunkId, bodyOffset); break;
    case iffId("CHAN"):
      if (chunkId == iffId("VALS")) iffRunIndexAddValues(m->runIndex, bodyOffset);
      onIffChannelChunk(m, stream, chunkId, bodyOffset);
      break;
    case iffId("PRPS"): onIffProperty(stream, bodyOffset, chunkId); break;
    default: break;
  }
  return 0;
}

// A top-level chunk opens a new zeroed record, and its child chunks fill the last record of that
// kind.
void addIffTopLevelRecord(IffScene* m, uint32_t chunkId) {
  IffLoadState* st = &iffLoadState;
  switch (chunkId) {
    case iffId("OBJE"): appendTo(&m->objects, &m->objectCount, &st->objectCapacity); break;
    case iffId("LIGH"): appendTo(&m->lights, &m->lightCount, &st->lightCapacity); break;
    case iffId("CAME"): appendTo(&m->cameras, &m->cameraCount, &st->cameraCapacity); break;
    case iffId("SOBJ"): appendTo(&m->sceneObjects, &m->sceneObjectCount, &st->sceneObjectCapacity); break;
    case iffId("FXEM"): appendTo(&m->emitters, &m->emitterCount, &st->emitterCapacity); break;
    case iffId("CGRP"): appendTo(&m->groups, &m->groupCount, &st->groupCapacity); break;
    default: break;
  }
}

void onIffObjectChunk(IffScene* m, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset) {
  IffObject* o = lastOf(m->objects, m->objectCount);
  if (!o) return;
  if (chunkId == iffId("NAME")) o->name = iffChunkString(stream, bodyOffset);
  if (chunkId == iffId("FNAM")) o->fileName = iffChunkString(stream, bodyOffset);
}

void onIffSceneObjectChunk(IffScene* m, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset) {
  IffSceneObject* so = lastOf(m->sceneObjects, m->sceneObjectCount);
  if (!so) return;
  if (chunkId == iffId("FNAM")) so->fileName = iffChunkString(stream, bodyOffset);
  if (chunkId == iffId("NAME")) so->name = iffChunkString(stream, bodyOffset);
  // A SURF child of a scene object adds a surface; the SURF chunk's own children then reach
  // onIffSurfaceChunk.
  if (chunkId == iffId("SURF")) appendTo(&so->surfaces, &so->surfaceCount, nullptr);
}

void onIffSurfaceChunk(IffScene* m, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset) {
  int d = iffLoadState.depth;
  // Only surfaces sitting directly inside a scene object are named; parentByDepth[d - 1] is the
  // parent of the SURF chunk.
  if (d <= 0 || iffLoadState.parentByDepth[d - 1] != iffId("SOBJ")) return;
  IffSurface* surface = lastSurface(m);
  if (surface && chunkId == iffId("NAME")) surface->name = iffChunkString(stream, bodyOffset);
}

// Descends from the last top-level group through d - 1 levels of last subgroups. For example, d =
// 1 is the top-level group and d = 3 is the last subgroup's last subgroup. The current group is
// reset first, so a failed walk leaves no stale target for channel chunks.
void onIffChannelGroupChunk(IffScene* m, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset) {
  int d = iffLoadState.depth;
  iffLoadState.currentGroup = nullptr;
  if (d < 1 || d > GROUP_LEVELS) return;
  ChannelGroupNode* group = lastOf(m->groups, m->groupCount);
  for (int step = 0; step < d - 1 && group; ++step) group = lastOf(group->subgroups, group->subgroupCount);
  if (!group) return;
  iffLoadState.currentGroup = group;
  // Subgroups are added only above the fifth level, which keeps the tree within GROUP_LEVELS.
  if (chunkId == iffId("CGRP") && d < GROUP_LEVELS) appendTo(&group->subgroups, &group->subgroupCount, nullptr);
  if (chunkId == iffId("CHAN")) appendTo(&group->channels, &group->channelCount, nullptr);
  if (chunkId == iffId("NAME")) group->name = iffChunkString(stream, bodyOffset);
}

// A channel directly inside SCEN is the scene's own channel; any other channel is the last one of
// the current group. TYPE is read only when the 16-bit length before the body is at least 4,
// otherwise it is 0. The VALS offset is the reference that binding later stores.
void onIffChannelChunk(IffScene* m, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset) {
  int d = iffLoadState.depth;
  IffChannel* channel = nullptr;
  if (d >= 1 && iffLoadState.parentByDepth[d - 1] == iffId("SCEN")) {
    channel = &m->scene->sceneChannel;
  } else if (iffLoadState.currentGroup) {
    channel = lastOf(iffLoadState.currentGroup->channels, iffLoadState.currentGroup->channelCount);
  }
  if (!channel) return;
  if (chunkId == iffId("NAME")) channel->name = iffChunkString(stream, bodyOffset);
  if (chunkId == iffId("TYPE")) channel->type = imageU16(stream, bodyOffset - 2) >= 4 ? imageU32(stream, bodyOffset) : 0;
  if (chunkId == iffId("VALS")) channel->valsOffset = bodyOffset;
}
