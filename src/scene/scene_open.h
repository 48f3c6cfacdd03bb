// scene_open: a scene handle from a file name, by the extension that names its reader, and its
// release by the format it holds. Used by the scene slots and the "-binary" conversion.
// Needs: baked_access and iff_access for the readers, their models to free.
#pragma once

struct SceneHandle;

// The handle of the reader the path names (".lws.ini" or its ".lws.ini.bin" cache: baked;
// ".volq": IFF), with its format recorded; nullptr for other paths or a scene that did not load.
SceneHandle* openSceneHandle(const char* path);

// Frees the handle's model by its format, then the handle.
void closeSceneHandle(SceneHandle* handle);
