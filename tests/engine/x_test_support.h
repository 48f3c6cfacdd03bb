// x_test_support: what the .x loader tests share: a logger that keeps every message, null
// devices with and without the system's loader, and loading a .x image from memory.
#pragma once

#include <irrlicht/irrlicht.h>

#include <string>
#include <vector>

#include "engine/x_mesh_file_loader.h"

// Keeps each message as "text" or "text: hint", in order.
class RecordingLogger : public irr::ILogger {
 public:
  irr::ELOG_LEVEL getLogLevel() const override { return irr::ELL_INFORMATION; }
  void setLogLevel(irr::ELOG_LEVEL) override {}
  void log(const irr::c8* text, irr::ELOG_LEVEL level) override { add(text, nullptr, level); }
  void log(const irr::c8* text, const irr::c8* hint, irr::ELOG_LEVEL level) override {
    add(text, hint, level);
  }
  void log(const irr::c8* text, const wchar_t* hint, irr::ELOG_LEVEL level) override {
    add(text, irr::core::stringc(hint).c_str(), level);
  }
  void log(const wchar_t* text, const wchar_t* hint, irr::ELOG_LEVEL level) override {
    add(irr::core::stringc(text).c_str(), irr::core::stringc(hint).c_str(), level);
  }
  void log(const wchar_t* text, irr::ELOG_LEVEL level) override {
    add(irr::core::stringc(text).c_str(), nullptr, level);
  }

  // How many messages equal `message` exactly.
  int count(const std::string& message) const;
  // True when some message equals `message` exactly.
  bool has(const std::string& message) const { return count(message) > 0; }

  std::vector<std::string> messages;
  bool onlyWarnings = true;

 private:
  void add(const char* text, const char* hint, irr::ELOG_LEVEL level);
};

// One null-driver device whose .x loads go through the system's loader, logging to `logger`.
struct XLoaderHarness {
  XLoaderHarness();
  ~XLoaderHarness();
  // Loads a .x image through the loader; the caller drops the mesh. Null when refused.
  irr::scene::ISkinnedMesh* load(const std::string& image, const std::string& name = "mesh.x");

  irr::IrrlichtDevice* device = nullptr;
  RecordingLogger* logger = nullptr;
  volq::CXMeshFileLoader* loader = nullptr;
};

// A null-driver device with only the engine's own loaders (quiet).
irr::IrrlichtDevice* createEngineOnlyDevice();

// Loads a .x image with the engine's own loader of `engine` (made by createEngineOnlyDevice);
// the caller drops the mesh. Null when refused.
irr::scene::ISkinnedMesh* loadWithEnginesLoader(irr::IrrlichtDevice* engine, const std::string& image);

// Every buffer's vertex positions, buffer after buffer, once the mesh is animated to `frame`
// (animateMesh with blend 1) and skinned.
std::vector<irr::core::vector3df> skinnedPositions(irr::scene::ISkinnedMesh* mesh, irr::f32 frame);

// Counts of one loaded mesh that the engine's loader can be compared on.
struct XMeshSummary {
  std::vector<std::pair<irr::u32, irr::u32>> buffers;  // vertex and index count per buffer
  irr::core::aabbox3df box;
  irr::u32 frames = 0;
  irr::u32 joints = 0;
};
XMeshSummary summarize(irr::scene::IAnimatedMesh* mesh);
// Expects the two meshes to agree on every count of their summaries.
void expectSameSummary(irr::scene::IAnimatedMesh* a, irr::scene::IAnimatedMesh* b);

// The text .x image `body` after a text header, and its binary encoding.
std::string xText(const std::string& body);
std::string xBinary(const std::string& body, int floatSize = 4);
