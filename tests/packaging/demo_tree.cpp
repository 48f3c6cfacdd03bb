// demo_tree: fixtures written in the test, cabinets made with the real gcab.
#include "demo_tree.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo_fixture.h"
#include "iff_writer.h"
#include "platform/cabinet_write.h"
#include "platform/program_arguments.h"
#include "platform/resource_table.h"
#include "scene/baked_binary.h"
#include "scene/baked_scene.h"
#include "support/test_paths.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

// A scene of one glowing square on a coloured backdrop, with its mesh beside it.
static void writeSquareScene(const std::string& dir, const std::string& file, float r, float g, float b) {
  volq_tools::DemoScene scene;
  scene.frameEnd = 60;
  scene.backdrop[0] = r;
  scene.backdrop[1] = g;
  scene.backdrop[2] = b;
  volq_tools::DemoSquare square;
  square.source = "square";
  scene.squares.push_back(square);
  // The scene's square names its source "square", so the mesh is written next to it as
  // square.layer1.x; both calls share that mesh name, each in its own directory.
  iffWriteFile(dir + "/" + file, volq_tools::demoSceneIff(scene));
  writeTextFile(dir + "/square.layer1.x", volq_tools::glowingSquareX(2.0f, 1, 1, 1));
}

std::string writeDemoTree(const std::string& base, const DemoTreeNames& names) {
  // With an empty music name the tune goes into base itself, and the description's musicdirectory
  // is left blank.
  std::string music = names.music.empty() ? base : base + "/" + names.music;
  // Every directory is made first, so each file written below has its place; base may appear twice
  // in this list when music is empty.
  for (const std::string& dir : {base + "/" + names.scenes, base + "/other", music, base + "/shaders"})
    fs::create_directories(dir);
  std::string scenes = base + "/" + names.scenes;
  writeSquareScene(scenes, "a.volq", 0.2f, 0.4f, 0.6f);
  writeSquareScene(base + "/other", "c.volq", 0.6f, 0.2f, 0.2f);
  writeTextFile(scenes + "/Tex.JPG", "jpeg");
  // The baked text travels as its cache only.
  writeTextFile(scenes + "/b.lws.ini", "[Scene]\nname = B\nfps = 25\nframeend = 10\n");
  // The binary cache is baked from the text just written, so the two always agree; the loaded
  // scene is freed once its cache is out.
  BakedScene* baked = loadBakedScene((scenes + "/b.lws.ini").c_str());
  writeBakedSceneBinary(baked, (scenes + "/b.lws.ini.bin").c_str());
  freeBakedScene(baked);
  writeTextFile(scenes + "/notes.txt", "not part of the demo");
  writeTextFile(base + "/shaders/s.fx", "shader");
  writeTextFile(music + "/m.mp3", names.tune.empty() ? volq_tools::toneWav(400, 440) : names.tune);
  writeTextFile(base + "/loading.png", "png");
  // Upper-casing goes byte by byte through unsigned char, so non-ASCII bytes such as the UTF-8 of
  // "é" are passed safely; "scenes" becomes "SCENES" for the extra.
  std::string upper = names.scenes;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  // Timeline: part a from 0 ms with an extra at 100 ms lasting 100 ms, part b at 200 ms, and the
  // end at endMs (400 by default).
  return writeTextFile(base + "/" + names.description,
                       "[setup]\nmusicdirectory = " + names.music + "\nshadersdirectory = shaders\n"
                       "[part.a]\ntime = 0\nmusic = m.mp3\ndirectory = " + names.scenes + "\nfilename = a.volq\n"
                       "extra.0.directory = " + upper + "\nextra.0.filename = a.volq\nextra.0.time = 100\n"
                       "extra.0.length = 100\n"
                       "[part.b]\ntime = 200\ndirectory = other\nfilename = c.volq\n"
                       "[part.end]\ntime = " + std::to_string(names.endMs) + "\n");
}

std::vector<std::string> demoTreeDataFiles() {
  // These paths hold only for the default names; Tex.JPG, notes.txt and the baked files are not
  // listed.
  return {"scenes/a.volq", "scenes/square.layer1.x", "other/c.volq", "other/square.layer1.x", "d.demo.ini"};
}

int addCabResources(const std::string& path, std::initializer_list<std::pair<uint32_t, std::string>> resources) {
  // The update object is static and reused by every call, so calls must not overlap; the first
  // failing step gives -1.
  static ResourceUpdate update;
  if (beginResourceUpdate(&update, path.c_str()) != 0) return -1;
  for (const auto& r : resources)
    if (setResource(&update, "CAB", r.first, 0, r.second.data(), r.second.size()) != 0) return -1;
  return endResourceUpdate(&update);
}

std::string cabResource(const std::string& path, uint32_t id) {
  static ResourceTable table;
  // Every failure gives "", the same as a resource with no bytes.
  if (readResourceTable(path.c_str(), &table) != 0) return "";
  const ResourceEntry* entry = findResource(&table, "CAB", id, 0);
  if (!entry) return "";
  std::string bytes(entry->size, '\0');
  return readResourceBytes(path.c_str(), entry, &bytes[0]) == 0 ? bytes : "";
}

std::string makeCabinetOf(const std::string& directory, const std::vector<std::string>& names) {
  std::string cab = directory + ".cab";  // beside the directory, one per test
  char command[4096];
  std::string output;
  // An older cabinet at this path is removed first, so the bytes read can only come from this gcab
  // run.
  fs::remove(cab);
  if (makeCabinet("/usr/bin/gcab", cab.c_str(), directory.c_str(), names, &output, command, sizeof command))
    return "";
  return readFile(cab);
}

void useAsOwnProgramFile(const std::string& path) {
  buildArgv();
  // buildArgv runs first so the slot exists; argv[0] then holds its own copy of path, which
  // outlives the caller's string.
  programArgv[0] = strdup(path.c_str());
}
