// baked_scene: the baked text scene (".lws.ini"): scene settings, one camera, lights and meshes
// with one position, rotation and scale sample per frame, read from an ini file into the
// model of baked_model.
// Needs: baked_model, platform/ini_file for the text; baked_binary for ".lws.ini.bin" paths.
#pragma once

#include <cstdint>

#include "scene/baked_model.h"

struct IniFile;

// Reads a text scene, or the binary cache when the path contains ".lws.ini.bin"; nullptr when
// the file cannot be read or describes no usable scene (step below 1, end before start, more
// than BAKED_SCENE_MAX_BYTES to hold).
BakedScene* loadBakedScene(const char* path);

// The value of `key` parsed as "%f %f %f", components it lacks from the default; the default
// when there is no file or no such key.
SceneVector iniGetVector3(const IniFile* ini, const char* key, float x, float y, float z);
