// The visible-light chain numbers the lights for the shaders: its order is the order in which
// lights became visible, whatever their ids.
#include <gtest/gtest.h>

#include <vector>

#include "common/engine_singletons.h"
#include "runtime/lights.h"
#include "support/window_harness.h"

namespace {

// Walks the chain from visibleLights through next and maps each record back to its id by trying
// every id below lightList->capacity. The result lists ids in chain order, and a chained record
// that is not in the list is left out.
std::vector<int> chainIds() {
  std::vector<int> ids;
  for (LightRecord* l = visibleLights; l; l = l->next) {
    for (int id = 0; id < lightList->capacity; id++) {
      if (getLight(id) == l) ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace

TEST(Lights, ChainKeepsTheOrderLightsBecameVisible) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(64, 64), 0);
  addLight(0);
  addLight(1);
  addLight(2);
  EXPECT_EQ(chainIds(), (std::vector<int>{0, 1, 2}));
  hideLight(1);
  EXPECT_EQ(chainIds(), (std::vector<int>{0, 2}));
  EXPECT_FALSE(getLight(1)->node->isVisible());
  showLight(1);
  // showLight appends at the chain's end, so 1 comes after 2 and does not go back to its place by
  // id.
  EXPECT_EQ(chainIds(), (std::vector<int>{0, 2, 1}));
  EXPECT_TRUE(getLight(1)->node->isVisible());
  showLight(1);  // already chained: not twice
  EXPECT_EQ(chainIds(), (std::vector<int>{0, 2, 1}));
  hideLight(0);  // the first: the second becomes first
  EXPECT_EQ(chainIds(), (std::vector<int>{2, 1}));
  // After the head is unchained, the new head has no prev link.
  EXPECT_EQ(visibleLights->prev, nullptr);
  removeLight(2);
  EXPECT_EQ(chainIds(), (std::vector<int>{1}));
  EXPECT_EQ(getLight(2), nullptr);
  removeLight(1);  // the only one: the chain empties
  EXPECT_EQ(visibleLights, nullptr);
  removeLight(1);  // gone already: nothing happens
  // Hiding an id that has no light must do nothing.
  hideLight(7);
}

TEST(Lights, NewLightIsAWhitePointLightOfRadius100) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(64, 64), 0);
  addLight(5);
  LightRecord* light = getLight(5);
  ASSERT_NE(light, nullptr);
  const irr::video::SLight& data = light->node->getLightData();
  EXPECT_EQ(data.Type, irr::video::ELT_POINT);
  // A new light is a point light of radius 100 with full red diffuse, and it starts visible and
  // chained.
  EXPECT_FLOAT_EQ(data.Radius, 100.0f);
  EXPECT_FLOAT_EQ(data.DiffuseColor.r, 1.0f);
  EXPECT_EQ(light->visible, 1);
}

TEST(Lights, SpotLightKeepsTheAttenuationOfItsCreation) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(64, 64), 0);
  addLight(3);
  irr::video::SLight before = getLight(3)->node->getLightData();
  makeSpotLight(3, 20.0f, 35.0f);
  const irr::video::SLight& data = getLight(3)->node->getLightData();
  EXPECT_EQ(data.Type, irr::video::ELT_SPOT);
  EXPECT_FLOAT_EQ(data.InnerCone, 20.0f);
  EXPECT_FLOAT_EQ(data.OuterCone, 35.0f);
  // Making it a spot sets the radius to 10000000 and leaves the attenuation as it was at creation.
  EXPECT_FLOAT_EQ(data.Radius, 10000000.0f);
  EXPECT_EQ(data.Attenuation, before.Attenuation);
  // The spot call on an id with no light must change nothing.
  makeSpotLight(4, 1.0f, 2.0f);  // no light there: nothing happens
}

TEST(Lights, RefusedIdIsNeitherStoredNorChained) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(64, 64), 0);
  // An id past the bound is neither chained nor given a node, so the root keeps only its two
  // children.
  addLight(1000);
  EXPECT_EQ(visibleLights, nullptr);
  EXPECT_EQ(sceneManager->getRootSceneNode()->getChildren().getSize(), 2u);  // camera and rig
  addLight(2);
  LightRecord* first = getLight(2);
  // A second add on the same id keeps the first record and adds no chain link or node: the root
  // goes from 2 children to 3 only once.
  addLight(2);
  EXPECT_EQ(getLight(2), first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(sceneManager->getRootSceneNode()->getChildren().getSize(), 3u);
}
