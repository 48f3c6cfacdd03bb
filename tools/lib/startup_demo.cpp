// startup_demo: the scene descriptions, meshes, shaders and pictures of the start-up demo.
#include "startup_demo.h"

#include <irrlicht/irrlicht.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "iff_description.h"
#include "sample_meshes.h"

namespace volq_tools {

namespace {

// Each part's scene has kMeshes meshes of kSurfaces surfaces each. Shader and texture indices run
// over m × kSurfaces + s, from 0 to 19.
const int kMeshes = 5;
const int kSurfaces = 4;
// Pixel width and height of every generated picture.
const int kEdge = 512;

// Names take the form "p3", "p3_m2", "p3_s17.hlsl" and "p3_t17.jpg". Names only include the part
// and index, so no file is shared between parts.
std::string partName(int part) { return "p" + std::to_string(part); }
std::string meshName(int part, int mesh) { return partName(part) + "_m" + std::to_string(mesh); }
std::string shaderName(int part, int index) { return partName(part) + "_s" + std::to_string(index) + ".hlsl"; }
std::string textureName(int part, int index) { return partName(part) + "_t" + std::to_string(index) + ".jpg"; }

bool writeFile(const std::string& path, const std::string& bytes, std::string* error) {
  // Opens in binary mode, replacing any existing file. Success is judged from the stream state
  // after the write.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (out) return true;
  *error = "cannot write " + path;
  return false;
}

// A shader like the sample's energy cube: texture, light, rim and a pulse, its colour its own.
std::string shaderText(int part, int index) {
  // The colour depends on both part and index. Example: part 1, index 7 gives 0.500, 0.167, 0.500.
  // This makes the shader text differ between files.
  const float r = float(index % 5) / 4.0f, g = float(part % 7) / 6.0f, b = float(index % 3) / 2.0f;
  char colour[64];
  std::snprintf(colour, sizeof colour, "%.3f,%.3f,%.3f,1.0", r, g, b);
  // The comment block between the two markers names the vertex and pixel entry functions. It also
  // lists each constant with a second name and a stage; Tint carries the literal colour in that
  // place.
  return std::string("// [VOLQ_BEGIN]\n"
                     "// function vertexMain shadeVertex;\n"
                     "// function pixelMain shadePixel;\n"
                     "// float4x4 WorldViewProjection : WorldViewProjection : vertex;\n"
                     "// float4x4 World : World : vertex;\n"
                     "// float Time : Time0_X : pixel;\n"
                     "// float4 LightPos : LightPos0 : pixel;\n"
                     "// float4 Eye : ViewPosition : pixel;\n"
                     "// float4 Tint : ") +
         colour +
         " : pixel;\n"
         "// [VOLQ_END]\n"
         "float4x4 WorldViewProjection;\nfloat4x4 World;\nfloat Time;\nfloat4 LightPos;\nfloat4 Eye;\nfloat4 Tint;\n"
         "sampler2D colourMap : register(s0);\n"
         "struct ShadeOut { float4 position : POSITION; float2 uv : TEXCOORD0; float3 worldPosition : TEXCOORD1;\n"
         "  float3 worldNormal : TEXCOORD2; };\n"
         "ShadeOut shadeVertex(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {\n"
         "  ShadeOut o;\n"
         "  o.position = mul(WorldViewProjection, position);\n"
         "  o.uv = uv;\n"
         "  o.worldPosition = mul(World, position).xyz;\n"
         "  o.worldNormal = mul((float3x3)World, normal);\n"
         "  return o;\n"
         "}\n"
         "float4 shadePixel(float2 uv : TEXCOORD0, float3 worldPosition : TEXCOORD1, float3 worldNormal : TEXCOORD2) "
         ": COLOR0 {\n"
         "  float3 n = normalize(worldNormal);\n"
         "  float3 toLight = normalize(LightPos.xyz - worldPosition);\n"
         "  float3 toEye = normalize(Eye.xyz - worldPosition);\n"
         "  float diffuse = saturate(dot(n, toLight));\n"
         "  float3 texel = tex2D(colourMap, uv + float2(Time * 0.1, 0.0)).rgb;\n"
         "  float rim = pow(1.0 - saturate(dot(n, toEye)), 2.0);\n"
         "  float beat = 0.5 + 0.5 * cos(Time * " +
         std::to_string(3 + index) +
         ".0);\n"
         "  return float4(texel * Tint.rgb * (0.3 + 0.7 * diffuse) + rim * beat * 0.5, 1.0);\n"
         "}\n";
}

// Bands, rings and a little grain, different for every picture: JPEG data of a usual size.
bool writeTexture(irr::video::IVideoDriver* driver, const std::string& path, int seed, std::string* error) {
  // Needs only the driver's image functions, so the null driver from writeStartupDemo is enough.
  irr::video::IImage* image = driver->createImage(irr::video::ECF_R8G8B8, irr::core::dimension2du(kEdge, kEdge));
  if (!image) {
    *error = "no image for " + path;
    return false;
  }
  // The grain generator is seeded from the picture's seed, so every picture differs while each one
  // is the same on every run.
  uint32_t grain = 2166136261u ^ uint32_t(seed);
  for (int y = 0; y < kEdge; ++y)
    for (int x = 0; x < kEdge; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int dx = x - kEdge / 2, dy = y - kEdge / 2;
      const int ring = ((dx * dx + dy * dy) / (64 + seed % 50)) & 1;
      // Channel maxima are 120+80+15 = 215, 100+60+15 = 175 and 140+15 = 155, so every value fits
      // in a byte.
      const int r = ((x + seed * 13) / 32 % 2) * 120 + ring * 80 + int(grain >> 28);
      const int g = ((y + seed * 7) / 24 % 2) * 100 + ring * 60 + int((grain >> 20) & 15);
      const int b = ((x + y) / 40 % 2) * 140 + int((grain >> 12) & 15);
      image->setPixel(x, y, irr::video::SColor(255, r, g, b));
    }
  // 85 is passed as the writer's quality parameter. The image is released whether or not the write
  // succeeded.
  const bool written = driver->writeImageToFile(image, path.c_str(), 85);
  image->drop();
  if (!written) *error = "cannot write " + path;
  return written;
}

// Part `part`'s scene: the camera on -Z looking at its five meshes in a row, each surface
// running its shader.
std::string sceneDescription(int part) {
  // Plain text for buildIffFromDescription. One scene chunk gives a 31-frame camera channel,
  // followed by one camera and one light.
  std::string text = "SCEN { NAME \"" + partName(part) + "\" FNAM \"" + partName(part) + ".lws\"\n" +
                     "  PRPS { PROP int frameStart 0 PROP int frameEnd 30 PROP float framesPerSecond 30 }\n"
                     "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 31 0 } } }\n"
                     "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n"
                     "LIGH { NAME \"Key\" PRPS { PROP int type 1 PROP vector rawColor 1 1 1 PROP float intensity 1 "
                     "PROP float range 100 } }\n";
  std::string surfaces = "GROUP \"Surfaces\" {\n";
  for (int m = 0; m < kMeshes; ++m) {
    const std::string mesh = meshName(part, m);
    // 697 points and 1280 polygons are the counts of torusMesh(…, 40, 16): 41 × 17 vertices and 2
    // × 40 × 16 triangles.
    text += "OBJE { NAME \"" + mesh + ":Layer1\" FNAM \"" + mesh + ".lwo\"\n" +
            "  PRPS { PROP int numPoints 697 PROP int numPolygons 1280 PROP int shadowOpts 0 PROP int flags 0 } }\n";
    text += "SOBJ { FNAM \"" + mesh + ".lwo\" NAME \"" + mesh + "\"";
    // The Surfaces group is collected apart from the objects and appended once after them all.
    surfaces += "  GROUP \"" + mesh + "\" {\n";
    for (int s = 0; s < kSurfaces; ++s) {
      const std::string surface = "S" + std::to_string(s);
      text += " SURF { NAME \"" + surface + "\" PRPS { PROP vector BaseColor 1 1 1 } }";
      // Mesh m's surface s names shader m × 4 + s. For example, m 2, s 1 of part 0 names
      // p0_s9.hlsl.
      surfaces += "    GROUP \"" + surface + "\" { GROUP \"Nodes\" { GROUP \"Shader:../shaders/" +
                  shaderName(part, m * kSurfaces + s) + " (1)\" { } } }\n";
    }
    text += " }\n";
    surfaces += "  }\n";
    // Meshes sit 3 units apart on X, from -6 to 6, all at Z 12.
    text += "GROUP \"Volq.World:" + mesh + ":Layer1\" {\n  CHANNEL \"Position.X\" " + std::to_string((m - 2) * 3) +
            " CHANNEL \"Position.Z\" 12\n  CHANNEL \"Scale.X\" 1 CHANNEL \"Scale.Y\" 1 CHANNEL \"Scale.Z\" 1 }\n";
  }
  text += "GROUP \"Volq.World:Key\" { CHANNEL \"Position.Y\" 5 CHANNEL \"Position.Z\" 2 }\n";
  // The trailing "}" closes the outer Surfaces group.
  return text + surfaces + "}\n";
}

}  // namespace

bool writeStartupDemo(const std::string& directory, int parts, std::string* error) {
  std::error_code failed;
  // Both calls report into the same error_code, which is checked only after the second.
  std::filesystem::create_directories(directory + "/scenes", failed);
  std::filesystem::create_directories(directory + "/shaders", failed);
  if (failed) {
    *error = "cannot make the directories of " + directory;
    return false;
  }
  irr::SIrrlichtCreationParameters params;
  // A device with the null driver, so pictures can be encoded without opening a window.
  params.DriverType = irr::video::EDT_NULL;
  params.LoggingLevel = irr::ELL_ERROR;
  irr::IrrlichtDevice* device = irr::createDeviceEx(params);
  if (!device) {
    *error = "no engine device for the picture writer";
    return false;
  }
  bool ok = writeFile(directory + "/volq-setup.ini", "[Setup]\ndisplay = 640 480 32\nwindowed = 1\n", error);
  std::string ini;
  // Every loop also tests `ok`, so writing stops at the first failure and `error` keeps that
  // failure's message.
  for (int p = 0; ok && p < parts; ++p) {
    std::vector<MeshMaterial> materials;
    for (int m = 0; ok && m < kMeshes; ++m) {
      for (int s = 0; ok && s < kSurfaces; ++s) {
        const int index = m * kSurfaces + s;
        ok = writeFile(directory + "/shaders/" + shaderName(p, index), shaderText(p, index), error) &&
             writeTexture(device->getVideoDriver(), directory + "/scenes/" + textureName(p, index), p * 100 + index,
                          error);
        // The list grows by four per mesh, one material per surface, each naming that surface's
        // picture.
        materials.push_back({{1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, textureName(p, index)});
      }
      MeshData torus = torusMesh(1.2f, 0.38f, 40, 16, materials.front());
      torus.name = meshName(p, m);
      // The last four entries are this mesh's materials. meshToXText shares its 1280 faces among
      // them in runs of 320.
      std::vector<MeshMaterial> own(materials.end() - kSurfaces, materials.end());
      ok = ok && writeFile(directory + "/scenes/" + meshName(p, m) + ".layer1.x", meshToXText(torus, own), error);
    }
    std::vector<uint8_t> scene;
    ok = ok && buildIffFromDescription(sceneDescription(p), &scene, error) &&
         writeFile(directory + "/scenes/" + partName(p) + ".volq", std::string(scene.begin(), scene.end()), error);
    // Parts start 1000 apart. This line is added even after a failure, but the ini file is only
    // written while `ok` holds.
    ini += "[part" + std::to_string(p) + "]\ntime = " + std::to_string(p * 1000) +
           "\ndirectory = scenes\nfilename = " + partName(p) + ".volq\ncamerarange = 0.1 500\n";
  }
  ini += "[part.end]\ntime = " + std::to_string(parts * 1000) + "\n";
  ok = ok && writeFile(directory + "/startup.demo.ini", ini, error);
  // The device stays alive until every picture has been written.
  device->drop();
  return ok;
}

}  // namespace volq_tools
