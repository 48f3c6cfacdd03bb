// vertex_alpha_material: fixed-function renderer with source factor one, and the blend
// override for the engine's bump-mapped vertex-alpha renderers.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/vertex_alpha_material.h"

#include <GL/gl.h>
#include <GL/glext.h>

using namespace irr;
using namespace irr::video;

namespace {

E_MATERIAL_TYPE vertexAlphaType = EMT_TRANSPARENT_VERTEX_ALPHA;
E_MATERIAL_TYPE normalMapType = EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA;
E_MATERIAL_TYPE parallaxMapType = EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA;

// Source one, destination one minus the source alpha.
void setVertexAlphaBlend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Stage 0 modulates texture by vertex colour and takes the vertex alpha; stage 1 passes
// stage 0 on, whatever texture it holds.
void setVertexAlphaStages() {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);

  glActiveTexture(GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);

  glActiveTexture(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);

  glActiveTexture(static_cast<GLenum>(active));
}

// Gives both stages back the plain modulation the engine's other renderers start from.
void restoreStages() {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  const GLenum units[] = {GL_TEXTURE0, GL_TEXTURE1};
  for (GLenum unit : units) {
    glActiveTexture(unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  glActiveTexture(static_cast<GLenum>(active));
}

// Texture times vertex colour, blended by the vertex alpha with source factor one.
class VertexAlphaMaterialRenderer : public IMaterialRenderer {
 public:
  void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                     bool resetAllRenderstates, IMaterialRendererServices* services) override {
    // The engine's basic states switch blending with the material's blend operation, so
    // they go first and the blend of this material is set over them.
    services->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
    const bool typeChanged =
        material.MaterialType != lastMaterial.MaterialType || resetAllRenderstates;
    if (typeChanged) {
      setVertexAlphaStages();
      glDisable(GL_ALPHA_TEST);
    }
    if (typeChanged || material.BlendOperation != lastMaterial.BlendOperation)
      setVertexAlphaBlend();
  }

  void OnUnsetMaterial() override {
    restoreStages();
    glDisable(GL_BLEND);
  }

  bool isTransparent() const override { return true; }
};

// Runs an engine renderer and then puts the vertex-alpha blend over its own.
class VertexAlphaBlendOverRenderer : public IMaterialRenderer {
 public:
  explicit VertexAlphaBlendOverRenderer(IMaterialRenderer* base) : Base(base) { Base->grab(); }
  ~VertexAlphaBlendOverRenderer() override { Base->drop(); }

  void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                     bool resetAllRenderstates, IMaterialRendererServices* services) override {
    Base->OnSetMaterial(material, lastMaterial, resetAllRenderstates, services);
    setVertexAlphaBlend();
  }
  bool OnRender(IMaterialRendererServices* services, E_VERTEX_TYPE vertexType) override {
    return Base->OnRender(services, vertexType);
  }
  void OnUnsetMaterial() override { Base->OnUnsetMaterial(); }
  bool isTransparent() const override { return Base->isTransparent(); }
  s32 getRenderCapability() const override { return Base->getRenderCapability(); }

 private:
  IMaterialRenderer* Base;
};

// Adds a renderer over an engine type; the engine type stays when there is nothing to wrap.
E_MATERIAL_TYPE addBlendOver(IVideoDriver* driver, E_MATERIAL_TYPE engineType,
                             const char* name) {
  IMaterialRenderer* base = driver->getMaterialRenderer(engineType);
  if (!base) return engineType;
  IMaterialRenderer* renderer = new VertexAlphaBlendOverRenderer(base);
  const s32 id = driver->addMaterialRenderer(renderer, name);
  renderer->drop();
  return id < 0 ? engineType : static_cast<E_MATERIAL_TYPE>(id);
}

}  // namespace

// Registers the renderers once per driver start; the ids hold until the next start.
void installVertexAlphaMaterials(IVideoDriver* driver) {
  vertexAlphaType = EMT_TRANSPARENT_VERTEX_ALPHA;
  normalMapType = EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA;
  parallaxMapType = EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA;
  if (!driver || driver->getDriverType() != EDT_OPENGL) return;

  IMaterialRenderer* renderer = new VertexAlphaMaterialRenderer();
  const s32 id = driver->addMaterialRenderer(renderer, "volq_trans_vertex_alpha");
  renderer->drop();
  if (id >= 0) vertexAlphaType = static_cast<E_MATERIAL_TYPE>(id);
  normalMapType = addBlendOver(driver, EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA,
                               "volq_normalmap_trans_vertexalpha");
  parallaxMapType = addBlendOver(driver, EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA,
                                 "volq_parallaxmap_trans_vertexalpha");
}

E_MATERIAL_TYPE vertexAlphaMaterialType() { return vertexAlphaType; }
E_MATERIAL_TYPE normalMapVertexAlphaMaterialType() { return normalMapType; }
E_MATERIAL_TYPE parallaxMapVertexAlphaMaterialType() { return parallaxMapType; }

// Maps the engine's three vertex-alpha types to the system's.
E_MATERIAL_TYPE systemMaterialType(E_MATERIAL_TYPE engineType) {
  switch (engineType) {
    case EMT_TRANSPARENT_VERTEX_ALPHA: return vertexAlphaType;
    case EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA: return normalMapType;
    case EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA: return parallaxMapType;
    default: return engineType;
  }
}
