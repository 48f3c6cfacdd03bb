// particle_stand_in: one camera-independent quad; only the draw call's kind matters.
#include "engine/particle_stand_in.h"

using namespace irr;

namespace {

// Draws a unit quad in the node's local XY plane at z = 0, centred on the node, using one material
// and fixed geometry built once in the constructor.
class ParticleStandIn : public scene::ISceneNode {
 public:
  ParticleStandIn(scene::ISceneManager* manager, const video::SMaterial& material, const core::vector3df& position)
      : scene::ISceneNode(nullptr, manager, -1, position), material_(material) {
    // With culling off, the scene manager never skips the node for lying outside the view, so
    // OnRegisterSceneNode alone decides whether it is drawn.
    setAutomaticCulling(scene::EAC_OFF);
    const core::vector3df normal(0, 0, -1);
    // Every corner is white with alpha 128, so any blending that reads vertex alpha sees half
    // coverage.
    const video::SColor color(128, 255, 255, 255);
    vertices_[0] = video::S3DVertex(-0.5f, 0.5f, 0, normal.X, normal.Y, normal.Z, color, 0, 0);
    vertices_[1] = video::S3DVertex(0.5f, 0.5f, 0, normal.X, normal.Y, normal.Z, color, 1, 0);
    vertices_[2] = video::S3DVertex(0.5f, -0.5f, 0, normal.X, normal.Y, normal.Z, color, 1, 1);
    vertices_[3] = video::S3DVertex(-0.5f, -0.5f, 0, normal.X, normal.Y, normal.Z, color, 0, 1);
    // Corners run 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; both triangles share the
    // 0–2 diagonal and keep the same winding.
    const u16 indices[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; i++) indices_[i] = indices[i];
    // The box is reset to the first corner before the rest are added, so it spans exactly
    // -0.5..0.5 in X and Y and has zero depth in Z.
    box_.reset(vertices_[0].Pos);
    for (const video::S3DVertex& v : vertices_) box_.addInternalPoint(v.Pos);
  }

  void OnRegisterSceneNode() override {
    // The default pass argument lets the scene manager pick the solid or the transparent pass from
    // the node's material.
    if (IsVisible) SceneManager->registerNodeForRendering(this);
  }

  void render() override {
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    core::matrix4 world;
    // The world matrix starts as identity and takes only the absolute translation, so the node's
    // rotation and scale and those of its parents are dropped.
    world.setTranslation(AbsoluteTransformation.getTranslation());
    driver->setTransform(video::ETS_WORLD, world);
    driver->setMaterial(material_);
    // Four vertices make two triangles; the index type must match the 16-bit indices_ array.
    driver->drawVertexPrimitiveList(vertices_, 4, indices_, 2, video::EVT_STANDARD, scene::EPT_TRIANGLES,
                                    video::EIT_16BIT);
  }

  const core::aabbox3df& getBoundingBox() const override { return box_; }
  u32 getMaterialCount() const override { return 1; }
  // The index is ignored: every index returns the single material.
  video::SMaterial& getMaterial(u32) override { return material_; }

 private:
  video::SMaterial material_;
  video::S3DVertex vertices_[4];
  u16 indices_[6];
  core::aabbox3df box_;
};

}  // namespace

scene::ISceneNode* createParticleStandIn(scene::ISceneManager* manager, const video::SMaterial& material,
                                         const core::vector3df& position) {
  // Nothing is allocated for a null manager.
  if (!manager) return nullptr;
  return new ParticleStandIn(manager, material, position);
}
