// scene_files: the files a scene names, which the program opens when it loads the scene: each
// object's mesh (for a terrain: its height map and, when they are there, its colour and detail
// pictures), the images of its surfaces' channels, its shader files, and the images of its
// particle emitters, and the files its shader files include. Names are as the scene writes them,
// relative to its own directory.
// Needs: scene handles and surface records, the terrain and shader file naming of the runtime
// and the materials.
#pragma once

#include <string>
#include <vector>

struct SceneFile {
  const char* kind;  // "mesh", "height map", "terrain picture", "texture", "shader", "shader include",
                     // "particle image"
  std::string name;
  int optional;      // 1 for a file the scene loads only when it is there
};

// Appends the files the scene at `path` names, each name once; -1 when the scene does not load.
int listSceneFiles(const char* path, std::vector<SceneFile>* files);
