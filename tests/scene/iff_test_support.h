// Helpers for the IFF scene tests: write a scene built with the writer to a scratch file and
// load it as a model or a handle.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "iff_writer.h"
#include "scene/iff_access.h"
#include "scene/iff_channels.h"
#include "scene/iff_model.h"
#include "support/test_paths.h"

// Writes `bytes` as <test name>.volq in a scratch directory and returns the path.
inline std::string writeScratchScene(const std::vector<uint8_t>& bytes) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = scratchDirectory(std::string("iff_") + info->test_suite_name() + "_" + info->name());
  std::string path = dir + "/scene.volq";
  EXPECT_EQ(iffWriteFile(path, bytes), 0);
  return path;
}

// A form whose top-level chunks `body` writes.
inline std::vector<uint8_t> sceneBytes(const std::function<void(IffWriter*)>& body) {
  IffWriter w;
  iffBeginForm(&w);
  body(&w);
  std::vector<uint8_t> bytes = iffEndForm(&w);
  EXPECT_FALSE(w.sizeOverflow);
  return bytes;
}

inline IffScene* loadBytes(const std::vector<uint8_t>& bytes) { return loadIffScene(writeScratchScene(bytes).c_str()); }

// Loaded and bound, as the handle does it.
inline IffScene* loadBound(const std::function<void(IffWriter*)>& body) {
  IffScene* m = loadBytes(sceneBytes(body));
  if (m) bindIffChannels(m);
  return m;
}

inline SceneHandle* openHandle(const std::function<void(IffWriter*)>& body) {
  return createIffSceneHandle(writeScratchScene(sceneBytes(body)).c_str());
}

inline void closeHandle(SceneHandle* h) {
  if (!h) return;
  freeIffScene(static_cast<IffScene*>(h->model));
  freeSceneHandle(h);
}

// A top-level group "Volq.World:" + name with the given item channels (name, values).
inline void writeItemGroup(IffWriter* w, const std::string& item,
                           const std::vector<std::pair<std::string, std::vector<float>>>& channels) {
  iffOpenGroup(w, "Volq.World:" + item);
  for (const auto& c : channels) iffChannel(w, c.first, c.second);
  iffCloseChunk(w);
}
