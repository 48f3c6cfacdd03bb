// Meshes from a user's files: only the loader that takes a name reads the file, and the
// engine's own loaders read it in a worker of the contained service before the program's
// loader reads the same bytes; a file that failed fails again at once while it stays the same.
// Real files made elsewhere (Debian's assimp test models) must load as the engine's getMesh
// loads them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/message_output.h"
#include "engine/mesh_file_loading.h"
#include "support/hostile_meshes.h"
#include "support/test_paths.h"
#include "x_test_support.h"

using namespace irr;

namespace {

const std::string kModelDir = "/usr/share/assimp/models/";

// Keeps the lines the engine logs through the device (its own loaders log there).
struct LogLines : IEventReceiver {
  bool OnEvent(const SEvent& event) override {
    if (event.EventType == EET_LOG_TEXT_EVENT) lines.push_back(event.LogEvent.Text);
    return true;
  }
  int count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

}  // namespace

// Animated and static meshes of five formats, some with textures and material files beside
// them: the same buffers, bounds and frames as the engine's getMesh gives.
TEST(MeshFileLoading, OtherFormatsLoadAsTheEngineLoadsThem) {
  const char* const files[] = {"3DS/RotatingCube.3DS", "3DS/fels.3ds", "OBJ/box.obj",       "OBJ/spider.obj",
                               "MD2/faerie.md2",       "B3D/WusonBlitz.b3d", "MS3D/jeep1.ms3d", "PLY/cube.ply"};
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (const char* name : files) {
    SCOPED_TRACE(name);
    XLoaderHarness ours;
    const std::string path = kModelDir + name;
    scene::IAnimatedMesh* a = loadMeshFile(ours.device->getSceneManager(), path.c_str());
    scene::IAnimatedMesh* b = engine->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, nullptr);
    expectSameSummary(a, b);
    // A second load is the cached mesh.
    EXPECT_EQ(loadMeshFile(ours.device->getSceneManager(), path.c_str()), a);
  }
  engine->drop();
}

// An MD2 whose counts make the engine's loader throw out of the program: here it is a message
// naming the file, and the program goes on to load the next mesh.
TEST(MeshFileLoading, ALoaderThatDiesIsNamedAndTheProgramGoesOn) {
  const std::string dir = scratchDirectory("mesh_file_loading");
  const std::string path = dir + "/evil.md2";
  std::ofstream(path, std::ios::binary) << crashingMd2();
  XLoaderHarness ours;
  EXPECT_EQ(loadMeshFile(ours.device->getSceneManager(), path.c_str()), nullptr);
  EXPECT_EQ(std::string(lastMessageBoxText()).rfind("Could not load mesh '" + path + "': the mesh loader ", 0), 0u)
      << lastMessageBoxText();
  const std::string good = kModelDir + "MD2/faerie.md2";
  EXPECT_NE(loadMeshFile(ours.device->getSceneManager(), good.c_str()), nullptr);
}

// The second time, the file is not read or tried (here its bytes were changed under the same
// size and time, to a mesh that loads, and still the first failure comes back); written anew,
// it is tried anew.
TEST(MeshFileLoading, AFileThatFailedIsRememberedUntilItChanges) {
  const std::string dir = scratchDirectory("mesh_file_loading_remembered");
  const std::string path = dir + "/m.md2";
  std::ifstream goodFile(kModelDir + "MD2/faerie.md2", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(goodFile)), std::istreambuf_iterator<char>());
  std::string bad = crashingMd2();
  ASSERT_LT(bad.size(), good.size());
  bad.resize(good.size(), '\0');
  std::ofstream(path, std::ios::binary) << bad;
  XLoaderHarness ours;
  scene::ISceneManager* scenes = ours.device->getSceneManager();
  EXPECT_EQ(loadMeshFile(scenes, path.c_str()), nullptr);
  const std::string message = lastMessageBoxText();
  EXPECT_EQ(message.rfind("Could not load mesh '" + path + "': the mesh loader ", 0), 0u) << message;
  struct stat first;
  ASSERT_EQ(stat(path.c_str(), &first), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
  const timespec same[2] = {first.st_atim, first.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), same, 0), 0);
  const int before = messageBoxCount();
  EXPECT_EQ(loadMeshFile(scenes, path.c_str()), nullptr);
  EXPECT_EQ(messageBoxCount(), before + 1);
  EXPECT_EQ(lastMessageBoxText(), message);
  const timespec later[2] = {first.st_atim, {first.st_mtim.tv_sec + 1, first.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_NE(loadMeshFile(scenes, path.c_str()), nullptr);
}

// A file too large, or none at all, is named the same way each time it is asked for (neither is
// remembered: no worker was asked).
TEST(MeshFileLoading, AFileTooLargeOrMissingIsNamedTheSameEachTime) {
  const std::string dir = scratchDirectory("mesh_file_loading_refused");
  const std::string large = dir + "/large.obj";
  std::ofstream(large, std::ios::binary) << "v 0 0 0\n";
  ASSERT_EQ(truncate(large.c_str(), (off_t)MESH_FILE_MAX_BYTES + 1), 0);  // takes no room
  XLoaderHarness ours;
  scene::ISceneManager* scenes = ours.device->getSceneManager();
  for (int ask = 0; ask < 2; ++ask) {
    const int boxes = messageBoxCount();
    EXPECT_EQ(loadMeshFile(scenes, large.c_str()), nullptr) << ask;
    EXPECT_EQ(messageBoxCount(), boxes + 1) << ask;
    EXPECT_EQ(std::string(lastMessageBoxText()),
              "Could not load mesh '" + large + "': the file is larger than " + std::to_string(MESH_FILE_MAX_BYTES) +
                  " bytes")
        << ask;
    EXPECT_EQ(loadMeshFile(scenes, (dir + "/missing.obj").c_str()), nullptr) << ask;
    EXPECT_EQ(messageBoxCount(), boxes + 1) << ask;  // the engine's log names a missing file
  }
}

// A mesh the worker read whose bytes the program has no room to take is not loaded, with a
// message naming the file.
TEST(MeshFileLoading, AMeshThereIsNoRoomToTakeInIsNotLoaded) {
  const std::string dir = scratchDirectory("mesh_file_loading_no_room");
  const std::string path = dir + "/long.obj";
  std::ofstream(path, std::ios::binary) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n#" << std::string(64 << 20, 'x')
                                        << "\n";
  XLoaderHarness ours;
  scene::ISceneManager* scenes = ours.device->getSceneManager();
  const std::string good = kModelDir + "OBJ/box.obj";
  ASSERT_NE(loadMeshFile(scenes, good.c_str()), nullptr);  // a worker runs, made before the limit
  // Room for the program's own work, not for the file's 64 MiB.
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  rlimit saved;
  getrlimit(RLIMIT_AS, &saved);
  const rlimit tight = {(rlim_t)(pages * sysconf(_SC_PAGESIZE) + (32 << 20)), saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  scene::IAnimatedMesh* mesh = loadMeshFile(scenes, path.c_str());
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(std::string(lastMessageBoxText()), "Could not load mesh '" + path + "': no memory to take it in");
}

// A ".x" the system's reader refuses is not handed on to the engine's own .x reader (the
// engine's getMesh asks every loader that takes the name).
TEST(MeshFileLoading, AnXFileTheReaderRefusesReachesNoOtherReader) {
  const std::string dir = scratchDirectory("mesh_file_loading_x");
  const std::string path = dir + "/broken.x";
  std::ofstream(path, std::ios::binary) << "not an x file at all";
  XLoaderHarness ours;
  LogLines engineLog;
  ours.device->setEventReceiver(&engineLog);
  ours.device->getLogger()->setLogLevel(ELL_INFORMATION);
  EXPECT_EQ(loadMeshFile(ours.device->getSceneManager(), path.c_str()), nullptr);
  EXPECT_EQ(ours.logger->count("Not an x file, wrong header."), 1);
  EXPECT_EQ(engineLog.count("Not an x file"), 0);
  ours.device->setEventReceiver(nullptr);
}
