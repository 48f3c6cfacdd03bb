// mesh_file_loading: the first loader that takes a name, and the contained trial of the
// engine's own loaders on the bytes the program then reads.
#include "engine/mesh_file_loading.h"

#include <cstring>
#include <string>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "contained/contained_service.h"
#include "engine/x_mesh_file_loader.h"
#include "platform/bytes_read_file.h"

using namespace irr;

namespace {

// A trial read may take this long and this much memory beyond the worker's own.
const ContainmentLimits kTrialLimits = {5000, 768ull << 20, 1};

// The loader the engine would ask first for `path`: loaders added last are asked first.
scene::IMeshLoader* loaderFor(scene::ISceneManager* sceneManager, const io::path& path) {
  for (u32 i = sceneManager->getMeshLoaderCount(); i > 0; --i) {
    scene::IMeshLoader* loader = sceneManager->getMeshLoader(i - 1);
    if (loader && loader->isALoadableFileExtension(path)) return loader;
  }
  return nullptr;
}

// The mesh the loader that takes `name` makes of `file`, or none (logged as the engine's
// getMesh does).
scene::IAnimatedMesh* meshOfFile(scene::ISceneManager* sceneManager, ILogger* logger, io::IReadFile* file,
                                 const io::path& name) {
  scene::IAnimatedMesh* mesh = nullptr;
  if (scene::IMeshLoader* loader = loaderFor(sceneManager, name)) mesh = loader->createMesh(file);
  if (!mesh && logger) logger->log("Could not load mesh, file format seems to be unsupported", name.c_str(), ELL_ERROR);
  return mesh;
}

// Caches the mesh under `name`, as the engine's getMesh does.
scene::IAnimatedMesh* cached(scene::ISceneManager* sceneManager, scene::IAnimatedMesh* mesh, const io::path& name) {
  if (!mesh) return nullptr;
  sceneManager->getMeshCache()->addMesh(name, mesh);
  mesh->drop();
  return mesh;
}

// The task: the file's bytes read by the engine's loaders on a null-driver device of the
// worker's own; answers whether a mesh came of it. The request is the program's log level and
// the file's name.
void trialTask(const ContainedInput* input, ContainedOutput* output) {
  uint32_t level;
  if (input->requestSize < sizeof level) return;
  memcpy(&level, input->request, sizeof level);
  const io::path name(std::string(input->request + sizeof level, input->requestSize - sizeof level).c_str());
  static IrrlichtDevice* own = nullptr;
  if (!own) {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = static_cast<ELOG_LEVEL>(level);
    own = createDeviceEx(params);
  }
  bool made = false;
  if (own) {
    own->getLogger()->setLogLevel(static_cast<ELOG_LEVEL>(level));
    io::IReadFile* file = createBytesReadFile(input->file, input->fileSize, name, false);
    scene::IAnimatedMesh* mesh = meshOfFile(own->getSceneManager(), own->getLogger(), file, name);
    made = mesh != nullptr;
    if (mesh) mesh->drop();
    file->drop();
  }
  output->reply.assign(made ? "1" : "0");
}

const int kTrialTask = registerContainedTask(trialTask, kTrialLimits);

}  // namespace

scene::IAnimatedMesh* loadMeshFile(scene::ISceneManager* sceneManager, const char* path) {
  if (!sceneManager || !path) return nullptr;
  const io::path name = path;
  if (scene::IAnimatedMesh* mesh = sceneManager->getMeshCache()->getMeshByName(name)) return mesh;
  ILogger* logger = device ? device->getLogger() : nullptr;
  scene::IMeshLoader* loader = loaderFor(sceneManager, name);
  io::IFileSystem* files = sceneManager->getFileSystem();
  if (!loader || dynamic_cast<volq::CXMeshFileLoader*>(loader)) {
    io::IReadFile* file = files->createAndOpenFile(name);
    if (!file) {
      if (logger) logger->log("Could not load mesh, because file could not be opened", path, ELL_ERROR);
      return nullptr;
    }
    scene::IAnimatedMesh* mesh = meshOfFile(sceneManager, logger, file, name);
    file->drop();
    return cached(sceneManager, mesh, name);
  }
  const uint32_t level = logger ? logger->getLogLevel() : ELL_WARNING;
  const ContainedJob job = containedFileJob(kTrialTask, &level, sizeof level, path, MESH_FILE_MAX_BYTES);
  ContainedAnswer answer;
  runContainedJob(&job, &answer);
  scene::IAnimatedMesh* mesh = nullptr;
  if (answer.fileRead == PLAIN_FILE_TOO_LARGE) {
    messageBoxf("Could not load mesh '%s': the file is larger than %llu bytes", path, MESH_FILE_MAX_BYTES);
  } else if (answer.fileRead != PLAIN_FILE_READ) {
    if (logger) logger->log("Could not load mesh, because file could not be opened", path, ELL_ERROR);
  } else if (answer.outcome != CONTAINED_DONE) {
    if (!answer.quiet)
      messageBoxf("Could not load mesh '%s': the mesh loader %s", path, containedOutcomeText(answer.outcome));
    rememberContainedAnswer(&job, &answer);
  } else if (answer.reply != "1") {
    rememberContainedAnswer(&job, &answer);  // the worker logged why
  } else {
    // The program's loader reads the very bytes the worker read, from a copy the file owns (a
    // loader may keep the file).
    char* bytes = mapFileBytes(&answer.file);
    if (!bytes && answer.file.size > 0) {
      messageBoxf("Could not load mesh '%s': no memory to take it in", path);
    } else {
      c8* copy = new c8[answer.file.size + 1];
      if (bytes) memcpy(copy, bytes, answer.file.size);
      unmapFileBytes(bytes, answer.file.size);
      io::IReadFile* file = createBytesReadFile(copy, answer.file.size, name, true);
      mesh = cached(sceneManager, meshOfFile(sceneManager, logger, file, name), name);
      file->drop();
    }
  }
  releaseContainedAnswer(&answer);
  return mesh;
}
