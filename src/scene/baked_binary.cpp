// baked_binary: cache writer and reader. Records are encoded field by field after one table
// per record that both read (in memory they hold pointers of another size); the vector arrays
// are plain runs of three floats. The cache
// is written through atomic_file, so a reader never meets half of one.
#include "scene/baked_binary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"

static_assert(sizeof(SceneVector) == 12, "a vector is three packed floats in the cache");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arrays are read and written as they lie in memory");

namespace {

void putS32(unsigned char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = u & 0xff;
  p[1] = (u >> 8) & 0xff;
  p[2] = (u >> 16) & 0xff;
  p[3] = (u >> 24) & 0xff;
}

void putF32(unsigned char* p, float v) {
  int32_t bits;
  memcpy(&bits, &v, 4);
  putS32(p, bits);
}

int32_t getS32(const unsigned char* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(u);
}

float getF32(const unsigned char* p) {
  int32_t bits = getS32(p);
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

void putVector(unsigned char* p, SceneVector v) {
  putF32(p, v.x);
  putF32(p + 4, v.y);
  putF32(p + 8, v.z);
}

SceneVector getVector(const unsigned char* p) { return SceneVector{getF32(p), getF32(p + 4), getF32(p + 8)}; }

// The string up to its terminator, zeros after it.
void putName(unsigned char* p, const char* name) {
  memset(p, 0, BAKED_NAME_SIZE);
  memcpy(p, name, strnlen(name, BAKED_NAME_SIZE - 1));
}

// A name without its terminator inside the field is cut at the field's end.
void getName(char* name, const unsigned char* p) {
  memcpy(name, p, BAKED_NAME_SIZE);
  name[BAKED_NAME_SIZE - 1] = '\0';
}

// One field of a record: its kind, where it lies in the cache's record and in memory, and how
// many of it follow one another (a fixed array).
enum CacheShape { CACHE_S32, CACHE_F32, CACHE_VECTOR, CACHE_NAME };

struct CacheField {
  CacheShape shape;
  size_t at;      // offset in the cache's record
  size_t member;  // offset in the record in memory
  int count;
};

#define FIELD(Record, shape, at, member) {shape, at, offsetof(Record, member), 1}
#define FIELDS(Record, shape, at, member, count) {shape, at, offsetof(Record, member), count}

// The layout of each record in the cache, read by the writer and the reader alike.
constexpr CacheField sceneFields[] = {
    FIELD(BakedScene, CACHE_NAME, 0, name),
    FIELD(BakedScene, CACHE_S32, 256, fps),
    FIELD(BakedScene, CACHE_S32, 260, framestart),
    FIELD(BakedScene, CACHE_S32, 264, frameend),
    FIELD(BakedScene, CACHE_S32, 268, framestep),
    FIELD(BakedScene, CACHE_S32, 272, backdroptype),
    FIELD(BakedScene, CACHE_VECTOR, 276, backdropcolor),
    FIELD(BakedScene, CACHE_S32, 288, totallights),
    FIELD(BakedScene, CACHE_S32, 292, totalmeshs),
};

constexpr CacheField cameraFields[] = {
    FIELDS(BakedCamera, CACHE_F32, 0, fovAngles, 2),
};

constexpr CacheField lightFields[] = {
    FIELD(BakedLight, CACHE_NAME, 0, name),
    FIELD(BakedLight, CACHE_S32, 264, type),
    FIELD(BakedLight, CACHE_S32, 268, shadowtype),
    FIELDS(BakedLight, CACHE_F32, 272, coneangles, 2),
    FIELD(BakedLight, CACHE_F32, 280, range),
    FIELD(BakedLight, CACHE_VECTOR, 284, color),
    FIELD(BakedLight, CACHE_VECTOR, 296, ambient),
    FIELD(BakedLight, CACHE_S32, 308, isanimated),
    FIELD(BakedLight, CACHE_F32, 312, intensity),
    FIELDS(BakedLight, CACHE_S32, 316, flags, 6),
};

constexpr CacheField meshFields[] = {
    FIELD(BakedMesh, CACHE_NAME, 0, name),
    FIELD(BakedMesh, CACHE_NAME, 256, filename),
    FIELD(BakedMesh, CACHE_F32, 524, transparency),
    FIELD(BakedMesh, CACHE_F32, 528, translucency),
    FIELD(BakedMesh, CACHE_S32, 532, null),
    FIELD(BakedMesh, CACHE_S32, 536, isanimated),
    FIELD(BakedMesh, CACHE_S32, 540, isscalechange),
};

#undef FIELD
#undef FIELDS

constexpr size_t shapeBytes(CacheShape shape) {
  switch (shape) {
    case CACHE_S32: case CACHE_F32: return 4;
    case CACHE_VECTOR: return sizeof(SceneVector);
    case CACHE_NAME: return BAKED_NAME_SIZE;
  }
  return 0;
}

// Writes the fields of `record` into the cache's record `p` (zeroed by the caller).
template <size_t N>
void encodeRecord(unsigned char* p, const void* record, const CacheField (&fields)[N]) {
  const unsigned char* in = static_cast<const unsigned char*>(record);
  for (const CacheField& field : fields)
    for (int i = 0; i < field.count; i++) {
      unsigned char* to = p + field.at + i * shapeBytes(field.shape);
      const unsigned char* from = in + field.member + i * shapeBytes(field.shape);
      switch (field.shape) {
        case CACHE_S32: putS32(to, *reinterpret_cast<const int32_t*>(from)); break;
        case CACHE_F32: putF32(to, *reinterpret_cast<const float*>(from)); break;
        case CACHE_VECTOR: putVector(to, *reinterpret_cast<const SceneVector*>(from)); break;
        case CACHE_NAME: putName(to, reinterpret_cast<const char*>(from)); break;
      }
    }
}

// Reads the fields of `record` from the cache's record `p`.
template <size_t N>
void decodeRecord(void* record, const unsigned char* p, const CacheField (&fields)[N]) {
  unsigned char* out = static_cast<unsigned char*>(record);
  for (const CacheField& field : fields)
    for (int i = 0; i < field.count; i++) {
      const unsigned char* from = p + field.at + i * shapeBytes(field.shape);
      unsigned char* to = out + field.member + i * shapeBytes(field.shape);
      switch (field.shape) {
        case CACHE_S32: *reinterpret_cast<int32_t*>(to) = getS32(from); break;
        case CACHE_F32: *reinterpret_cast<float*>(to) = getF32(from); break;
        case CACHE_VECTOR: *reinterpret_cast<SceneVector*>(to) = getVector(from); break;
        case CACHE_NAME: getName(reinterpret_cast<char*>(to), from); break;
      }
    }
}

// The last byte of every field lies within its record.
template <size_t N>
constexpr bool fitsIn(const CacheField (&fields)[N], size_t recordSize) {
  for (const CacheField& field : fields)
    if (field.at + field.count * shapeBytes(field.shape) > recordSize) return false;
  return true;
}
static_assert(fitsIn(sceneFields, BAKED_SCENE_RECORD_SIZE), "scene fields fit the record");
static_assert(fitsIn(cameraFields, BAKED_CAMERA_RECORD_SIZE), "camera fields fit the record");
static_assert(fitsIn(lightFields, BAKED_LIGHT_RECORD_SIZE), "light fields fit the record");
static_assert(fitsIn(meshFields, BAKED_MESH_RECORD_SIZE), "mesh fields fit the record");

// The cache on its way to disk: small records gather in `pending`, large arrays go straight
// through; the file takes its name only when all of it was written.
struct CacheWriter {
  AtomicFile file;
  std::vector<unsigned char> pending;
};

const size_t kPendingBytes = 1 << 16;

bool flushPending(CacheWriter* w) {
  bool written = atomicFileWrite(&w->file, w->pending.data(), w->pending.size()) == 0;
  w->pending.clear();
  return written;
}

bool writeBlock(CacheWriter* w, const void* data, size_t itemSize, size_t count) {
  size_t bytes = itemSize * count;
  if (w->pending.size() + bytes > kPendingBytes && !flushPending(w)) return false;
  if (bytes >= kPendingBytes) return atomicFileWrite(&w->file, data, bytes) == 0;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  w->pending.insert(w->pending.end(), p, p + bytes);
  return true;
}

bool readBlock(FILE* f, void* data, size_t itemSize, size_t count) {
  return count == 0 || fread(data, itemSize, count, f) == count;
}

// Every array of the scene in file order, with the count each one has in the file.
struct ArrayRun {
  SceneVector* data;
  int64_t count;
};

std::vector<ArrayRun> arrayRuns(const BakedScene* s) {
  std::vector<ArrayRun> runs;
  int64_t n = bakedFrameCount(s);
  runs.push_back({s->camera->pos, n});
  runs.push_back({s->camera->rot, n});
  for (int32_t i = 0; i < s->totallights; i++) {
    int64_t count = bakedLightArrayCount(s, &s->lights[i]);
    runs.push_back({s->lights[i].pos, count});
    runs.push_back({s->lights[i].rot, count});
  }
  for (int32_t i = 0; i < s->totalmeshs; i++) {
    int64_t count = bakedMeshArrayCount(s, &s->meshes[i]);
    runs.push_back({s->meshes[i].pos, count});
    runs.push_back({s->meshes[i].rot, count});
    runs.push_back({s->meshes[i].scale, count});
  }
  return runs;
}

int64_t fileSize(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  long size = ftell(f);
  if (fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool writeScene(CacheWriter* f, const BakedScene* s) {
  std::vector<unsigned char> buffer(BAKED_SCENE_RECORD_SIZE, 0);
  encodeRecord(buffer.data(), s, sceneFields);
  if (!writeBlock(f, buffer.data(), BAKED_SCENE_RECORD_SIZE, 1)) return false;

  buffer.assign(BAKED_CAMERA_RECORD_SIZE, 0);
  encodeRecord(buffer.data(), s->camera, cameraFields);
  if (!writeBlock(f, buffer.data(), BAKED_CAMERA_RECORD_SIZE, 1)) return false;

  // One record at a time: a buffer for all of them could be as large as the model.
  for (int32_t i = 0; i < s->totallights; i++) {
    buffer.assign(BAKED_LIGHT_RECORD_SIZE, 0);
    encodeRecord(buffer.data(), &s->lights[i], lightFields);
    if (!writeBlock(f, buffer.data(), BAKED_LIGHT_RECORD_SIZE, 1)) return false;
  }
  for (int32_t i = 0; i < s->totalmeshs; i++) {
    buffer.assign(BAKED_MESH_RECORD_SIZE, 0);
    encodeRecord(buffer.data(), &s->meshes[i], meshFields);
    if (!writeBlock(f, buffer.data(), BAKED_MESH_RECORD_SIZE, 1)) return false;
  }

  for (const ArrayRun& run : arrayRuns(s)) {
    if (!writeBlock(f, run.data, sizeof(SceneVector), static_cast<size_t>(run.count))) return false;
  }
  return flushPending(f);
}

// Reads records and arrays into `s`, whose scene record is read; the sizes are checked against
// the file before anything is allocated for them.
bool readRest(FILE* f, int64_t size, BakedScene* s) {
  if (bakedFrameCount(s) == 0 || s->totallights < 0 || s->totalmeshs < 0) return false;
  int64_t recordsEnd = BAKED_SCENE_RECORD_SIZE + BAKED_CAMERA_RECORD_SIZE +
                       static_cast<int64_t>(s->totallights) * BAKED_LIGHT_RECORD_SIZE +
                       static_cast<int64_t>(s->totalmeshs) * BAKED_MESH_RECORD_SIZE;
  // The records are read through a buffer held beside them.
  int64_t buffered = std::max(static_cast<int64_t>(s->totallights) * BAKED_LIGHT_RECORD_SIZE,
                              static_cast<int64_t>(s->totalmeshs) * BAKED_MESH_RECORD_SIZE);
  if (recordsEnd > size || allocateBakedRecords(s, buffered) != 0) return false;

  unsigned char camera[BAKED_CAMERA_RECORD_SIZE];
  if (!readBlock(f, camera, BAKED_CAMERA_RECORD_SIZE, 1)) return false;
  decodeRecord(s->camera, camera, cameraFields);

  std::vector<unsigned char> buffer(static_cast<size_t>(s->totallights) * BAKED_LIGHT_RECORD_SIZE);
  if (!readBlock(f, buffer.data(), BAKED_LIGHT_RECORD_SIZE, s->totallights)) return false;
  for (int32_t i = 0; i < s->totallights; i++) decodeRecord(&s->lights[i], &buffer[i * BAKED_LIGHT_RECORD_SIZE], lightFields);
  buffer.assign(static_cast<size_t>(s->totalmeshs) * BAKED_MESH_RECORD_SIZE, 0);
  if (!readBlock(f, buffer.data(), BAKED_MESH_RECORD_SIZE, s->totalmeshs)) return false;
  for (int32_t i = 0; i < s->totalmeshs; i++) decodeRecord(&s->meshes[i], &buffer[i * BAKED_MESH_RECORD_SIZE], meshFields);
  std::vector<unsigned char>().swap(buffer);

  int64_t vectors = 2 * bakedFrameCount(s);
  for (int32_t i = 0; i < s->totallights; i++) vectors += 2 * bakedLightArrayCount(s, &s->lights[i]);
  for (int32_t i = 0; i < s->totalmeshs; i++) vectors += 3 * bakedMeshArrayCount(s, &s->meshes[i]);
  if (recordsEnd + vectors * static_cast<int64_t>(sizeof(SceneVector)) > size) return false;
  if (allocateBakedArrays(s, 0) != 0) return false;
  for (const ArrayRun& run : arrayRuns(s)) {
    if (!readBlock(f, run.data, sizeof(SceneVector), static_cast<size_t>(run.count))) return false;
  }
  return true;
}

}  // namespace

int writeBakedSceneBinary(const BakedScene* scene, const char* path) {
  if (!scene || !scene->camera || bakedFrameCount(scene) == 0) return -1;
  CacheWriter writer;
  if (atomicFileBegin(&writer.file, path, 0666) != 0) return -1;
  if (!writeScene(&writer, scene)) {
    atomicFileAbandon(&writer.file);
    return -1;
  }
  return atomicFileCommit(&writer.file) == 0 ? 0 : -1;
}

BakedScene* readBakedSceneBinary(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  BakedScene* scene = static_cast<BakedScene*>(calloc(1, sizeof(BakedScene)));
  unsigned char record[BAKED_SCENE_RECORD_SIZE];
  int64_t size = fileSize(f);
  bool ok = scene && size >= 0 && readBlock(f, record, BAKED_SCENE_RECORD_SIZE, 1);
  if (ok) {
    decodeRecord(scene, record, sceneFields);
    ok = readRest(f, size, scene);
  }
  fclose(f);
  if (!ok) {
    freeBakedScene(scene);
    return nullptr;
  }
  return scene;
}
