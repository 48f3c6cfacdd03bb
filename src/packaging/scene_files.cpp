// scene_files: a scene opened through its handle and walked as a scene slot loads it.
#include "packaging/scene_files.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "material/shader_file.h"
#include "platform/file_lookup.h"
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

// Include files are looked for to this depth, in shader files of at most this size.
static const int kIncludeDepthMax = 8;
static const size_t kShaderBytesMax = 1u << 20;

// The names of `text`'s "#include" lines ("name" or <name>), in order.
static std::vector<std::string> includedNames(const std::string& text) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t i = text.find_first_not_of(" \t", at);
    if (i < end && text[i] == '#') {
      i = text.find_first_not_of(" \t", i + 1);
      if (i < end && text.compare(i, 7, "include") == 0) {
        i = text.find_first_not_of(" \t", i + 7);
        if (i < end && (text[i] == '"' || text[i] == '<')) {
          size_t close = text.find(text[i] == '"' ? '"' : '>', i + 1);
          if (close < end && close > i + 1) names.push_back(text.substr(i + 1, close - i - 1));
        }
      }
    }
    at = end + 1;
  }
  return names;
}

// The files the shader file `shader` (named relative to `sceneDir`) includes, and theirs, each
// named as beside its including file, where the compiler and the assembler look first. They
// count as optional: an assembly include may also stand in the demo's shader folder.
static void addShaderIncludes(const std::string& sceneDir, const std::string& shader, int depth,
                              std::vector<SceneFile>* files, std::set<std::string>* seen) {
  char path[4096];
  std::string text;
  if (depth > kIncludeDepthMax || !resolveDataPath((sceneDir + shader).c_str(), path, sizeof path) ||
      readPlainFile(path, kShaderBytesMax, &text) != PLAIN_FILE_READ)
    return;
  const size_t slash = shader.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : shader.substr(0, slash + 1);
  for (const std::string& name : includedNames(text)) {
    const std::string included = folder + name;
    if (seen->count(included)) continue;
    addFile(files, seen, "shader include", included.c_str(), 1);
    addShaderIncludes(sceneDir, included, depth + 1, files, seen);
  }
}

// The channel images and shader files of object i's surfaces at time 0, with what the shader
// files include.
static void addSurfaceFiles(const SceneHandle* h, int32_t i, SurfaceRecord* records, const std::string& sceneDir,
                            std::vector<SceneFile>* files, std::set<std::string>* seen) {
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
    addShaderIncludes(sceneDir, vsFile, 1, files, seen);
    addShaderIncludes(sceneDir, psFile, 1, files, seen);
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
  const char* slash = strrchr(path, '/');
  const std::string sceneDir = slash ? std::string(path, slash + 1) : std::string();
  for (int32_t i = 0; i < h->objectTable->objectCount(h); i++) {
    if (h->objectTable->objectIsNull(h, i)) continue;
    addMeshFiles(h, i, files, &seen);
    addSurfaceFiles(h, i, records, sceneDir, files, &seen);
  }
  for (int32_t i = 0; i < h->emitterTable->emitterCount(h); i++)
    addFile(files, &seen, "particle image", h->emitterTable->emitterImage(h, i), 0);
  free(records);
  closeSceneHandle(h);
  return 0;
}
