// solid_order: first textures set aside while nodes register, and a node that puts them back.
#include "engine/solid_order.h"

#include <utility>
#include <vector>

using namespace irr;

namespace {

// Nodes whose first texture is set aside, held so that none goes while it is aside.
std::vector<std::pair<scene::ISceneNode*, video::ITexture*>> aside;

// Registers in the pass before the solid one (after every node registered, before any
// object is drawn) and puts the textures back there; draws nothing.
class TextureReturn : public scene::ISceneNode {
 public:
  TextureReturn(scene::ISceneNode* parent, scene::ISceneManager* manager) : scene::ISceneNode(parent, manager, -1) {
    setAutomaticCulling(scene::EAC_OFF);
  }
  void OnRegisterSceneNode() override {
    if (IsVisible) SceneManager->registerNodeForRendering(this, scene::ESNRP_SKY_BOX);
  }
  void render() override { putFirstTexturesBack(); }
  const core::aabbox3df& getBoundingBox() const override { return box_; }

 private:
  core::aabbox3df box_;
};

void setAsideBelow(scene::ISceneNode* node) {
  for (scene::ISceneNode* child : node->getChildren()) {
    if (child->getMaterialCount() > 0 && child->getMaterial(0).getTexture(0)) {
      child->grab();
      aside.emplace_back(child, child->getMaterial(0).getTexture(0));
      child->getMaterial(0).setTexture(0, nullptr);
    }
    setAsideBelow(child);
  }
}

}  // namespace

bool installSolidOrder(scene::ISceneManager* manager, scene::ISceneNode* camera) {
  if (!manager || !camera) return false;
  TextureReturn* node = new TextureReturn(camera, manager);
  node->drop();  // the camera holds it
  return true;
}

void setFirstTexturesAside(scene::ISceneNode* root) {
  putFirstTexturesBack();
  if (root) setAsideBelow(root);
}

void putFirstTexturesBack() {
  for (auto& entry : aside) {
    entry.first->getMaterial(0).setTexture(0, entry.second);
    entry.first->drop();
  }
  aside.clear();
}
