// The index of IFF channel runs against the walk through the runs it replaces: the same values,
// bit for bit, and the same "Unknown Chunk" lines, for ordinary and odd runs at every frame and
// for every access entry at times across a whole scene; its size stays within the file's; and
// frame positions by their definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "iff_sample_scene.h"
#include "iff_test_support.h"
#include "scene/iff_run_index.h"
#include "scene/iff_sampling.h"
#include "scene/iff_values.h"
#include "scene/surface_records.h"

namespace {

std::vector<uint8_t> bigEndian(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t v : words)
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  return b;
}

std::vector<float> ramp(int count, float first) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) v.push_back(first + 0.25f * float(i));
  return v;
}

// A channel whose "VALS" body `vals` writes, in the open group.
void rawChannel(IffWriter* w, const std::string& name, const std::function<void(IffWriter*)>& vals) {
  iffOpenChunk(w, "CHAN");
  iffStringChunk(w, "NAME", name);
  iffOpenChunk(w, "VALS");
  vals(w);
  iffCloseChunk(w);
  iffCloseChunk(w);
}

bool sameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

struct FramePair {
  int32_t k0, k1;
};

// Both values of each pair and the lines printed, through the index and by the walk.
void expectSamePairs(const IffScene* m, IffChannelRef channel, const std::vector<FramePair>& pairs,
                     const std::string& what) {
  std::vector<float> indexed(2 * pairs.size()), walked(2 * pairs.size());
  testing::internal::CaptureStdout();
  for (size_t i = 0; i < pairs.size(); ++i)
    iffIndexedPair(m->runIndex, m->stream, channel, pairs[i].k0, pairs[i].k1, &indexed[2 * i], &indexed[2 * i + 1]);
  const std::string indexedLines = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  for (size_t i = 0; i < pairs.size(); ++i)
    iffValsPair(m->stream, channel, pairs[i].k0, pairs[i].k1, &walked[2 * i], &walked[2 * i + 1]);
  const std::string walkedLines = testing::internal::GetCapturedStdout();
  for (size_t i = 0; i < indexed.size(); ++i)
    EXPECT_TRUE(sameBits(indexed[i], walked[i])) << what << " frames " << pairs[i / 2].k0 << ", " << pairs[i / 2].k1
                                                 << ": index " << indexed[i] << ", walk " << walked[i];
  EXPECT_EQ(indexedLines, walkedLines) << what;
}

// Every frame of a channel near its runs, and far ones near the end of the int32 range; each
// with itself, the next frame, one 40 frames on, and the one before (which reads 0.0).
void expectSameAtEveryFrame(const IffScene* m, IffChannelRef channel, const std::string& what) {
  std::vector<int32_t> frames;
  for (int32_t k = -2; k < 330; ++k) frames.push_back(k);
  for (int32_t k : {1000000, INT32_MAX - 20, INT32_MAX - 11, INT32_MAX - 10, INT32_MAX - 9, INT32_MAX - 1, INT32_MAX})
    frames.push_back(k);
  std::vector<FramePair> pairs;
  for (int32_t k : frames) {
    pairs.push_back({k, k});
    if (k < INT32_MAX) pairs.push_back({k, k + 1});
    if (k < INT32_MAX - 40) pairs.push_back({k, k + 40});
    pairs.push_back({k, k - 1});
  }
  expectSamePairs(m, channel, pairs, what);
}

// The pairs of expectSameAtEveryFrame's first frames read backwards and in a scrambled order, as
// a viewer winding back or jumping reads them: each read may start from the run read before it.
void expectSameInAnyOrder(const IffScene* m, IffChannelRef channel, const std::string& what) {
  std::vector<FramePair> backwards, scrambled;
  for (int32_t k = 330; k >= -2; --k) {
    backwards.push_back({k, k + 1});
    backwards.push_back({k, k});
  }
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    const int32_t k = int32_t(random() % 340) - 3;
    scrambled.push_back({k, k + int32_t(random() % 3)});
  }
  expectSamePairs(m, channel, backwards, what + ", backwards");
  expectSamePairs(m, channel, scrambled, what + ", scrambled");
}

// Every entry of the access table at time t, as floats.
void sampleEntries(const SceneHandle* h, float t, std::vector<float>* out) {
  auto put = [out](SceneVector v) { out->insert(out->end(), {v.x, v.y, v.z}); };
  const int32_t codes[] = {PARAM_POSITION, PARAM_ROTATION_NODE, PARAM_ROTATION_XYZ, PARAM_SCALE};
  out->push_back(float(h->sceneInfoTable->cameraIndexAt(h, t)));
  put(h->lightTable->ambientColor(h, t));
  for (int32_t i = 0; i < h->objectTable->objectCount(h); ++i) {
    for (int32_t code : codes) put(h->objectTable->objectParam(h, i, code, t));
    out->push_back(h->objectTable->objectTransparency(h, i));
    int32_t surfaces = h->objectTable->objectSurfaceCount(h, i);
    h->objectTable->objectSurfaces(h, i, surfaceFrameBuffer, t);
    for (int32_t s = 0; s < surfaces && s < MAX_SURFACES; ++s) {
      const SurfaceRecord& r = surfaceFrameBuffer[s];
      for (const SurfaceSlot& slot : r.slots) out->insert(out->end(), {slot.value.f[0], slot.value.f[1], slot.value.f[2]});
      for (int32_t p = 0; p < r.paramCount; ++p) out->push_back(r.params[p].value);
    }
  }
  for (int32_t i = 0; i < h->lightTable->lightCount(h); ++i) {
    for (int32_t code : codes) put(h->lightTable->lightParam(h, i, code, t));
    put(h->lightTable->lightColor(h, i, t));
    out->push_back(h->lightTable->lightIntensity(h, i, t));
    out->push_back(h->lightTable->lightRange(h, i, t));
    float a, b;
    h->lightTable->lightConeAngles(h, i, &a, &b, t);
    out->insert(out->end(), {a, b});
  }
  for (int32_t i = 0; i < h->cameraTable->cameraCount(h); ++i) {
    for (int32_t code : codes) put(h->cameraTable->cameraParam(h, i, code, t));
    float a, b;
    h->cameraTable->cameraFov(h, i, &a, &b, t);
    out->insert(out->end(), {a, b});
  }
  for (int32_t i = 0; i < h->emitterTable->emitterCount(h); ++i)
    for (int32_t code : codes) put(h->emitterTable->emitterParam(h, i, code, t));
}

}  // namespace

// Runs of every kind the reader accepts: data and equal-value runs, runs of no frames, chunks of
// another id (whose first word counts as frames, even when it lies in the next chunk), and
// counts that pass the int32 range or wrap around the u32 one.
TEST(IffRunIndex, GivesTheWalksValuesAndLinesForOddRuns) {
  const struct {
    const char* what;
    std::function<void(IffWriter*)> vals;
  } cases[] = {
      {"data, run, data, run",
       [](IffWriter* w) {
         iffVdat(w, ramp(5, 1.0f));
         iffVrun(w, 7, 2.5f);
         iffVdat(w, ramp(3, -4.0f));
         iffVrun(w, 1, 8.0f);
       }},
      {"last run ends inside its bucket",
       [](IffWriter* w) {
         iffVdat(w, ramp(5, 1.0f));
         iffVrun(w, 4, 2.0f);
         iffVrun(w, 1, 3.0f);
       }},
      {"foreign chunk between runs",
       [](IffWriter* w) {
         iffVrun(w, 2, 7.0f);
         iffRawChunk(w, "XTRA", bigEndian({3, 0}));
         iffVrun(w, 1, 9.0f);
       }},
      {"foreign chunk too short for a count",
       [](IffWriter* w) {
         iffVrun(w, 2, 7.0f);
         iffRawChunk(w, "XTRA", {0, 1});
         iffVrun(w, 3, 4.0f);
       }},
      {"foreign chunk last", [](IffWriter* w) { iffVrun(w, 2, 1.0f); iffRawChunk(w, "XTRA", bigEndian({5, 0})); }},
      {"runs of no frames",
       [](IffWriter* w) {
         iffVrun(w, 0, 5.0f);
         iffVdat(w, {});
         iffVrun(w, 4, 1.0f);
         iffVrun(w, 0, 3.0f);
         iffVdat(w, ramp(2, 6.0f));
       }},
      {"count wraps the u32 range",
       [](IffWriter* w) {
         iffVrun(w, 10, 1.0f);
         iffVrun(w, 0xFFFFFFFFu, 2.0f);
         iffVdat(w, ramp(4, 10.0f));
         iffVrun(w, 100, 3.0f);
       }},
      {"count passes the int32 range",
       [](IffWriter* w) {
         iffVrun(w, 5, 1.0f);
         iffVrun(w, 0x7FFFFFF0u, 2.0f);
         iffVrun(w, 20, 3.0f);
         iffVrun(w, 0x80000000u, 4.0f);
         iffVdat(w, ramp(6, 20.0f));
       }},
      {"one run to the end of the int32 range", [](IffWriter* w) { iffVrun(w, 0x7FFFFFFFu, 1.5f); }},
      {"empty", [](IffWriter*) {}},
      {"many short runs",
       [](IffWriter* w) {
         for (int i = 0; i < 60; ++i) {
           if (i % 3 == 0)
             iffVdat(w, ramp(1 + i % 4, float(i)));
           else
             iffVrun(w, uint32_t(1 + (i * 7) % 9), float(-i));
         }
       }},
      {"short runs, then one long one",
       [](IffWriter* w) {
         for (int i = 0; i < 40; ++i) iffVrun(w, 1, float(i));
         iffVrun(w, 100000, 0.5f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IffScene* m = loadBound([&](IffWriter* w) {
      iffSceneInfo(w, 0, 300, 30.0f);
      iffOpenGroup(w, "odd");
      rawChannel(w, "values", c.vals);
      iffCloseChunk(w);
    });
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->runIndex, nullptr);
    expectSameAtEveryFrame(m, m->groups[0].channels[0].valsOffset, c.what);
    expectSameInAnyOrder(m, m->groups[0].channels[0].valsOffset, c.what);
    // Offsets that are no channel keep the walk's answer too.
    expectSameAtEveryFrame(m, m->groups[0].channels[0].valsOffset + 6, "not a channel");
    expectSamePairs(m, 0, {{0, 1}}, "no channel");
    freeIffScene(m);
  }
}

// A scene of every record kind with mixed runs, sampled through every access entry at times
// across and beyond it (between frames too), forward and back: with the index and with the walk
// alone.
TEST(IffRunIndex, EveryEntrySamplesAsTheWalkAcrossTheScene) {
  IffSampleSceneSize size;
  size.objects = 4;
  size.lights = 3;
  size.cameras = 2;
  size.emitters = 2;
  size.frames = 700;
  size.runPeriod = 40;
  size.moving = 15;
  const std::vector<uint8_t> bytes = writeIffSampleScene(size);
  ASSERT_FALSE(bytes.empty());
  SceneHandle* h = createIffSceneHandle(writeScratchScene(bytes).c_str());
  ASSERT_NE(h, nullptr);
  IffScene* m = static_cast<IffScene*>(h->model);
  ASSERT_NE(m->runIndex, nullptr);
  EXPECT_LE(iffRunIndexBytes(m->runIndex), bytes.size());
  // Forward as a scene plays, then back as a viewer winds it back.
  std::vector<float> forward, times;
  for (float t = -50.0f; t < 24000.0f; t += 7.3f) forward.push_back(t);
  times = forward;
  times.insert(times.end(), forward.rbegin(), forward.rend());
  for (float t : times) {
    std::vector<float> indexed, walked;
    sampleEntries(h, t, &indexed);
    IffRunIndex* index = m->runIndex;
    m->runIndex = nullptr;
    sampleEntries(h, t, &walked);
    m->runIndex = index;
    ASSERT_EQ(indexed.size(), walked.size());
    for (size_t i = 0; i < indexed.size(); ++i)
      ASSERT_TRUE(sameBits(indexed[i], walked[i])) << "t " << t << ", value " << i << ": " << indexed[i] << " vs " << walked[i];
  }
  closeHandle(h);
}

// Runs of one frame each take 14 bytes in the file and more in an index: the index stops at the
// file's size, and the channels it could not hold are walked, with the same values.
TEST(IffRunIndex, StaysWithinTheFilesSize) {
  IffScene* m = loadBound([](IffWriter* w) {
    iffSceneInfo(w, 0, 4000, 30.0f);
    iffOpenGroup(w, "short runs");
    for (int c = 0; c < 12; ++c)
      rawChannel(w, "c" + std::to_string(c), [c](IffWriter* w) {
        for (int i = 0; i < 4000; ++i) iffVrun(w, 1, float(c * 10000 + i));
      });
    iffCloseChunk(w);
  });
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->runIndex, nullptr);
  EXPECT_LE(iffRunIndexBytes(m->runIndex), size_t(m->stream->state->size));
  for (int c = 0; c < 12; ++c) {
    const IffChannelRef channel = m->groups[0].channels[c].valsOffset;
    std::vector<FramePair> pairs;
    for (int32_t k = 0; k < 4002; k += 37) pairs.push_back({k, k + 1});
    expectSamePairs(m, channel, pairs, "channel " + std::to_string(c));
    float v0, v1;
    iffIndexedPair(m->runIndex, m->stream, channel, 3999, 4000, &v0, &v1);
    EXPECT_EQ(v0, float(c * 10000 + 3999));
    EXPECT_EQ(v1, 0.0f);
  }
  freeIffScene(m);
}

// Frame positions by their definition (lo = floor(f), hi = ceil(f), frac = (f - lo) / (hi - lo)
// in double, f the clamped frame as a float), at times on, between and around frames, for
// scenes short and long (a last frame past 2^24 is no longer a float exactly).
TEST(IffSampling, FramePositionsFollowTheirDefinition) {
  for (int32_t frameEnd : {180, 20000000}) {
    IffScene* m = loadBound([frameEnd](IffWriter* w) { iffSceneInfo(w, 0, frameEnd, 30.0f); });
    ASSERT_NE(m, nullptr);
    std::vector<float> times = {-0.0f, 0.0f, -100.0f, 1e-30f, 33.3f, 50.0f, 1e30f, INFINITY, NAN};
    for (float t = -20.0f; t < 6100.0f; t += 0.77f) times.push_back(t);
    for (float t = 559240000.0f; t < 559250000.0f; t += 333.3f) times.push_back(t);
    for (float t : times) {
      float f = float(30.0f * t / 1000.0f);
      if (std::isnan(f) || f < 0.0f) f = 0.0f;
      if (f > float(frameEnd)) f = float(frameEnd);
      const double lo = std::min(std::floor(double(f)), double(frameEnd));
      const double hi = std::min(std::ceil(double(f)), double(frameEnd));
      const float frac = hi != lo ? float((f - lo) / (hi - lo)) : 0.0f;
      const IffFramePosition p = iffFrameIndex(m, t);
      EXPECT_EQ(p.i0, int32_t(lo)) << frameEnd << " " << t;
      EXPECT_EQ(p.i1, int32_t(hi)) << frameEnd << " " << t;
      EXPECT_TRUE(sameBits(p.frac, frac)) << frameEnd << " " << t << ": " << p.frac << " vs " << frac;
    }
    freeIffScene(m);
  }
}
