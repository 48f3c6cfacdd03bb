// baked_binary: cache writer and reader. Records are encoded field by field (in memory they
// hold pointers of another size); the vector arrays are plain runs of three floats. The cache
// is written through atomic_file, so a reader never meets half of one.
#include "scene/baked_binary.h"

#include <algorithm>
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

void encodeScene(unsigned char* p, const BakedScene* s) {
  putName(p, s->name);
  putS32(p + 256, s->fps);
  putS32(p + 260, s->framestart);
  putS32(p + 264, s->frameend);
  putS32(p + 268, s->framestep);
  putS32(p + 272, s->backdroptype);
  putVector(p + 276, s->backdropcolor);
  putS32(p + 288, s->totallights);
  putS32(p + 292, s->totalmeshs);
}

void decodeScene(BakedScene* s, const unsigned char* p) {
  getName(s->name, p);
  s->fps = getS32(p + 256);
  s->framestart = getS32(p + 260);
  s->frameend = getS32(p + 264);
  s->framestep = getS32(p + 268);
  s->backdroptype = getS32(p + 272);
  s->backdropcolor = getVector(p + 276);
  s->totallights = getS32(p + 288);
  s->totalmeshs = getS32(p + 292);
}

void encodeLight(unsigned char* p, const BakedLight* l) {
  putName(p, l->name);
  putS32(p + 264, l->type);
  putS32(p + 268, l->shadowtype);
  putF32(p + 272, l->coneangles[0]);
  putF32(p + 276, l->coneangles[1]);
  putF32(p + 280, l->range);
  putVector(p + 284, l->color);
  putVector(p + 296, l->ambient);
  putS32(p + 308, l->isanimated);
  putF32(p + 312, l->intensity);
  for (int f = 0; f < 6; f++) putS32(p + 316 + 4 * f, l->flags[f]);
}

void decodeLight(BakedLight* l, const unsigned char* p) {
  getName(l->name, p);
  l->type = getS32(p + 264);
  l->shadowtype = getS32(p + 268);
  l->coneangles[0] = getF32(p + 272);
  l->coneangles[1] = getF32(p + 276);
  l->range = getF32(p + 280);
  l->color = getVector(p + 284);
  l->ambient = getVector(p + 296);
  l->isanimated = getS32(p + 308);
  l->intensity = getF32(p + 312);
  for (int f = 0; f < 6; f++) l->flags[f] = getS32(p + 316 + 4 * f);
}

void encodeMesh(unsigned char* p, const BakedMesh* m) {
  putName(p, m->name);
  putName(p + 256, m->filename);
  putF32(p + 524, m->transparency);
  putF32(p + 528, m->translucency);
  putS32(p + 532, m->null);
  putS32(p + 536, m->isanimated);
  putS32(p + 540, m->isscalechange);
}

void decodeMesh(BakedMesh* m, const unsigned char* p) {
  getName(m->name, p);
  getName(m->filename, p + 256);
  m->transparency = getF32(p + 524);
  m->translucency = getF32(p + 528);
  m->null = getS32(p + 532);
  m->isanimated = getS32(p + 536);
  m->isscalechange = getS32(p + 540);
}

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
  encodeScene(buffer.data(), s);
  if (!writeBlock(f, buffer.data(), BAKED_SCENE_RECORD_SIZE, 1)) return false;

  buffer.assign(BAKED_CAMERA_RECORD_SIZE, 0);
  putF32(buffer.data(), s->camera->fovAngles[0]);
  putF32(buffer.data() + 4, s->camera->fovAngles[1]);
  if (!writeBlock(f, buffer.data(), BAKED_CAMERA_RECORD_SIZE, 1)) return false;

  // One record at a time: a buffer for all of them could be as large as the model.
  for (int32_t i = 0; i < s->totallights; i++) {
    buffer.assign(BAKED_LIGHT_RECORD_SIZE, 0);
    encodeLight(buffer.data(), &s->lights[i]);
    if (!writeBlock(f, buffer.data(), BAKED_LIGHT_RECORD_SIZE, 1)) return false;
  }
  for (int32_t i = 0; i < s->totalmeshs; i++) {
    buffer.assign(BAKED_MESH_RECORD_SIZE, 0);
    encodeMesh(buffer.data(), &s->meshes[i]);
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
  s->camera->fovAngles[0] = getF32(camera);
  s->camera->fovAngles[1] = getF32(camera + 4);

  std::vector<unsigned char> buffer(static_cast<size_t>(s->totallights) * BAKED_LIGHT_RECORD_SIZE);
  if (!readBlock(f, buffer.data(), BAKED_LIGHT_RECORD_SIZE, s->totallights)) return false;
  for (int32_t i = 0; i < s->totallights; i++) decodeLight(&s->lights[i], &buffer[i * BAKED_LIGHT_RECORD_SIZE]);
  buffer.assign(static_cast<size_t>(s->totalmeshs) * BAKED_MESH_RECORD_SIZE, 0);
  if (!readBlock(f, buffer.data(), BAKED_MESH_RECORD_SIZE, s->totalmeshs)) return false;
  for (int32_t i = 0; i < s->totalmeshs; i++) decodeMesh(&s->meshes[i], &buffer[i * BAKED_MESH_RECORD_SIZE]);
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
    decodeScene(scene, record);
    ok = readRest(f, size, scene);
  }
  fclose(f);
  if (!ok) {
    freeBakedScene(scene);
    return nullptr;
  }
  return scene;
}
