// objects: mesh and terrain nodes under ids in the object list.
#include "runtime/objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/engine_singletons.h"
#include "common/paths.h"
#include "engine/mesh_file_loading.h"
#include "platform/file_lookup.h"
#include "runtime/terrain.h"

using namespace irr;

#define OBJECT_PATH_SIZE 2048

ObjectRecord* getObject(int32_t id) {
  return static_cast<ObjectRecord*>(slotListGet(objectList, id));
}

// A node of the engine kind the object needs, placed at the origin; animated ones do not
// advance by themselves, the scene time sets their frame.
static scene::ISceneNode* addObjectNode(scene::IMesh* mesh, int32_t isStatic) {
  if (isStatic) {
    return sceneManager->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(0, 0, 0),
                                          core::vector3df(0, 0, 0), core::vector3df(1, 1, 1),
                                          false);
  }
  scene::IAnimatedMeshSceneNode* node = sceneManager->addAnimatedMeshSceneNode(
      static_cast<scene::IAnimatedMesh*>(mesh), nullptr, -1, core::vector3df(0, 0, 0),
      core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
  if (node) node->setAnimationSpeed(0.0f);
  return node;
}

// Stores a record that has a node under `id`; a refused id takes the node out of the scene
// again, so that nothing stays drawn where no id reaches it.
static void storeObject(ObjectRecord* object, int32_t id) {
  scene::ISceneNode* node = objectNode(object);
  if (node && slotListAdd(objectList, id, object) == 0) return;
  if (node) node->remove();
  free(object);
}

// Names without a directory are taken from the current one; names from Windows data are
// found as Windows found them (`\` as `/`, case ignored). 0 unless that is a plain file, and
// for a path too long for the buffer: a cut one could name another file.
static int completeObjectPath(const char* path, char* out, size_t outSize) {
  char joined[OBJECT_PATH_SIZE];
  int length;
  if (strchr(path, '\\') || strchr(path, '/')) {
    length = snprintf(joined, sizeof joined, "%s", path);
  } else {
    length = snprintf(joined, sizeof joined, "%s/%s", currentDirectory(), path);
  }
  if (length < 0 || (size_t)length >= sizeof joined) return 0;
  return resolveDataFile(joined, out, outSize);
}

void loadObject(const char* path, int32_t id) {
  if (!sceneManager || !objectList || !path) return;
  ObjectRecord* object = static_cast<ObjectRecord*>(calloc(1, sizeof(ObjectRecord)));
  if (!object) return;
  if (isTerrainMeshFile(path)) {
    object->isTerrain = 1;
    object->isStatic = 1;
    object->terrain = loadTerrain(path);
  } else {
    char completed[OBJECT_PATH_SIZE];
    scene::IAnimatedMesh* mesh = nullptr;
    if (completeObjectPath(path, completed, sizeof completed)) mesh = loadMeshFile(sceneManager, completed);
    if (mesh) {
      object->isStatic = mesh->getFrameCount() <= 1 ? 1 : 0;
      object->mesh = mesh;
      object->node = addObjectNode(mesh, object->isStatic);
    }
  }
  storeObject(object, id);
}

// The instance keeps its source's mesh, so that shadows and tangent copies work for it too.
void instanceObject(int32_t sourceId, int32_t newId) {
  ObjectRecord* source = getObject(sourceId);
  if (!sceneManager || !source || source->isTerrain || !source->mesh) return;
  ObjectRecord* object = static_cast<ObjectRecord*>(calloc(1, sizeof(ObjectRecord)));
  if (!object) return;
  object->isStatic = source->isStatic;
  object->mesh = source->mesh;
  object->node = addObjectNode(source->mesh, object->isStatic);
  storeObject(object, newId);
}

void removeObject(int32_t id) {
  ObjectRecord* object = getObject(id);
  if (!object) return;
  scene::ISceneNode* node = objectNode(object);
  if (node) node->remove();
  free(object);
  slotListRemove(objectList, id);
}

// Object 1 is the mesh viewer's mesh, its only caller: object ids start at 1, as they do in
// a demo, and the Windows viewer asked for the depth without naming the object.
float firstObjectDepth() {
  if (!objectList || objectList->capacity <= 1) return 0.0f;
  ObjectRecord* object = getObject(1);
  if (!object || object->isTerrain || !object->mesh) return 0.0f;
  const core::aabbox3df& box = object->mesh->getBoundingBox();
  return box.MaxEdge.Z - box.MinEdge.Z;
}

void enableObjectShadow(int32_t id) {
  ObjectRecord* object = getObject(id);
  if (!sceneManager || !object || object->isTerrain || !object->node) return;
  if (object->isStatic) {
    if (!object->mesh) return;
    scene::IAnimatedMesh* animated =
        sceneManager->getMeshManipulator()->createAnimatedMesh(object->mesh, scene::EAMT_UNKNOWN);
    if (!animated) return;
    scene::IAnimatedMeshSceneNode* node = sceneManager->addAnimatedMeshSceneNode(
        animated, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
        core::vector3df(1, 1, 1), false);
    if (!node) {
      animated->drop();
      return;
    }
    object->node->remove();
    object->mesh = animated;
    object->node = node;
    object->isStatic = 0;
    animated->drop();
  }
  scene::IAnimatedMeshSceneNode* node = static_cast<scene::IAnimatedMeshSceneNode*>(object->node);
  node->addShadowVolumeSceneNode(nullptr, -1, true, 10000.0f);
  sceneManager->setShadowColor(video::SColor(0x96000000));
}
