// Load times of .x files: the system's loader against the engine's own. Real files: every .x
// of Debian's assimp test models and of the engine's example media on this machine, and any
// file or folder named on the command line (bench_x_loader [flags] [FILE.x | FOLDER ...]).
// Generated ones: a mesh whose textures are missing, a 211,600-vertex grid (text, binary with
// 32- and 64-bit floats), and stand-ins for kinds of file found elsewhere: a text character
// with matrix keys, a binary scene with a Header object and textures in a "Textures\\" folder,
// a large text mesh naming a DDS texture.
//
// Each file is loaded as the program loads it: named by its path, its folder current, its
// textures as shipped beside it; a file that names textures is loaded once more with its
// texture objects taken out, which shows what the texture work costs. Times are real time (a
// texture may be decoded by another process), the fastest of three rounds in which the two
// loaders alternate. The last lines hold the goals: every real file at most 0.8 of the engine
// loader's time, text files of 1 MB or more at most 0.6.
#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/x_mesh_file_loader.h"
#include "mesh_image_load.h"
#include "run_times.h"
#include "x_writer.h"

using namespace irr;

namespace {

const char* const kRealFolders[] = {"/usr/share/assimp/models/X", "/usr/share/doc/libirrlicht-dev/media"};

struct Case {
  std::string name;        // as printed
  std::string path;        // the file's name as loaded: its folder holds its textures
  std::string image;       // the file's bytes
  std::string noTextures;  // the same without texture objects; empty when it names none
  bool real;               // a file as users have them
  bool text;
};

IrrlichtDevice* nullDevice() {
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_NONE;
  return createDeviceEx(params);
}

// The engine's own loader for ".x" on a device where nothing was added.
scene::IMeshLoader* enginesLoader(IrrlichtDevice* device) {
  scene::ISceneManager* smgr = device->getSceneManager();
  for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i)
    if (smgr->getMeshLoader(i)->isALoadableFileExtension("mesh.x")) return smgr->getMeshLoader(i);
  return nullptr;
}

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A gzipped file's bytes, through gzip.
std::string gunzippedBytes(const std::string& path) {
  std::string bytes;
  FILE* pipe = popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return bytes;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) bytes.append(chunk, n);
  pclose(pipe);
  return bytes;
}

bool isTextureObject(const std::string& name) {
  return strcasecmp(name.c_str(), "TextureFilename") == 0 || strcasecmp(name.c_str(), "NormalmapFilename") == 0;
}

// A text .x file without its TextureFilename and NormalmapFilename objects.
std::string textWithoutTextures(const std::string& text) {
  std::string out;
  size_t at = 0, copied = 0;
  while (at < text.size()) {
    if (!std::isalpha((unsigned char)text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && (std::isalnum((unsigned char)text[end]) || text[end] == '_')) ++end;
    if (isTextureObject(text.substr(at, end - at))) {
      const size_t close = text.find('}', end);
      if (close == std::string::npos) break;
      out += text.substr(copied, at - copied);
      copied = at = close + 1;
    } else {
      at = end;
    }
  }
  return out + text.substr(copied);
}

u32 littleEndian(const std::string& bytes, size_t at, int size) {
  u32 value = 0;
  for (int i = 0; i < size && at + i < bytes.size(); ++i) value |= (u32)(u8)bytes[at + i] << (8 * i);
  return value;
}

// A binary .x file without its TextureFilename and NormalmapFilename objects: tokens are
// walked as the published encoding lays them out.
std::string binaryWithoutTextures(const std::string& bytes) {
  const size_t floatSize = bytes.compare(12, 4, "0064") == 0 ? 8 : 4;
  std::string out = bytes.substr(0, 16);
  size_t at = 16, copied = 16, cutFrom = 0;
  int depth = -1;  // inside a texture object: braces open in it
  while (at + 2 <= bytes.size()) {
    const size_t token = at;
    const u32 id = littleEndian(bytes, at, 2);
    at += 2;
    std::string name;
    if (id == 1 || id == 2) {
      const u32 length = littleEndian(bytes, at, 4);
      name = bytes.substr(at + 4, length);
      at += 4 + length + (id == 2 ? 2 : 0);
    } else if (id == 3) {
      at += 4;
    } else if (id == 5) {
      at += 16;
    } else if (id == 6 || id == 7) {
      at += 4 + (size_t)littleEndian(bytes, at, 4) * (id == 6 ? 4 : floatSize);
    }
    if (depth < 0 && id == 1 && isTextureObject(name)) {
      cutFrom = token;
      depth = 0;
    } else if (depth >= 0 && id == 10) {
      ++depth;
    } else if (depth > 0 && id == 11 && --depth == 0) {
      out += bytes.substr(copied, cutFrom - copied);
      copied = std::min(at, bytes.size());
      depth = -1;
    }
  }
  return out + bytes.substr(std::min(copied, bytes.size()));
}

// The case of `image`, named `path`, with its texture-free twin when it names textures.
Case makeCase(const std::string& name, const std::string& path, const std::string& image, bool real) {
  Case c{name, path, image, "", real, image.compare(8, 4, "txt ") == 0};
  const std::string stripped = c.text ? textWithoutTextures(image) : binaryWithoutTextures(image);
  if (stripped != image) c.noTextures = stripped;
  return c;
}

// The .x files of a folder (gzipped ones too), in name order, or the file itself.
std::vector<std::string> xFilesAt(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return {path};
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    const std::string name = entry.path().string();
    if (endsWith(name, ".x") || endsWith(name, ".x.gz")) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void loadRepeatedly(benchmark::State& state, IrrlichtDevice* device, scene::IMeshLoader* loader,
                    const std::string& image, const std::string& path) {
  // As the program does: the file's folder is current while it loads.
  device->getFileSystem()->changeWorkingDirectoryTo(folderOf(path).c_str());
  // One load first, untimed: the first touch of fresh memory can cost more than a load, and
  // alone it would make up a run of one iteration.
  loadMeshImage(device, loader, image, path);
  for (auto _ : state)
    if (!loadMeshImage(device, loader, image, path)) state.SkipWithError("not loaded");
}

// A small image file the engine can decode, written by the engine.
void writeImage(video::IVideoDriver* driver, const std::string& path) {
  video::IImage* image = driver->createImage(video::ECF_R8G8B8, core::dimension2du(64, 64));
  image->fill(video::SColor(255, 200, 120, 40));
  driver->writeImageToFile(image, path.c_str());
  image->drop();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A DDS file (one 4 x 4 DXT1 block) of the kind this engine build cannot decode.
void writeDds(const std::string& path) {
  std::string header(124, '\0');
  const u32 fields[] = {124, 0x81007, 4, 4, 8, 0, 1};  // size, flags, height, width, linear size, depth, mips
  std::memcpy(&header[0], fields, sizeof fields);
  const u32 pixelFormat[] = {32, 4, 0x31545844};  // size, FOURCC, "DXT1"
  std::memcpy(&header[72], pixelFormat, sizeof pixelFormat);
  const u32 caps = 0x1000;
  std::memcpy(&header[104], &caps, 4);
  writeFile(path, "DDS " + header + std::string(8, '\x55'));
}

// Stand-ins for kinds of file the real files on this machine lack, written with their textures
// into `folder`.
std::vector<Case> standIns(video::IVideoDriver* driver, const std::string& folder) {
  std::vector<Case> cases;
  writeImage(driver, folder + "/skin.bmp");
  const std::string character = volq_tools::xCharacterText(24, 56, 300, "skin.bmp");
  writeFile(folder + "/character_matrix_keys.x", character);
  cases.push_back(makeCase("character_matrix_keys_text.x", folder + "/character_matrix_keys.x", character, false));

  std::filesystem::create_directory(folder + "/Textures");
  for (int i = 0; i < 24; ++i) writeImage(driver, folder + "/Textures/tex" + std::to_string(i) + ".bmp");
  const std::string scene = volq_tools::xTextToBinary(volq_tools::xHeaderSceneText(24, 17, "Textures\\\\tex%d.bmp"), 4);
  writeFile(folder + "/header_scene.x", scene);
  cases.push_back(makeCase("header_textures_bin32.x", folder + "/header_scene.x", scene, false));

  writeDds(folder + "/skin.dds");
  const std::string large = volq_tools::xHeaderSceneText(1, 150, "skin.dds", true);
  writeFile(folder + "/large_dds.x", large);
  cases.push_back(makeCase("large_dds_text.x", folder + "/large_dds.x", large, false));
  return cases;
}

struct Goal {
  double worst = 0;
  std::string file = "-";
  void add(double ratio, const std::string& name) {
    if (ratio > worst) {
      worst = ratio;
      file = name;
    }
  }
};

void printGoal(const char* what, const Goal& goal, double limit) {
  if (goal.file == "-")
    std::printf("%s: none measured\n", what);
  else
    std::printf("%s: worst %.3f (%s), goal <= %.1f: %s\n", what, goal.worst, goal.file.c_str(), limit,
                goal.worst <= limit ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  IrrlichtDevice* device = nullDevice();
  scene::IMeshLoader* engine = enginesLoader(device);
  volq::CXMeshFileLoader* ours =
      new volq::CXMeshFileLoader(device->getSceneManager(), device->getFileSystem(), nullptr);

  std::vector<std::string> places(kRealFolders, kRealFolders + 2);
  for (int i = 1; i < argc; ++i) places.push_back(argv[i]);
  std::vector<Case> cases;
  for (const std::string& place : places) {
    for (const std::string& path : xFilesAt(place)) {
      const bool zipped = endsWith(path, ".gz");
      const std::string image = zipped ? gunzippedBytes(path) : fileBytes(path);
      const std::string loadPath = zipped ? path.substr(0, path.size() - 3) : path;
      const std::string name = loadPath.substr(loadPath.rfind('/') + 1);
      device->getFileSystem()->changeWorkingDirectoryTo(folderOf(path).c_str());
      if (image.size() < 16 || !loadMeshImage(device, engine, image, loadPath)) {
        std::printf("left out: %s (the engine's loader does not load it)\n", path.c_str());
        continue;
      }
      cases.push_back(makeCase(name, loadPath, image, true));
    }
  }

  char folder[] = "/tmp/volq-bench-x-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  // Four materials, each naming a texture that is in no folder: every look-up fails.
  const std::string missing = volq_tools::xTextToBinary(volq_tools::xGridText(4, 32, "maps\\\\missing"), 4);
  cases.push_back(makeCase("missing_textures_bin32.x", std::string(folder) + "/missing_textures.x", missing, false));
  for (const Case& c : standIns(device->getVideoDriver(), folder)) cases.push_back(c);
  const std::string gridText = volq_tools::xGridText(4, 230);
  cases.push_back(makeCase("grid_211600_text.x", std::string(folder) + "/grid.x", gridText, false));
  cases.push_back(makeCase("grid_211600_bin32.x", std::string(folder) + "/grid.x",
                           volq_tools::xTextToBinary(gridText, 4), false));
  cases.push_back(makeCase("grid_211600_bin64.x", std::string(folder) + "/grid.x",
                           volq_tools::xTextToBinary(gridText, 8), false));

  // Rounds of both loaders in turn, the fastest run of each kept: a slow spell of a shared
  // machine then falls on both alike instead of on one side of a ratio.
  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    for (const Case& c : cases) {
      for (int stripped = 0; stripped < 2; ++stripped) {
        if (stripped && c.noTextures.empty()) continue;
        const std::string& image = stripped ? c.noTextures : c.image;
        const std::string suffix = c.name + (stripped ? "/no_textures" : "");
        benchmark::RegisterBenchmark(("ours/" + suffix).c_str(), [&, image, c](benchmark::State& s) {
          loadRepeatedly(s, device, ours, image, c.path);
        })->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
        benchmark::RegisterBenchmark(("engine/" + suffix).c_str(), [&, image, c](benchmark::State& s) {
          loadRepeatedly(s, device, engine, image, c.path);
        })->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
      }
    }
  }
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-34s %8s %10s %10s %7s %11s %9s\n", "file", "KB", "ours ms", "engine ms", "ratio",
              "no-tex ratio", "texture %");
  Goal realFiles, realText, generatedFiles, generatedText;
  for (const Case& c : cases) {
    const double a = reporter.fastestReal("ours/" + c.name), b = reporter.fastestReal("engine/" + c.name);
    if (a <= 0 || b <= 0) continue;
    std::printf("%-34s %8.0f %10.3f %10.3f %7.3f", c.name.c_str(), c.image.size() / 1024.0, a * 1e3, b * 1e3, a / b);
    const double a0 = reporter.fastestReal("ours/" + c.name + "/no_textures");
    const double b0 = reporter.fastestReal("engine/" + c.name + "/no_textures");
    if (a0 > 0 && b0 > 0)
      std::printf(" %11.3f %9.0f", a0 / b0, 100.0 * std::max(0.0, a - a0) / a);
    std::printf("%s\n", c.real ? "" : "   (generated)");
    (c.real ? realFiles : generatedFiles).add(a / b, c.name);
    if (c.text && c.image.size() >= 1000000) (c.real ? realText : generatedText).add(a / b, c.name);
  }
  std::printf("texture %%: the share of our time that goes to the file's textures (looking up, decoding)\n");
  printGoal("generated files", generatedFiles, 0.8);
  printGoal("generated text files of 1 MB or more", generatedText, 0.6);
  printGoal("every real file, textures as shipped", realFiles, 0.8);
  printGoal("real text files of 1 MB or more", realText, 0.6);
  ours->drop();
  device->drop();
  std::filesystem::remove_all(folder);
  return 0;
}
