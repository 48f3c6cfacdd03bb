// scene_viewer: the interactive scene view and the "-binary" conversion.
#pragma once

#include "app/viewer_options.h"

#define SCENE_NAME_SIZE 256

// Name and directory parts of the scene being viewed or converted.
extern char sceneName[SCENE_NAME_SIZE];
extern char sceneDirectory[SCENE_NAME_SIZE];

// Keeps the name and directory parts of `path` and makes the directory current (a path without
// one leaves it); -1 when a part does not fit its buffer or the directory cannot be entered.
int enterSceneDirectory(const char* path);

// Views (or with VIEWER_CONVERT_ONLY converts) the scene at `path`; nullptr asks for one.
int viewScene(const char* path, const ViewerOptions* options);
