// baked_model: allocation within the memory limit, frame counts and release of a baked scene.
#include "scene/baked_model.h"

#include <algorithm>
#include <cstdlib>

namespace {

SceneVector* allocateArray(int64_t count) {
  return static_cast<SceneVector*>(calloc(static_cast<size_t>(count), sizeof(SceneVector)));
}

// What the C library's allocator takes for a block of `size` bytes (its header, 16-byte
// granules, 32 bytes at least): small arrays cost more than their vectors.
int64_t heapBytes(int64_t size) { return std::max<int64_t>(32, (size + 8 + 15) & ~int64_t{15}); }

int64_t recordBytes(const BakedScene* scene) {
  return static_cast<int64_t>(sizeof(BakedScene) + sizeof(BakedCamera)) +
         (static_cast<int64_t>(scene->totallights) + 1) * static_cast<int64_t>(sizeof(BakedLight)) +
         (static_cast<int64_t>(scene->totalmeshs) + 1) * static_cast<int64_t>(sizeof(BakedMesh));
}

int64_t arrayBytes(int64_t count) { return heapBytes(count * static_cast<int64_t>(sizeof(SceneVector))); }

}  // namespace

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

int allocateBakedRecords(BakedScene* scene, int64_t held) {
  if (scene->totallights < 0 || scene->totalmeshs < 0 || bakedFrameCount(scene) == 0) return -1;
  // The arrays take at least the camera's two and one vector per array of every other record:
  // a scene that cannot fit is refused before its records are made.
  int64_t leastArrays = 2 * arrayBytes(bakedFrameCount(scene)) +
                        (2 * static_cast<int64_t>(scene->totallights) + 3 * static_cast<int64_t>(scene->totalmeshs)) *
                            arrayBytes(1);
  if (held + recordBytes(scene) + leastArrays > BAKED_SCENE_MAX_BYTES) return -1;
  scene->camera = static_cast<BakedCamera*>(calloc(1, sizeof(BakedCamera)));
  scene->lights = static_cast<BakedLight*>(calloc(scene->totallights + 1, sizeof(BakedLight)));
  scene->meshes = static_cast<BakedMesh*>(calloc(scene->totalmeshs + 1, sizeof(BakedMesh)));
  return (scene->camera && scene->lights && scene->meshes) ? 0 : -1;
}

int allocateBakedArrays(BakedScene* scene, int64_t held) {
  int64_t bytes = held + recordBytes(scene) + 2 * arrayBytes(bakedFrameCount(scene));
  for (int32_t i = 0; i < scene->totallights; i++) bytes += 2 * arrayBytes(bakedLightArrayCount(scene, &scene->lights[i]));
  for (int32_t i = 0; i < scene->totalmeshs; i++) bytes += 3 * arrayBytes(bakedMeshArrayCount(scene, &scene->meshes[i]));
  if (bytes > BAKED_SCENE_MAX_BYTES) return -1;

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
