// d3d_asm_test_draw: draws with translated assembly programs in the test window.
// Loads a vertex/pixel program pair through the engine's addShaderMaterial (so the real
// driver's glProgramStringARB judges the text), sends register constants as the engine's
// callbacks do, and reads the frame back before it ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "shader_translation/d3d_asm_translate.h"
#include "support/window_harness.h"

struct AsmConstant {
  int reg;
  float value[4];
};

// Sends fixed register constants each time the material is set.
struct AsmConstantSetter : irr::video::IShaderConstantSetCallBack {
  std::vector<AsmConstant> vertex, pixel;
  void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32) override {
    for (const AsmConstant& c : vertex) services->setVertexShaderConstant(c.value, c.reg, 1);
    for (const AsmConstant& c : pixel) services->setPixelShaderConstant(c.value, c.reg, 1);
  }
};

// The ARB text of a Direct3D program that must translate; the errors go to the test log.
inline std::string translatedOrFail(const std::string& source, int isPixelShader) {
  std::string program, errors;
  int result = translateD3DAssembly(source.data(), source.size(), isPixelShader, &program, &errors);
  EXPECT_EQ(result, 0) << "errors:\n" << errors << "source:\n" << source;
  return program;
}

// Loads an ARB pair into the engine; the material type, or -1 when the driver refuses it.
inline int loadArbPair(const std::string& vertexProgram, const std::string& pixelProgram,
                       irr::video::IShaderConstantSetCallBack* callback) {
  irr::video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
  if (!gpu) return -1;
  return gpu->addShaderMaterial(vertexProgram.c_str(), pixelProgram.c_str(), callback, irr::video::EMT_SOLID, 0);
}

// A material of `type` without culling, lighting or filtering surprises, with `texture`
// clamped in layers 0 to 3.
inline irr::video::SMaterial asmTestMaterial(int type, irr::video::ITexture* texture) {
  irr::video::SMaterial material;
  material.MaterialType = static_cast<irr::video::E_MATERIAL_TYPE>(type);
  material.Lighting = false;
  material.BackfaceCulling = false;
  material.FogEnable = false;
  for (int i = 0; i < 4; i++) {
    material.TextureLayer[i].Texture = texture;
    material.TextureLayer[i].TextureWrapU = irr::video::ETC_CLAMP_TO_EDGE;
    material.TextureLayer[i].TextureWrapV = irr::video::ETC_CLAMP_TO_EDGE;
  }
  return material;
}

// A texture whose red is u and green is v (blue 0.5), to see where a program sampled.
inline irr::video::ITexture* gradientTexture() {
  irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(256, 256));
  for (irr::u32 y = 0; y < 256; y++)
    for (irr::u32 x = 0; x < 256; x++) image->setPixel(x, y, irr::video::SColor(255, x, y, 128));
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  irr::video::ITexture* texture = driver->addTexture("asm-gradient", image);
  image->drop();
  return texture;
}

// Draws a quad over the whole frame (vertices in clip space) and reads the frame.
// `uv` gives the texture coordinates of the left and right edges (u) and of all rows (v).
inline void drawAsmQuad(const irr::video::SMaterial& material, FrameImage* frame, float uLeft = 0.25f,
                        float uRight = 0.25f, float v = 0.75f) {
  using irr::video::S3DVertex;
  const irr::video::SColor colour(255, 51, 102, 204);
  const S3DVertex vertices[4] = {
      S3DVertex(-1, -1, 0, 0.5f, 0.25f, 1.0f, colour, uLeft, v),
      S3DVertex(1, -1, 0, 0.5f, 0.25f, 1.0f, colour, uRight, v),
      S3DVertex(1, 1, 0, 0.5f, 0.25f, 1.0f, colour, uRight, v),
      S3DVertex(-1, 1, 0, 0.5f, 0.25f, 1.0f, colour, uLeft, v)};
  const irr::u16 indices[6] = {0, 1, 2, 0, 2, 3};
  driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
  const irr::core::matrix4 identity;
  driver->setTransform(irr::video::ETS_PROJECTION, identity);
  driver->setTransform(irr::video::ETS_VIEW, identity);
  driver->setTransform(irr::video::ETS_WORLD, identity);
  driver->setMaterial(material);
  driver->drawVertexPrimitiveList(vertices, 4, indices, 2, irr::video::EVT_STANDARD, irr::scene::EPT_TRIANGLES,
                                  irr::video::EIT_16BIT);
  readBackBuffer(frame);
  driver->endScene();
}

// Red, green and blue of a pixel as 0..1.
inline void pixelColour(const FrameImage* frame, int x, int y, float out[3]) {
  uint32_t p = framePixel(frame, x, y);
  out[0] = ((p >> 16) & 0xFF) / 255.0f;
  out[1] = ((p >> 8) & 0xFF) / 255.0f;
  out[2] = (p & 0xFF) / 255.0f;
}
