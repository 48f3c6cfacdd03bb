// scene_files: a scene opened through its handle and walked as a scene slot loads it.
#include "packaging/scene_files.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "material/shader_file.h"
#include "material/surface_rules.h"
#include "runtime/terrain.h"
#include "scene/scene_handle.h"
#include "scene/scene_open.h"
#include "scene/surface_records.h"

// Adds one named file unless it is empty or already there.
static void addFile(std::vector<SceneFile>* files, std::set<std::string>* seen, const char* kind, const char* name,
                    int optional) {
  if (!name || !name[0] || !seen->insert(name).second) return;
  files->push_back(SceneFile{kind, name, optional});
}

// The mesh of object i, or a terrain's files in its place.
static void addMeshFiles(const SceneHandle* h, int32_t i, std::vector<SceneFile>* files, std::set<std::string>* seen) {
  const char* mesh = h->objectTable->objectMeshFile(h, i);
  if (!mesh || !isTerrainMeshFile(mesh)) {
    addFile(files, seen, "mesh", mesh, 0);
    return;
  }
  TerrainFiles terrain;
  if (terrainFileNames(mesh, &terrain) != 0) return;
  // Either height map serves, the pictures are taken when they are there.
  addFile(files, seen, "height map", terrain.raw, 1);
  addFile(files, seen, "height map", terrain.bmp, 1);
  addFile(files, seen, "terrain picture", terrain.texture, 1);
  addFile(files, seen, "terrain picture", terrain.details, 1);
}

// The channel images and shader files of object i's surfaces at time 0.
static void addSurfaceFiles(const SceneHandle* h, int32_t i, SurfaceRecord* records, std::vector<SceneFile>* files,
                            std::set<std::string>* seen) {
  int32_t count = h->objectTable->objectSurfaceCount(h, i);
  if (count > NOF_SURFACE_MAX) count = NOF_SURFACE_MAX;
  if (count <= 0) return;
  memset(records, 0, sizeof(SurfaceRecord) * NOF_SURFACE_MAX);
  h->objectTable->objectSurfaces(h, i, records, 0.0f);
  for (int32_t s = 0; s < count; s++) {
    for (int slot = 0; slot < SURFACE_CHANNEL_COUNT; slot++) addFile(files, seen, "texture", records[s].slots[slot].texImage, 0);
    if (!records[s].hasShader || !records[s].shaderFile) continue;
    char vsFile[SHADER_FILE_PATH_SIZE], psFile[SHADER_FILE_PATH_SIZE];
    if (shaderFileNames(records[s].shaderFile, vsFile, psFile, sizeof vsFile) != 0) continue;
    addFile(files, seen, "shader", vsFile, 0);
    addFile(files, seen, "shader", psFile, 0);
  }
}

int listSceneFiles(const char* path, std::vector<SceneFile>* files) {
  SceneHandle* h = openSceneHandle(path);
  SurfaceRecord* records = static_cast<SurfaceRecord*>(calloc(NOF_SURFACE_MAX, sizeof(SurfaceRecord)));
  if (!h || !records) {
    if (h) closeSceneHandle(h);
    free(records);
    return -1;
  }
  std::set<std::string> seen;
  for (int32_t i = 0; i < h->objectTable->objectCount(h); i++) {
    if (h->objectTable->objectIsNull(h, i)) continue;
    addMeshFiles(h, i, files, &seen);
    addSurfaceFiles(h, i, records, files, &seen);
  }
  for (int32_t i = 0; i < h->emitterTable->emitterCount(h); i++)
    addFile(files, &seen, "particle image", h->emitterTable->emitterImage(h, i), 0);
  free(records);
  closeSceneHandle(h);
  return 0;
}
