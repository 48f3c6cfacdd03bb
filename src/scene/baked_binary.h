// baked_binary: the binary cache of a baked scene (".lws.ini.bin"): a little-endian dump of the
// scene record (308 bytes), the camera record (16), the light records (356 each), the mesh
// records (544 each) and then the per-frame arrays, camera first, lights, then meshes.
// Needs: baked_model for the model, platform/atomic_file for the write.
#pragma once

#include "scene/baked_model.h"

#define BAKED_SCENE_RECORD_SIZE 308
#define BAKED_CAMERA_RECORD_SIZE 16
#define BAKED_LIGHT_RECORD_SIZE 356
#define BAKED_MESH_RECORD_SIZE 544

// Writes the cache of `scene` to `path`; 0 when the whole file was written, else -1: a cache
// already at `path` then stays as it was, and nothing of the new one is left.
int writeBakedSceneBinary(const BakedScene* scene, const char* path);

// Reads a cache; nullptr when the file cannot be opened, is shorter than its counts say, or
// holds counts no scene can have. Bytes after the last array are ignored.
BakedScene* readBakedSceneBinary(const char* path);
