// x_test_support: shared pieces of the .x loader tests (see x_test_support.h).
#include "x_test_support.h"

#include <gtest/gtest.h>

#include "engine/engine_additions.h"
#include "x_writer.h"

using namespace irr;

// Counts by exact equality over every kept message, so a message logged with a hint matches only
// as "text: hint", never by its text alone.
int RecordingLogger::count(const std::string& message) const {
  int n = 0;
  for (const std::string& m : messages) n += m == message;
  return n;
}

// Any level but ELL_WARNING clears onlyWarnings, and nothing sets it back; a null hint leaves the
// text bare.
void RecordingLogger::add(const char* text, const char* hint, ELOG_LEVEL level) {
  if (level != ELL_WARNING) onlyWarnings = false;
  messages.push_back(hint ? std::string(text) + ": " + hint : std::string(text));
}

XLoaderHarness::XLoaderHarness() {
  // A null driver needs no window; ELL_NONE keeps the device's own log quiet.
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_NONE;
  device = createDeviceEx(params);
  logger = new RecordingLogger;
  installXMeshLoader(device->getSceneManager(), logger);
  scene::ISceneManager* smgr = device->getSceneManager();
  // Relies on installXMeshLoader adding its loader last; the static_cast does not check that.
  loader = static_cast<volq::CXMeshFileLoader*>(smgr->getMeshLoader(smgr->getMeshLoaderCount() - 1));
}

XLoaderHarness::~XLoaderHarness() {
  device->drop();
  logger->drop();
}

scene::ISkinnedMesh* XLoaderHarness::load(const std::string& image, const std::string& name) {
  // With false the memory file does not free the string's bytes, so image must outlive the
  // createMesh call; the file is dropped right after it.
  io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      (void*)image.data(), (s32)image.size(), name.c_str(), false);
  scene::IAnimatedMesh* mesh = loader->createMesh(file);
  file->drop();
  return static_cast<scene::ISkinnedMesh*>(mesh);
}

// The same quiet null device as the harness, but with no installXMeshLoader, so its scene manager
// has only the engine's built-in loaders.
IrrlichtDevice* createEngineOnlyDevice() {
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_NONE;
  return createDeviceEx(params);
}

scene::ISkinnedMesh* loadWithEnginesLoader(IrrlichtDevice* engine, const std::string& image) {
  scene::ISceneManager* smgr = engine->getSceneManager();
  for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i) {
    scene::IMeshLoader* loader = smgr->getMeshLoader(i);
    // The first loader that accepts the name "mesh.x" is used; when none does, no file is made and
    // the result is null.
    if (!loader->isALoadableFileExtension("mesh.x")) continue;
    io::IReadFile* file = engine->getFileSystem()->createMemoryReadFile(
        (void*)image.data(), (s32)image.size(), "mesh.x", false);
    scene::IAnimatedMesh* mesh = loader->createMesh(file);
    file->drop();
    return static_cast<scene::ISkinnedMesh*>(mesh);
  }
  return nullptr;
}

std::vector<core::vector3df> skinnedPositions(scene::ISkinnedMesh* mesh, f32 frame) {
  // Blend 1 takes the pose of `frame` alone; skinMesh then writes it into the buffers, which stay
  // changed after this returns.
  mesh->animateMesh(frame, 1.0f);
  mesh->skinMesh();
  std::vector<core::vector3df> positions;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    for (u32 v = 0; v < buffer->getVertexCount(); ++v) positions.push_back(buffer->getPosition(v));
  }
  return positions;
}

XMeshSummary summarize(scene::IAnimatedMesh* mesh) {
  XMeshSummary summary;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    summary.buffers.push_back({buffer->getVertexCount(), buffer->getIndexCount()});
  }
  summary.box = mesh->getBoundingBox();
  summary.frames = mesh->getFrameCount();
  if (mesh->getMeshType() == scene::EAMT_SKINNED)
    summary.joints = static_cast<scene::ISkinnedMesh*>(mesh)->getJointCount();
  return summary;
}

void expectSameSummary(scene::IAnimatedMesh* a, scene::IAnimatedMesh* b) {
  const XMeshSummary sa = summarize(a), sb = summarize(b);
  EXPECT_EQ(sa.buffers, sb.buffers);
  EXPECT_EQ(sa.box.MinEdge, sb.box.MinEdge);
  EXPECT_EQ(sa.box.MaxEdge, sb.box.MaxEdge);
  EXPECT_EQ(sa.frames, sb.frames);
  EXPECT_EQ(sa.joints, sb.joints);
}

// The header gives version 0303, text format and 32-bit floats; the body follows its newline.
std::string xText(const std::string& body) { return "xof 0303txt 0032\n" + body; }

std::string xBinary(const std::string& body, int floatSize) {
  return volq_tools::xTextToBinary(xText(body), floatSize);
}
