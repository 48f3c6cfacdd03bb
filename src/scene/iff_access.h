// iff_access: the IFF scene format's access entries and the creation of its scene handle:
// loads a ".volq" file, binds its channels and wraps the model in a handle whose tables read
// static properties or sample channels, with the format's fallbacks, clamps and unit
// conversions (radians in the file, degrees out). Needs: scene_handle, iff_model,
// iff_channels, iff_sampling, surface_records.
#pragma once

#include "scene/scene_handle.h"

struct IffScene;

// The six IFF sub-tables.
extern const SceneAccessTable iffSceneAccessTable;

// Loads and binds the scene at `path` and returns its handle (format left 0), or nullptr
// with nothing left allocated.
SceneHandle* createIffSceneHandle(const char* path);
