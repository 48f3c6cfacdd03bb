// scene_directory: the name and directory parts of the scene being viewed or converted, kept
// while it is, and its directory made current so that the scene's relative names resolve.
// Needs: common/paths for the parts, platform/current_directory.
#pragma once

#define SCENE_NAME_SIZE 256

// Name and directory parts of the scene being viewed or converted.
extern char sceneName[SCENE_NAME_SIZE];
extern char sceneDirectory[SCENE_NAME_SIZE];

// Keeps the name and directory parts of `path` and makes the directory current (a path without
// one leaves it); -1 when a part does not fit its buffer or the directory cannot be entered.
int enterSceneDirectory(const char* path);
