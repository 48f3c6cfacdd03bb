// Vertex-alpha material in a real window: texture times vertex colour, added to the frame
// by the vertex alpha with source factor one; the alpha-channel material keeps its blend.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/vertex_alpha_material.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "engine_test_window.h"

using namespace irr;
using namespace irr::video;

namespace {

// A texture of one colour.
ITexture* flatTexture(IVideoDriver* video, const char* name, SColor colour) {
  IImage* image = video->createImage(ECF_A8R8G8B8, core::dimension2du(4, 4));
  image->fill(colour);
  ITexture* texture = video->addTexture(name, image);
  image->drop();
  return texture;
}

// Lighting is off so the vertex colour reaches the blend unchanged, culling is off so the quad
// shows whichever way it winds, and Z writes are off so a quad drawn earlier in the scene leaves
// no depth in front of the next one.
SMaterial quadMaterial(E_MATERIAL_TYPE type, ITexture* texture) {
  SMaterial material;
  material.MaterialType = type;
  material.Lighting = false;
  material.BackfaceCulling = false;
  material.ZWriteEnable = false;
  material.setTexture(0, texture);
  return material;
}

// The colour channels are cast to int so the difference can go negative; one step either way
// allows for rounding in the blend.
bool near(u32 got, u32 want) { return std::abs(static_cast<int>(got) - static_cast<int>(want)) <= 1; }

}  // namespace

TEST(VertexAlphaMaterial, AddsTextureTimesVertexColourByVertexAlpha) {
  REQUIRE_DISPLAY();
  EngineTestWindow w;
  ASSERT_NE(w.window, nullptr);
  // The vertex-alpha type is a type of its own; systemMaterialType maps the engine's vertex-alpha
  // type to it and leaves other types, such as EMT_SOLID, as they are.
  ASSERT_NE(vertexAlphaMaterialType(), EMT_TRANSPARENT_VERTEX_ALPHA);
  EXPECT_EQ(systemMaterialType(EMT_TRANSPARENT_VERTEX_ALPHA), vertexAlphaMaterialType());
  EXPECT_EQ(systemMaterialType(EMT_SOLID), EMT_SOLID);
  EXPECT_TRUE(w.video->getMaterialRenderer(vertexAlphaMaterialType())->isTransparent());

  ITexture* grey = flatTexture(w.video, "grey", SColor(255, 128, 128, 128));
  ITexture* halfAlpha = flatTexture(w.video, "grey-half-alpha", SColor(128, 128, 128, 128));
  // Each channel is 51 of 255, the 0.2 that the expected values add.
  const SColor frame(255, 51, 51, 51);  // 0.2

  // Worked values for the grey texture (128, about 0.5). A white vertex at alpha 0 gives 128 x 1 +
  // 51 x (1 - 0) = 179. A half-grey vertex gives 128 x 128 / 255 = 64, and 64 + 51 = 115. At alpha
  // 1 the frame's factor is 0, leaving 128 or 64. The alpha-channel case gives 128 x 0.5 + 51 x
  // 0.5 = about 90.
  const struct {
    const char* name;
    E_MATERIAL_TYPE type;
    ITexture* texture;
    SColor vertex;
    u32 want;
  } cases[] = {
      {"white, alpha 0: 0.5 + 0.2", vertexAlphaMaterialType(), grey, SColor(0, 255, 255, 255), 179},
      {"half grey, alpha 0: 0.25 + 0.2", vertexAlphaMaterialType(), grey, SColor(0, 128, 128, 128), 115},
      {"white, alpha 1 replaces the frame", vertexAlphaMaterialType(), grey, SColor(255, 255, 255, 255), 128},
      {"half grey, alpha 1: texture times vertex", vertexAlphaMaterialType(), grey, SColor(255, 128, 128, 128), 64},
      {"texture alpha is not used", vertexAlphaMaterialType(), halfAlpha, SColor(0, 255, 255, 255), 179},
      {"alpha channel type: texture alpha, source alpha", EMT_TRANSPARENT_ALPHA_CHANNEL, halfAlpha,
       SColor(0, 255, 255, 255), 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing to the frame colour for each case keeps one case's quad from showing under the
    // next.
    ASSERT_TRUE(w.video->beginScene(true, true, frame));
    w.drawFullQuad(quadMaterial(c.type, c.texture), c.vertex);
    // The pixel is read before endScene, while the back buffer still holds this case's drawing.
    const SColor got = w.backBufferPixel(32, 32);
    w.video->endScene();
    EXPECT_TRUE(near(got.getRed(), c.want) && near(got.getGreen(), c.want) &&
                near(got.getBlue(), c.want))
        << got.getRed() << " " << got.getGreen() << " " << got.getBlue() << " want " << c.want;
  }
}

TEST(VertexAlphaMaterial, LeavesTheNextSolidMaterialUnblended) {
  REQUIRE_DISPLAY();
  EngineTestWindow w;
  ASSERT_NE(w.window, nullptr);
  ITexture* grey = flatTexture(w.video, "grey", SColor(255, 128, 128, 128));
  ASSERT_TRUE(w.video->beginScene(true, true, SColor(255, 51, 51, 51)));
  w.drawFullQuad(quadMaterial(vertexAlphaMaterialType(), grey), SColor(0, 255, 255, 255));
  SMaterial solid = quadMaterial(EMT_SOLID, grey);
  w.drawFullQuad(solid, SColor(255, 255, 255, 255));
  const SColor got = w.backBufferPixel(10, 10);
  w.video->endScene();
  // 128 is the grey texture alone, as the opaque solid quad writes it; the vertex-alpha quad
  // beneath had left 179 at this pixel.
  EXPECT_TRUE(near(got.getRed(), 128)) << got.getRed();
}

TEST(VertexAlphaMaterial, BumpMappedVertexAlphaTypesBlendWithSourceOne) {
  REQUIRE_DISPLAY();
  EngineTestWindow w;
  ASSERT_NE(w.window, nullptr);
  ITexture* grey = flatTexture(w.video, "grey", SColor(255, 128, 128, 128));
  // The colour (128, 128, 255) encodes a normal pointing straight out of the surface.
  ITexture* flatNormal = flatTexture(w.video, "normal", SColor(255, 128, 128, 255));

  for (E_MATERIAL_TYPE engineType :
       {EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA, EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA}) {
    SCOPED_TRACE(engineType);
    const E_MATERIAL_TYPE type = systemMaterialType(engineType);
    // The bump-mapped vertex-alpha types must also map to types of their own, and those must
    // report the same transparency as the engine's types.
    ASSERT_NE(type, engineType);
    EXPECT_EQ(w.video->getMaterialRenderer(type)->isTransparent(),
              w.video->getMaterialRenderer(engineType)->isTransparent());

    SMaterial material = quadMaterial(type, grey);
    material.setTexture(1, flatNormal);
    const SColor vertex(0, 255, 255, 255);
    // These types are drawn with tangent vertices, so the quad is built here rather than with
    // drawFullQuad; after useClipSpace the corners at plus and minus 1 cover the whole view.
    const S3DVertexTangents vertices[4] = {
        S3DVertexTangents(-1, -1, 0, 0, 0, -1, vertex, 0, 1),
        S3DVertexTangents(1, -1, 0, 0, 0, -1, vertex, 1, 1),
        S3DVertexTangents(1, 1, 0, 0, 0, -1, vertex, 1, 0),
        S3DVertexTangents(-1, 1, 0, 0, 0, -1, vertex, 0, 0)};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};

    ASSERT_TRUE(w.video->beginScene(true, true, SColor(255, 51, 51, 51)));
    w.useClipSpace();
    w.video->setMaterial(material);
    w.video->drawIndexedTriangleList(vertices, 4, indices, 2);
    // The blend state is read straight after the draw, while this material is still the current
    // one in GL.
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    const bool blending = glIsEnabled(GL_BLEND);
    const SColor got = w.backBufferPixel(32, 32);
    w.video->endScene();

    EXPECT_TRUE(blending);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    // Vertex alpha 0 with source one keeps the whole frame under what is drawn.
    EXPECT_GE(got.getRed(), 50u);
  }
}
