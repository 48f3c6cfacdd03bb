// Baked scene cache: file sizes by flags, a full round trip, truncated and overlong files, and
// caches whose counts no file of that size can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/baked_binary.h"
#include "scene/baked_scene.h"
#include "support/test_paths.h"

namespace {

// Writes the text scene into dir and loads it; callers then write the cache beside it in the same
// directory.
BakedScene* loadText(const std::string& dir, const std::string& text) {
  std::string path = writeTextFile(dir + "/scene.lws.ini", text);
  return loadBakedScene(path.c_str());
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites the four bytes at `at` with v, least significant byte first, to match the cache's
// little-endian layout. at + 4 must lie within the vector, since operator[] does not check.
void putS32(std::vector<unsigned char>* bytes, size_t at, int32_t v) {
  for (int b = 0; b < 4; b++) (*bytes)[at + b] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * b));
}

// The file size of the cache written for a text scene.
int64_t cacheSize(const std::string& name, const std::string& text) {
  std::string dir = scratchDirectory("baked_binary_" + name);
  BakedScene* s = loadText(dir, text);
  EXPECT_NE(s, nullptr);
  // Returns -1 when loading fails, so the size comparison fails instead of reading a cache that
  // was never written.
  if (!s) return -1;
  std::string cache = dir + "/scene.lws.ini.bin";
  EXPECT_EQ(writeBakedSceneBinary(s, cache.c_str()), 0);
  freeBakedScene(s);
  return static_cast<int64_t>(std::filesystem::file_size(cache));
}

TEST(BakedBinary, FileSizeFollowsCountsAndFlags) {
  // 308 header bytes plus 16 more come before the first light record. The camera then adds 24
  // bytes per frame, a 12-byte position and a 12-byte rotation; frameend 99 gives 100 frames.
  const int64_t base = 308 + 16;
  // The empty scene has one frame: 308 + 16 + 24 = 348.
  EXPECT_EQ(cacheSize("empty", "[Scene]\n"), 348);
  // A light record is 356 bytes. A still light stores one position and one rotation (24 bytes); a
  // moving one stores 24 per frame, 2400 here. Lights are animated unless isanimated = 0.
  EXPECT_EQ(cacheSize("stilllight", "[Scene]\nframeend = 99\ntotallights = 1\n[Light.0]\nisanimated = 0\n"),
            base + 24 * 100 + 356 + 24);
  EXPECT_EQ(cacheSize("movinglight", "[Scene]\nframeend = 99\ntotallights = 1\n"),
            base + 24 * 100 + 356 + 2400);
  // A mesh record is 544 bytes. With neither flag, a mesh stores position, rotation and scale once
  // (36 bytes). With isanimated or isscalechange set, it stores all three for every frame: 100 ×
  // 36 = 3600.
  EXPECT_EQ(cacheSize("scalingmesh", "[Scene]\nframeend = 99\ntotalmeshs = 1\n[Mesh.0]\nisscalechange = 1\n"),
            base + 24 * 100 + 544 + 3600);
  EXPECT_EQ(cacheSize("stillmesh", "[Scene]\nframeend = 99\ntotalmeshs = 2\n[Mesh.1]\nisanimated = 1\n"),
            base + 24 * 100 + 2 * 544 + 36 + 3600);
}

// Frames 3 and 4 with step 1 make two samples, so the camera, the animated light and the flagged
// mesh each write two entries.
TEST(BakedBinary, RecordLayoutIsLittleEndianAtItsOffsets) {
  std::string dir = scratchDirectory("baked_binary_layout");
  BakedScene* s = loadText(dir,
                           "[Scene]\nname = Intro\nfps = 25\nframestart = 3\nframeend = 4\nframestep = 1\n"
                           "totallights = 1\ntotalmeshs = 1\n[Light.0]\ntype = 258\nflags = 1 2 3 4 5 6\n"
                           "[Mesh.0]\nfilename = a.lwo\nisscalechange = 7\n");
  ASSERT_NE(s, nullptr);
  std::string cache = dir + "/scene.lws.ini.bin";
  ASSERT_EQ(writeBakedSceneBinary(s, cache.c_str()), 0);
  freeBakedScene(s);
  std::vector<unsigned char> b = readBytes(cache);
  ASSERT_EQ(b.size(), 308u + 16 + 356 + 544 + 24 * 2 + 24 * 2 + 36 * 2);
  EXPECT_EQ(memcmp(b.data(), "Intro\0", 6), 0);
  // fps sits at 256 and framestart at 260. The other tests put frameend at 264 and framestep at
  // 268, and here the light and mesh counts at 288 and 292 are both 1.
  EXPECT_EQ(b[256], 25);
  EXPECT_EQ(b[260], 3);
  EXPECT_EQ(b[288], 1);
  EXPECT_EQ(b[292], 1);
  // Light records begin after the header and its 16 further bytes. Within a light record the type
  // is at 264 and the six 32-bit flags start at 316, so flag 5 is at 316 + 20.
  const size_t light = 308 + 16;
  EXPECT_EQ(b[light + 264], 2);  // 258 little-endian
  EXPECT_EQ(b[light + 265], 1);
  EXPECT_EQ(b[light + 316 + 20], 6);
  // Mesh records follow the lights. The file name is at 256 and isscalechange at 540, where the
  // stored 7 is written as given.
  const size_t mesh = light + 356;
  EXPECT_EQ(memcmp(&b[mesh + 256], "a.lwo\0", 6), 0);
  EXPECT_EQ(b[mesh + 540], 7);
  // Sample arrays start after the last record, camera positions first; the default (1, 1, 1) makes
  // the first float 1.0.
  const size_t cameraPos = mesh + 544;
  const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3f};  // 1.0f
  EXPECT_EQ(memcmp(&b[cameraPos], one, 4), 0);
}

// Floats are compared exactly: a round trip must give back the values written, not merely close
// ones.
void expectSameVectors(const SceneVector* a, const SceneVector* b, int64_t count) {
  for (int64_t k = 0; k < count; k++) {
    EXPECT_EQ(a[k].x, b[k].x) << k;
    EXPECT_EQ(a[k].y, b[k].y) << k;
    EXPECT_EQ(a[k].z, b[k].z) << k;
  }
}

// The count ASSERTs leave the helper before the per-record loops could index past the shorter
// array. Sample counts follow the flags: n for animated lights and for flagged mesh arrays, one
// otherwise.
void expectSameScene(const BakedScene* a, const BakedScene* b) {
  EXPECT_STREQ(a->name, b->name);
  EXPECT_EQ(a->fps, b->fps);
  EXPECT_EQ(a->framestart, b->framestart);
  EXPECT_EQ(a->frameend, b->frameend);
  EXPECT_EQ(a->framestep, b->framestep);
  EXPECT_EQ(a->backdroptype, b->backdroptype);
  expectSameVectors(&a->backdropcolor, &b->backdropcolor, 1);
  ASSERT_EQ(a->totallights, b->totallights);
  ASSERT_EQ(a->totalmeshs, b->totalmeshs);
  int64_t n = bakedFrameCount(a);
  EXPECT_EQ(a->camera->fovAngles[0], b->camera->fovAngles[0]);
  EXPECT_EQ(a->camera->fovAngles[1], b->camera->fovAngles[1]);
  expectSameVectors(a->camera->pos, b->camera->pos, n);
  expectSameVectors(a->camera->rot, b->camera->rot, n);
  for (int i = 0; i < a->totallights; i++) {
    const BakedLight& x = a->lights[i];
    const BakedLight& y = b->lights[i];
    EXPECT_STREQ(x.name, y.name);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.shadowtype, y.shadowtype);
    EXPECT_EQ(x.coneangles[0], y.coneangles[0]);
    EXPECT_EQ(x.coneangles[1], y.coneangles[1]);
    EXPECT_EQ(x.range, y.range);
    expectSameVectors(&x.color, &y.color, 1);
    expectSameVectors(&x.ambient, &y.ambient, 1);
    EXPECT_EQ(x.isanimated, y.isanimated);
    EXPECT_EQ(x.intensity, y.intensity);
    EXPECT_EQ(memcmp(x.flags, y.flags, sizeof(x.flags)), 0);
    int64_t count = x.isanimated ? n : 1;
    expectSameVectors(x.pos, y.pos, count);
    expectSameVectors(x.rot, y.rot, count);
  }
  for (int i = 0; i < a->totalmeshs; i++) {
    const BakedMesh& x = a->meshes[i];
    const BakedMesh& y = b->meshes[i];
    EXPECT_STREQ(x.name, y.name);
    EXPECT_STREQ(x.filename, y.filename);
    EXPECT_EQ(x.transparency, y.transparency);
    EXPECT_EQ(x.translucency, y.translucency);
    EXPECT_EQ(x.null, y.null);
    EXPECT_EQ(x.isanimated, y.isanimated);
    EXPECT_EQ(x.isscalechange, y.isscalechange);
    expectSameVectors(x.pos, y.pos, x.isanimated ? n : 1);
    expectSameVectors(x.rot, y.rot, x.isanimated ? n : 1);
    expectSameVectors(x.scale, y.scale, x.isscalechange ? n : 1);
  }
}

// Frames -4 to 9 with step 2 give seven samples (-4 to 8), and frame 9 is not sampled. The scene
// adds a tiny 1e-7, a still light, and meshes that are animated, scale-only and still, so each
// record shape and sample count is written.
const char* const RICH_SCENE =
    "[Scene]\nname = Round trip\nfps = 24\nframestart = -4\nframeend = 9\nframestep = 2\nbackdroptype = 3\n"
    "backdropcolor = 0.1 0.2 0.3\ntotallights = 2\ntotalmeshs = 3\n"
    "[Camera]\nfovAngles.0 = 50 37.5\npos.-4 = 1 2 3\npos.2 = -1.5 7 1e-7\nrot.0 = 10 20 30\n"
    "[Light.0]\nname = Key\ntype = 4\nshadowtype = 0\nconeangles = 12 24\nflags = 1 2 3 4 5 6\nrange = 77\n"
    "color = 1 0.5 0.25\nambient = 0.2 0.2 0.3\nintensity = 0.8\npos.0 = 5 5 5\nrot.8 = 0 0 45\n"
    "[Light.1]\nname = Fill\nisanimated = 0\npos.-4 = 9 8 7\nrot.-4 = 1 2 3\n"
    "[Mesh.0]\nname = Ship\nfilename = ship.lwo\nisanimated = 1\nsurf.1.transparency = 0.3\n"
    "pos.-2 = 1 1 2\nrot.4 = 90 0 0\nscale.-4 = 2 2 2\n"
    "[Mesh.1]\nname = Null\nfilename = Null\nisscalechange = 1\nscale.6 = 3 3 3\n"
    "[Mesh.2]\nname = Rock\nfilename = rock.lwo\nsurf.1.translucency = 0.6\npos.-4 = 4 4 4\n";

// Loads RICH_SCENE from `dir`, writes its cache there and returns the cache's bytes.
std::vector<unsigned char> writeRichCache(const std::string& dir, BakedScene** text) {
  *text = loadText(dir, RICH_SCENE);
  EXPECT_NE(*text, nullptr);
  std::string cache = dir + "/scene.lws.ini.bin";
  // On a failed load the -1 makes the expectation fail, and the returned bytes may be empty.
  // Callers ASSERT on *text before relying on them.
  EXPECT_EQ(*text ? writeBakedSceneBinary(*text, cache.c_str()) : -1, 0);
  return readBytes(cache);
}

TEST(BakedBinary, RoundTripKeepsEveryFieldAndSample) {
  std::string dir = scratchDirectory("baked_binary_roundtrip");
  BakedScene* text = loadText(dir, RICH_SCENE);
  ASSERT_NE(text, nullptr);
  std::string cache = dir + "/scene.lws.ini.bin";
  ASSERT_EQ(writeBakedSceneBinary(text, cache.c_str()), 0);
  BakedScene* read = loadBakedScene(cache.c_str());  // dispatched to the cache reader
  ASSERT_NE(read, nullptr);
  expectSameScene(text, read);

  // A second write of what was read gives the same bytes.
  std::string again = dir + "/again.lws.ini.bin";
  ASSERT_EQ(writeBakedSceneBinary(read, again.c_str()), 0);
  EXPECT_EQ(readBytes(cache), readBytes(again));
  freeBakedScene(text);
  freeBakedScene(read);
}

TEST(BakedBinary, TruncatedAndOverlongFiles) {
  std::string dir = scratchDirectory("baked_binary_cut");
  BakedScene* text;
  std::vector<unsigned char> bytes = writeRichCache(dir, &text);
  ASSERT_NE(text, nullptr);

  // Bytes after the last sample are ignored: the reader takes what the counts call for, and the
  // scene still compares equal.
  std::vector<unsigned char> longer = bytes;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  writeBytes(dir + "/long.lws.ini.bin", longer);
  BakedScene* read = readBakedSceneBinary((dir + "/long.lws.ini.bin").c_str());
  ASSERT_NE(read, nullptr);
  expectSameScene(text, read);
  freeBakedScene(read);

  // Each cut leaves fewer bytes than the counts call for: one byte short, 400 (inside the first
  // light record at 324), exactly the 308-byte header, a cut header, and an empty file. All must
  // give nullptr.
  for (size_t cut : {bytes.size() - 1, size_t{400}, size_t{308}, size_t{307}, size_t{0}}) {
    SCOPED_TRACE(cut);
    writeBytes(dir + "/cut.lws.ini.bin", std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(readBakedSceneBinary((dir + "/cut.lws.ini.bin").c_str()), nullptr);
  }
  EXPECT_EQ(readBakedSceneBinary((dir + "/missing.lws.ini.bin").c_str()), nullptr);
  EXPECT_EQ(readBakedSceneBinary(dir.c_str()), nullptr);  // a directory
  freeBakedScene(text);
}

TEST(BakedBinary, RefusesCountsTheFileCannotHold) {
  std::string dir = scratchDirectory("baked_binary_counts");
  BakedScene* text;
  const std::vector<unsigned char> bytes = writeRichCache(dir, &text);
  ASSERT_NE(text, nullptr);
  freeBakedScene(text);
  // light0 is the first light record. mesh2 skips two lights and two meshes to reach the third
  // mesh, the still rock.
  const size_t light0 = 308 + 16;
  const size_t mesh2 = light0 + 2 * 356 + 2 * 544;
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  } cases[] = {
      {"negative lights", 288, -1},
      {"negative meshes", 292, -3},
      {"lights past the file", 288, 1000000},
      {"meshes past the file", 292, 0x7fffffff},
      {"step 0", 268, 0},
      {"negative step", 268, -2},
      {"end before start", 264, -5},
      {"frames past the file", 264, 2000000000},
      {"still mesh made animated", mesh2 + 536, 1},
      {"still light made animated", light0 + 356 + 308, 1},
  };
  // Each case changes one 32-bit field in an otherwise valid cache. Some counts ask for more
  // records or samples than the file holds, 0x7fffffff meshes among them (a byte count beyond 32
  // bits). Others give a step of 0 or below, or an end before the start of -4. A still record
  // turned animated needs seven samples where one was written, so the file is too short.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> changed = bytes;
    putS32(&changed, c.at, c.value);
    writeBytes(dir + "/bad.lws.ini.bin", changed);
    EXPECT_EQ(readBakedSceneBinary((dir + "/bad.lws.ini.bin").c_str()), nullptr);
  }
}

// The writer returns -1 when the target cannot be created: a path in a missing directory, or a
// path that is itself a directory.
TEST(BakedBinary, WriterFailures) {
  std::string dir = scratchDirectory("baked_binary_write");
  BakedScene* text = loadText(dir, "[Scene]\n");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(writeBakedSceneBinary(text, (dir + "/no/such/dir/x.lws.ini.bin").c_str()), -1);
  EXPECT_EQ(writeBakedSceneBinary(text, dir.c_str()), -1);
  // A device at the name is neither written to nor replaced.
  if (std::filesystem::is_character_file("/dev/full")) {
    EXPECT_EQ(writeBakedSceneBinary(text, "/dev/full"), -1);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
  freeBakedScene(text);
}

}  // namespace
