// baked_scene: the text scene loader.
#include "scene/baked_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ini_file.h"
#include "scene/baked_binary.h"

namespace {

// The keys "<section>:<name>" of one record. The reader enters a section (an entry of its own)
// before it stores any key in it, so a file without the section has none of the record's keys
// and every look-up is skipped: a file declaring millions of records costs little per record.
struct RecordKeys {
  const IniFile* ini;  // nullptr when the file has no such section
  char key[96];
  size_t prefix;
};

// The keys of the section named by `format` and `index` ("Mesh.%d" and 3: "Mesh.3").
void startRecord(RecordKeys* r, const IniFile* ini, const char* format, int32_t index) {
  char section[32];
  snprintf(section, sizeof section, format, index);
  r->ini = iniHasEntry(ini, section) ? ini : nullptr;
  r->prefix = static_cast<size_t>(snprintf(r->key, sizeof r->key, "%s:", section));
}

const char* valueOf(RecordKeys* r, const char* name) {
  if (!r->ini) return nullptr;
  snprintf(r->key + r->prefix, sizeof r->key - r->prefix, "%s", name);
  return iniGetString(r->ini, r->key, nullptr);
}

int32_t getInt(RecordKeys* r, const char* name, int32_t fallback) {
  const char* s = valueOf(r, name);
  return s ? static_cast<int32_t>(strtol(s, nullptr, 0)) : fallback;
}

float getReal(RecordKeys* r, const char* name, float fallback) {
  const char* s = valueOf(r, name);
  return s ? static_cast<float>(atof(s)) : fallback;
}

void getString(RecordKeys* r, const char* name, char* out) {
  const char* s = valueOf(r, name);
  snprintf(out, BAKED_NAME_SIZE, "%s", s ? s : "");
}

// Components the value does not supply keep what `v` holds.
void parseVector(const char* s, SceneVector* v) {
  if (s) sscanf(s, "%f %f %f", &v->x, &v->y, &v->z);
}

SceneVector getVector(RecordKeys* r, const char* name, SceneVector v) {
  parseVector(valueOf(r, name), &v);
  return v;
}

void getPair(RecordKeys* r, const char* name, float out[2]) {
  out[0] = out[1] = 0.0f;
  const char* s = valueOf(r, name);
  if (s) sscanf(s, "%f %f", &out[0], &out[1]);
}

void readSceneKeys(const IniFile* ini, BakedScene* scene) {
  RecordKeys r;
  startRecord(&r, ini, "Scene", 0);
  getString(&r, "name", scene->name);
  scene->fps = getInt(&r, "fps", 30);
  scene->framestart = getInt(&r, "framestart", 0);
  scene->frameend = getInt(&r, "frameend", 0);
  scene->framestep = getInt(&r, "framestep", 1);
  scene->backdroptype = getInt(&r, "backdroptype", 1);
  scene->backdropcolor = getVector(&r, "backdropcolor", SceneVector{1, 1, 1});
  scene->totallights = getInt(&r, "totallights", 0);
  scene->totalmeshs = getInt(&r, "totalmeshs", 0);
}

void readMeshKeys(const IniFile* ini, int32_t i, BakedMesh* mesh) {
  RecordKeys r;
  startRecord(&r, ini, "Mesh.%d", i);
  getString(&r, "name", mesh->name);
  getString(&r, "filename", mesh->filename);
  mesh->null = getInt(&r, "null", 0);
  if (strstr(mesh->filename, "Null")) mesh->null = 1;
  mesh->isanimated = getInt(&r, "isanimated", 0);
  mesh->isscalechange = getInt(&r, "isscalechange", 0);
  mesh->transparency = getReal(&r, "surf.1.transparency", 0.0f);
  mesh->translucency = getReal(&r, "surf.1.translucency", 0.0f);
}

void readLightKeys(const IniFile* ini, int32_t i, BakedLight* light) {
  RecordKeys r;
  startRecord(&r, ini, "Light.%d", i);
  getString(&r, "name", light->name);
  light->type = getInt(&r, "type", 1);
  light->shadowtype = getInt(&r, "shadowtype", 1);
  getPair(&r, "coneangles", light->coneangles);
  static const int32_t defaultFlags[6] = {0, 1, 1, 1, 1, 1};
  memcpy(light->flags, defaultFlags, sizeof(defaultFlags));
  if (const char* s = valueOf(&r, "flags")) {
    sscanf(s, "%d %d %d %d %d %d", &light->flags[0], &light->flags[1], &light->flags[2], &light->flags[3],
           &light->flags[4], &light->flags[5]);
  }
  light->range = getReal(&r, "range", 1.0f);
  if (light->flags[0] == 0) light->range = 10000.0f;
  light->ambient = getVector(&r, "ambient", SceneVector{1, 1, 1});
  light->color = getVector(&r, "color", SceneVector{1, 1, 1});
  light->intensity = getReal(&r, "intensity", 1.0f);
  light->isanimated = getInt(&r, "isanimated", 1);
}

// A per-frame key of the file: the array it fills and the entry. Arrays are numbered in the
// cache's order: the camera's pos and rot, each light's pos and rot, each mesh's pos, rot, scale.
struct FrameSample {
  uint32_t array;
  uint32_t entry;
  const char* value;
};

bool skipWord(const char** p, const char* word) {
  size_t n = strlen(word);
  if (strncmp(*p, word, n) != 0) return false;
  *p += n;
  return true;
}

// A number as "%d" prints it (no '+', no leading zero, no "-0"), within 32 bits.
bool readPrintedInt(const char** p, int64_t* out) {
  const char* s = *p;
  bool negative = *s == '-';
  if (negative) s++;
  if (*s < '0' || *s > '9' || (*s == '0' && (negative || (s[1] >= '0' && s[1] <= '9')))) return false;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    v = v * 10 + (*s - '0');
    if (v > 2147483648LL) return false;
  }
  if (!negative && v > 2147483647LL) return false;
  *out = negative ? -v : v;
  *p = s;
  return true;
}

// Record `index` (below `count`) of the section "<word><index>:" at *p.
bool readRecord(const char** p, const char* word, int32_t count, int64_t* index) {
  const char* s = *p;
  if (!skipWord(&s, word) || !readPrintedInt(&s, index) || *index < 0 || *index >= count || !skipWord(&s, ":"))
    return false;
  *p = s;
  return true;
}

// The array and entry that the loader's look-up of `key` fills: the key it would form for a
// sampled frame of a record ("Mesh.3:pos.12" in lower case). False for any other key.
bool frameSampleOf(const BakedScene* s, const char* key, FrameSample* out) {
  int64_t n = bakedFrameCount(s);
  int64_t counts[3];
  int arrays;
  int64_t first, i;
  const char* p = key;
  if (skipWord(&p, "camera:")) {
    first = 0;
    counts[0] = counts[1] = n;
    arrays = 2;
  } else if (readRecord(&p, "light.", s->totallights, &i)) {
    first = 2 + 2 * i;
    counts[0] = counts[1] = s->lights[i].isanimated ? n : 1;
    arrays = 2;
  } else if (readRecord(&p, "mesh.", s->totalmeshs, &i)) {
    first = 2 + 2 * static_cast<int64_t>(s->totallights) + 3 * i;
    counts[0] = counts[1] = s->meshes[i].isanimated ? n : 1;
    counts[2] = s->meshes[i].isscalechange ? n : 1;
    arrays = 3;
  } else {
    return false;
  }
  static const char* const names[3] = {"pos.", "rot.", "scale."};
  for (int a = 0; a < arrays; a++) {
    const char* q = p;
    int64_t frame;
    if (!skipWord(&q, names[a]) || !readPrintedInt(&q, &frame) || *q != '\0') continue;
    int64_t offset = frame - s->framestart;
    if (offset < 0 || offset % s->framestep != 0 || offset / s->framestep >= counts[a]) return false;
    out->array = static_cast<uint32_t>(first + a);
    out->entry = static_cast<uint32_t>(offset / s->framestep);
    return true;
  }
  return false;
}

// Every per-frame key of the file, sorted by array and entry. One pass over the file's keys
// instead of one look-up per frame: a scene declaring many frames without keys costs only
// the filling of its arrays.
std::vector<FrameSample> frameSamples(const IniFile* ini, const BakedScene* scene) {
  std::vector<FrameSample> samples;
  for (size_t e = 0; e < iniEntryCount(ini); e++) {
    FrameSample sample;
    sample.value = iniEntryValue(ini, e);
    if (sample.value && frameSampleOf(scene, iniEntryKey(ini, e), &sample)) samples.push_back(sample);
  }
  std::sort(samples.begin(), samples.end(), [](const FrameSample& a, const FrameSample& b) {
    return a.array != b.array ? a.array < b.array : a.entry < b.entry;
  });
  return samples;
}

// Fills `count` entries of array number `array`: an entry without a key repeats the previous
// sample, which starts as (1, 1, 1). `next` walks the sorted samples, arrays in number order.
void fillArray(SceneVector* data, int64_t count, uint32_t array, const std::vector<FrameSample>& samples,
               size_t* next) {
  SceneVector previous{1, 1, 1};
  for (int64_t k = 0; k < count; k++) {
    if (*next < samples.size() && samples[*next].array == array && samples[*next].entry == k) {
      parseVector(samples[*next].value, &previous);
      (*next)++;
    }
    data[k] = previous;
  }
}

void fillArrays(const BakedScene* scene, const std::vector<FrameSample>& samples) {
  int64_t n = bakedFrameCount(scene);
  size_t next = 0;
  uint32_t array = 0;
  fillArray(scene->camera->pos, n, array++, samples, &next);
  fillArray(scene->camera->rot, n, array++, samples, &next);
  for (int32_t i = 0; i < scene->totallights; i++) {
    const BakedLight* light = &scene->lights[i];
    int64_t count = light->isanimated ? n : 1;
    fillArray(light->pos, count, array++, samples, &next);
    fillArray(light->rot, count, array++, samples, &next);
  }
  for (int32_t i = 0; i < scene->totalmeshs; i++) {
    const BakedMesh* mesh = &scene->meshes[i];
    fillArray(mesh->pos, mesh->isanimated ? n : 1, array++, samples, &next);
    fillArray(mesh->rot, mesh->isanimated ? n : 1, array++, samples, &next);
    fillArray(mesh->scale, mesh->isscalechange ? n : 1, array++, samples, &next);
  }
}

// Scalar keys of every record first, so that the arrays can be sized by the records' flags,
// then the per-frame samples. `tooLarge` tells a refusal for the memory limit from the others.
BakedScene* readTextScene(const IniFile* ini, bool* tooLarge) {
  *tooLarge = false;
  BakedScene* scene = static_cast<BakedScene*>(calloc(1, sizeof(BakedScene)));
  if (!scene) return nullptr;
  readSceneKeys(ini, scene);
  if (bakedFrameCount(scene) == 0 || scene->totallights < 0 || scene->totalmeshs < 0) {
    freeBakedScene(scene);
    return nullptr;
  }
  int64_t held = static_cast<int64_t>(iniBytes(ini));
  if (allocateBakedRecords(scene, held) != 0) {
    *tooLarge = true;
    freeBakedScene(scene);
    return nullptr;
  }
  RecordKeys camera;
  startRecord(&camera, ini, "Camera", 0);
  getPair(&camera, "fovAngles.0", scene->camera->fovAngles);
  for (int32_t i = 0; i < scene->totalmeshs; i++) readMeshKeys(ini, i, &scene->meshes[i]);
  for (int32_t i = 0; i < scene->totallights; i++) readLightKeys(ini, i, &scene->lights[i]);

  std::vector<FrameSample> samples = frameSamples(ini, scene);
  held += static_cast<int64_t>(samples.capacity() * sizeof(FrameSample));
  if (allocateBakedArrays(scene, held) != 0) {
    *tooLarge = true;
    freeBakedScene(scene);
    return nullptr;
  }
  fillArrays(scene, samples);
  return scene;
}

}  // namespace

BakedScene* loadBakedScene(const char* path) {
  if (!path) return nullptr;
  if (strstr(path, ".lws.ini.bin")) return readBakedSceneBinary(path);
  IniFile* ini = iniLoad(path, BAKED_SCENE_MAX_BYTES);
  if (!ini) return nullptr;
  bool tooLarge;
  BakedScene* scene = readTextScene(ini, &tooLarge);
  iniFree(ini);
  if (tooLarge) {
    fprintf(stderr, "Baked scene %s is too large to load (a scene may take %lld MiB)\n", path,
            BAKED_SCENE_MAX_BYTES >> 20);
  }
  return scene;
}

SceneVector iniGetVector3(const IniFile* ini, const char* key, float x, float y, float z) {
  SceneVector v{x, y, z};
  if (ini && key) parseVector(iniGetString(ini, key, nullptr), &v);
  return v;
}
