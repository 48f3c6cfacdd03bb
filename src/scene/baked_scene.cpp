// baked_scene: text scene loader and the model's allocation and release.
#include "scene/baked_scene.h"

#include <iniparser/iniparser.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "scene/baked_binary.h"

namespace {

// iniparser looks a key up by scanning every entry; a scene has one key per frame and record,
// so the loaded entries are indexed once and each frame key is found by hash.
struct IniIndex {
  std::unordered_map<std::string_view, const char*> values;
};

void buildIndex(const dictionary* ini, IniIndex* index) {
  index->values.reserve(static_cast<size_t>(ini->n));
  for (ssize_t i = 0; i < ini->size; i++) {
    // Section entries have no value: a key named like a section is absent, as for a lookup.
    if (ini->key[i] && ini->val[i]) index->values.emplace(ini->key[i], ini->val[i]);
  }
}

// The value of a key (compared without regard to case, as iniparser does), or nullptr.
const char* lookup(const IniIndex* index, const char* key) {
  char lower[512];
  size_t n = 0;
  for (; key[n] && n < sizeof(lower) - 1; n++) lower[n] = static_cast<char>(tolower(static_cast<unsigned char>(key[n])));
  auto found = index->values.find(std::string_view(lower, n));
  return found == index->values.end() ? nullptr : found->second;
}

int32_t getInt(const IniIndex* index, const char* key, int32_t fallback) {
  const char* s = lookup(index, key);
  return s ? static_cast<int32_t>(strtol(s, nullptr, 0)) : fallback;
}

float getReal(const IniIndex* index, const char* key, float fallback) {
  const char* s = lookup(index, key);
  return s ? static_cast<float>(atof(s)) : fallback;
}

void getString(const IniIndex* index, const char* key, char* out) {
  const char* s = lookup(index, key);
  snprintf(out, BAKED_NAME_SIZE, "%s", s ? s : "");
}

// Components the value does not supply keep what `v` holds.
SceneVector getVector(const IniIndex* index, const char* key, SceneVector v) {
  const char* s = lookup(index, key);
  if (s) sscanf(s, "%f %f %f", &v.x, &v.y, &v.z);
  return v;
}

void getPair(const IniIndex* index, const char* key, float out[2]) {
  out[0] = out[1] = 0.0f;
  const char* s = lookup(index, key);
  if (s) sscanf(s, "%f %f", &out[0], &out[1]);
}

// Fills `count` entries of up to three arrays from the keys "<section>:<name>.<frame>"; a frame
// without a key repeats the previous sample, which starts as (1, 1, 1).
void sampleArrays(const IniIndex* index, const BakedScene* scene, const char* section, int64_t count,
                  SceneVector* arrays[], const char* const names[], int arrayCount) {
  SceneVector previous[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  char key[BAKED_NAME_SIZE + 64];
  for (int64_t k = 0; k < count; k++) {
    long long frame = scene->framestart + k * scene->framestep;
    for (int a = 0; a < arrayCount; a++) {
      snprintf(key, sizeof(key), "%s:%s.%lld", section, names[a], frame);
      previous[a] = getVector(index, key, previous[a]);
      arrays[a][k] = previous[a];
    }
  }
}

void readSceneKeys(const IniIndex* index, BakedScene* scene) {
  getString(index, "Scene:name", scene->name);
  scene->fps = getInt(index, "Scene:fps", 30);
  scene->framestart = getInt(index, "Scene:framestart", 0);
  scene->frameend = getInt(index, "Scene:frameend", 0);
  scene->framestep = getInt(index, "Scene:framestep", 1);
  scene->backdroptype = getInt(index, "Scene:backdroptype", 1);
  scene->backdropcolor = getVector(index, "Scene:backdropcolor", SceneVector{1, 1, 1});
  scene->totallights = getInt(index, "Scene:totallights", 0);
  scene->totalmeshs = getInt(index, "Scene:totalmeshs", 0);
}

void readMeshKeys(const IniIndex* index, const char* section, BakedMesh* mesh) {
  char key[BAKED_NAME_SIZE + 64];
  snprintf(key, sizeof(key), "%s:name", section);
  getString(index, key, mesh->name);
  snprintf(key, sizeof(key), "%s:filename", section);
  getString(index, key, mesh->filename);
  snprintf(key, sizeof(key), "%s:null", section);
  mesh->null = getInt(index, key, 0);
  if (strstr(mesh->filename, "Null")) mesh->null = 1;
  snprintf(key, sizeof(key), "%s:isanimated", section);
  mesh->isanimated = getInt(index, key, 0);
  snprintf(key, sizeof(key), "%s:isscalechange", section);
  mesh->isscalechange = getInt(index, key, 0);
  snprintf(key, sizeof(key), "%s:surf.1.transparency", section);
  mesh->transparency = getReal(index, key, 0.0f);
  snprintf(key, sizeof(key), "%s:surf.1.translucency", section);
  mesh->translucency = getReal(index, key, 0.0f);
}

void readLightKeys(const IniIndex* index, const char* section, BakedLight* light) {
  char key[BAKED_NAME_SIZE + 64];
  snprintf(key, sizeof(key), "%s:name", section);
  getString(index, key, light->name);
  snprintf(key, sizeof(key), "%s:type", section);
  light->type = getInt(index, key, 1);
  snprintf(key, sizeof(key), "%s:shadowtype", section);
  light->shadowtype = getInt(index, key, 1);
  snprintf(key, sizeof(key), "%s:coneangles", section);
  getPair(index, key, light->coneangles);
  static const int32_t defaultFlags[6] = {0, 1, 1, 1, 1, 1};
  memcpy(light->flags, defaultFlags, sizeof(defaultFlags));
  snprintf(key, sizeof(key), "%s:flags", section);
  if (const char* s = lookup(index, key)) {
    sscanf(s, "%d %d %d %d %d %d", &light->flags[0], &light->flags[1], &light->flags[2], &light->flags[3],
           &light->flags[4], &light->flags[5]);
  }
  snprintf(key, sizeof(key), "%s:range", section);
  light->range = getReal(index, key, 1.0f);
  if (light->flags[0] == 0) light->range = 10000.0f;
  snprintf(key, sizeof(key), "%s:ambient", section);
  light->ambient = getVector(index, key, SceneVector{1, 1, 1});
  snprintf(key, sizeof(key), "%s:color", section);
  light->color = getVector(index, key, SceneVector{1, 1, 1});
  snprintf(key, sizeof(key), "%s:intensity", section);
  light->intensity = getReal(index, key, 1.0f);
  snprintf(key, sizeof(key), "%s:isanimated", section);
  light->isanimated = getInt(index, key, 1);
}

// Scalar keys of every record first, so that the arrays can be sized by the records' flags,
// then the per-frame samples.
BakedScene* readTextScene(const IniIndex* index) {
  BakedScene* scene = static_cast<BakedScene*>(calloc(1, sizeof(BakedScene)));
  if (!scene) return nullptr;
  readSceneKeys(index, scene);
  if (bakedFrameCount(scene) == 0 || allocateBakedRecords(scene) != 0) {
    freeBakedScene(scene);
    return nullptr;
  }
  getPair(index, "Camera:fovAngles.0", scene->camera->fovAngles);
  char section[64];
  for (int32_t i = 0; i < scene->totalmeshs; i++) {
    snprintf(section, sizeof(section), "Mesh.%d", i);
    readMeshKeys(index, section, &scene->meshes[i]);
  }
  for (int32_t i = 0; i < scene->totallights; i++) {
    snprintf(section, sizeof(section), "Light.%d", i);
    readLightKeys(index, section, &scene->lights[i]);
  }
  if (allocateBakedArrays(scene) != 0) {
    freeBakedScene(scene);
    return nullptr;
  }

  int64_t n = bakedFrameCount(scene);
  static const char* const posRot[2] = {"pos", "rot"};
  static const char* const scaleName[1] = {"scale"};
  SceneVector* cameraArrays[2] = {scene->camera->pos, scene->camera->rot};
  sampleArrays(index, scene, "Camera", n, cameraArrays, posRot, 2);
  for (int32_t i = 0; i < scene->totalmeshs; i++) {
    BakedMesh* mesh = &scene->meshes[i];
    snprintf(section, sizeof(section), "Mesh.%d", i);
    SceneVector* meshArrays[2] = {mesh->pos, mesh->rot};
    sampleArrays(index, scene, section, mesh->isanimated ? n : 1, meshArrays, posRot, 2);
    SceneVector* scaleArray[1] = {mesh->scale};
    sampleArrays(index, scene, section, mesh->isscalechange ? n : 1, scaleArray, scaleName, 1);
  }
  for (int32_t i = 0; i < scene->totallights; i++) {
    BakedLight* light = &scene->lights[i];
    snprintf(section, sizeof(section), "Light.%d", i);
    SceneVector* lightArrays[2] = {light->pos, light->rot};
    sampleArrays(index, scene, section, light->isanimated ? n : 1, lightArrays, posRot, 2);
  }
  return scene;
}

SceneVector* allocateArray(int64_t count) {
  return static_cast<SceneVector*>(calloc(static_cast<size_t>(count), sizeof(SceneVector)));
}

}  // namespace

BakedScene* loadBakedScene(const char* path) {
  if (!path) return nullptr;
  if (strstr(path, ".lws.ini.bin")) return readBakedSceneBinary(path);
  dictionary* ini = iniparser_load(path);
  if (!ini) return nullptr;
  BakedScene* scene;
  {
    IniIndex index;
    buildIndex(ini, &index);
    scene = readTextScene(&index);
  }
  iniparser_freedict(ini);
  return scene;
}

void freeBakedScene(BakedScene* scene) {
  if (!scene) return;
  if (scene->camera) {
    free(scene->camera->pos);
    free(scene->camera->rot);
  }
  for (int32_t i = 0; scene->lights && i < scene->totallights; i++) {
    free(scene->lights[i].pos);
    free(scene->lights[i].rot);
  }
  for (int32_t i = 0; scene->meshes && i < scene->totalmeshs; i++) {
    free(scene->meshes[i].pos);
    free(scene->meshes[i].rot);
    free(scene->meshes[i].scale);
  }
  free(scene->camera);
  free(scene->meshes);
  free(scene->lights);
  free(scene);
}

SceneVector iniGetVector3(const dictionary* ini, const char* key, float x, float y, float z) {
  SceneVector v{x, y, z};
  if (!ini || !key) return v;
  const char* s = iniparser_getstring(ini, key, nullptr);
  if (s) sscanf(s, "%f %f %f", &v.x, &v.y, &v.z);
  return v;
}

int64_t bakedFrameCount(const BakedScene* scene) {
  if (scene->framestep < 1 || scene->frameend < scene->framestart) return 0;
  return (static_cast<int64_t>(scene->frameend) - scene->framestart) / scene->framestep + 1;
}

int64_t bakedLightArrayCount(const BakedScene* scene, const BakedLight* light) {
  return light->isanimated ? bakedFrameCount(scene) : 1;
}

// Both flags share one count: the cache writes all three arrays alike.
int64_t bakedMeshArrayCount(const BakedScene* scene, const BakedMesh* mesh) {
  return (mesh->isanimated || mesh->isscalechange) ? bakedFrameCount(scene) : 1;
}

int allocateBakedRecords(BakedScene* scene) {
  if (scene->totallights < 0 || scene->totalmeshs < 0) return -1;
  int64_t bytes = static_cast<int64_t>(scene->totallights) * sizeof(BakedLight) +
                  static_cast<int64_t>(scene->totalmeshs) * sizeof(BakedMesh);
  if (bytes > BAKED_SCENE_MAX_BYTES) return -1;
  scene->camera = static_cast<BakedCamera*>(calloc(1, sizeof(BakedCamera)));
  scene->lights = static_cast<BakedLight*>(calloc(scene->totallights + 1, sizeof(BakedLight)));
  scene->meshes = static_cast<BakedMesh*>(calloc(scene->totalmeshs + 1, sizeof(BakedMesh)));
  return (scene->camera && scene->lights && scene->meshes) ? 0 : -1;
}

int allocateBakedArrays(BakedScene* scene) {
  int64_t vectors = 2 * bakedFrameCount(scene);
  for (int32_t i = 0; i < scene->totallights; i++) vectors += 2 * bakedLightArrayCount(scene, &scene->lights[i]);
  for (int32_t i = 0; i < scene->totalmeshs; i++) vectors += 3 * bakedMeshArrayCount(scene, &scene->meshes[i]);
  if (vectors * static_cast<int64_t>(sizeof(SceneVector)) > BAKED_SCENE_MAX_BYTES) return -1;

  int64_t n = bakedFrameCount(scene);
  BakedCamera* camera = scene->camera;
  if (!(camera->pos = allocateArray(n)) || !(camera->rot = allocateArray(n))) return -1;
  for (int32_t i = 0; i < scene->totallights; i++) {
    BakedLight* light = &scene->lights[i];
    int64_t count = bakedLightArrayCount(scene, light);
    if (!(light->pos = allocateArray(count)) || !(light->rot = allocateArray(count))) return -1;
  }
  for (int32_t i = 0; i < scene->totalmeshs; i++) {
    BakedMesh* mesh = &scene->meshes[i];
    int64_t count = bakedMeshArrayCount(scene, mesh);
    if (!(mesh->pos = allocateArray(count)) || !(mesh->rot = allocateArray(count)) ||
        !(mesh->scale = allocateArray(count))) {
      return -1;
    }
  }
  return 0;
}
