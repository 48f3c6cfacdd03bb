// mesh_file_loading: the first loader that takes a name, and the contained trial of the
// engine's own loaders.
#include "engine/mesh_file_loading.h"

#include <string>

#include "app/engine_singletons.h"
#include "app/messages.h"
#include "engine/x_mesh_file_loader.h"
#include "platform/contained_run.h"

using namespace irr;

namespace {

// A trial read may take this long and this much memory beyond the program's own.
const ContainmentLimits kTrialLimits = {5000, 768ull << 20, 1};

// The loader the engine would ask first for `path`: loaders added last are asked first.
scene::IMeshLoader* loaderFor(scene::ISceneManager* sceneManager, const io::path& path) {
  for (u32 i = sceneManager->getMeshLoaderCount(); i > 0; --i) {
    scene::IMeshLoader* loader = sceneManager->getMeshLoader(i - 1);
    if (loader && loader->isALoadableFileExtension(path)) return loader;
  }
  return nullptr;
}

// The mesh made by the first loader that takes `path` and by no other, cached and logged as
// the engine's getMesh does.
scene::IAnimatedMesh* readMesh(scene::ISceneManager* sceneManager, ILogger* logger, const io::path& path) {
  if (scene::IAnimatedMesh* cached = sceneManager->getMeshCache()->getMeshByName(path)) return cached;
  io::IReadFile* file = sceneManager->getFileSystem()->createAndOpenFile(path);
  if (!file) {
    if (logger) logger->log("Could not load mesh, because file could not be opened", path.c_str(), ELL_ERROR);
    return nullptr;
  }
  scene::IAnimatedMesh* mesh = nullptr;
  if (scene::IMeshLoader* loader = loaderFor(sceneManager, path)) mesh = loader->createMesh(file);
  file->drop();
  if (!mesh) {
    if (logger) logger->log("Could not load mesh, file format seems to be unsupported", path.c_str(), ELL_ERROR);
    return nullptr;
  }
  sceneManager->getMeshCache()->addMesh(path, mesh);
  mesh->drop();
  return mesh;
}

struct Trial {
  const char* path;
  ELOG_LEVEL logLevel;  // the program's, so that the loader's lines show as they would there
};

// The child: the file read by the engine's loaders on a null-driver device of its own (the
// program's driver draws with GL, which the child must not touch); answers whether a mesh
// came of it. The device is not dropped: the child ends right after.
void readInChild(void* context, std::string* reply) {
  const Trial* trial = static_cast<const Trial*>(context);
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = trial->logLevel;
  IrrlichtDevice* own = createDeviceEx(params);
  const bool made = own && readMesh(own->getSceneManager(), own->getLogger(), trial->path);
  reply->assign(made ? "1" : "0");
}

}  // namespace

scene::IAnimatedMesh* loadMeshFile(scene::ISceneManager* sceneManager, const char* path) {
  if (!sceneManager || !path) return nullptr;
  const io::path name = path;
  ILogger* logger = device ? device->getLogger() : nullptr;
  scene::IMeshLoader* loader = loaderFor(sceneManager, name);
  const bool ours = dynamic_cast<volq::CXMeshFileLoader*>(loader) != nullptr;
  if (!ours && loader && !sceneManager->getMeshCache()->getMeshByName(name)) {
    Trial trial = {path, logger ? logger->getLogLevel() : ELL_WARNING};
    std::string reply;
    const ContainedOutcome outcome = runContained(readInChild, &trial, kTrialLimits, &reply);
    if (outcome != CONTAINED_DONE) {
      messageBoxf("Could not load mesh '%s': the mesh loader %s", path, containedOutcomeText(outcome));
      return nullptr;
    }
    if (reply != "1") return nullptr;  // the child logged why
  }
  return readMesh(sceneManager, logger, name);
}
