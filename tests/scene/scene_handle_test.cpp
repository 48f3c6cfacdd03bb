// Scene handle: allocation points at a format's sub-tables and the neutral stubs answer
// through every entry signature.
#include <gtest/gtest.h>

#include "scene/scene_handle.h"

namespace {

// Aggregate initialisation fills entries in declaration order, so each stub's position decides
// which accessor it answers. The third scene-info entry, stubOne, is framesPerSecond, and the
// fourth, stubMinusOne, is renderOpts, as the second test reads them.
const SceneInfoAccess neutralInfo = {stubZero<int32_t>, stubZero<int32_t>, stubOne, stubMinusOne, stubZero<int32_t>};
const BackdropAccess neutralBackdrop = {stubZeroVector, stubZeroVector, stubZeroVector, stubZeroVector, stubZeroVector};
const ObjectAccess neutralObject = {stubZero<int32_t>, stubZero<const char*>, stubZero<const char*>,
                                    stubZero<const char*>, stubOne, stubZero<int32_t>, stubMinusOne,
                                    stubZeroVector, stubZero<int32_t>, stubZeroFloat, stubZeroFloat,
                                    stubZero<int32_t>, stubNoOp};
const LightAccess neutralLight = {stubZero<int32_t>, stubZeroVector, stubZero<const char*>, stubZero<int32_t>,
                                  stubZero<int32_t>, stubNoOp, stubZero<int32_t>, stubZeroFloat,
                                  stubZero<int32_t>, stubZeroVector, stubZeroFloat, stubZeroVector,
                                  stubZeroVector};
const CameraAccess neutralCamera = {stubOne, stubZero<const char*>, stubNoOp, stubZeroVector};
const EmitterAccess neutralEmitter = {stubZero<int32_t>, stubZero<const char*>, stubZero<const char*>,
                                      stubZeroFloat, stubZeroVector, stubZeroVector, stubZeroVector,
                                      stubZeroVector, stubZeroFloat, stubZeroFloat, stubZeroFloat,
                                      stubMinusOne};
// Holds the addresses of the sub-tables; the handle must point at these same objects.
const SceneAccessTable neutralTable = {&neutralInfo, &neutralBackdrop, &neutralObject,
                                       &neutralLight, &neutralCamera, &neutralEmitter};

TEST(SceneHandle, AllocationPointsAtTheFormatTablesAndIsZeroFilled) {
  // A fresh handle has no model and format 0, and each table pointer equals the matching address
  // in neutralTable.
  SceneHandle* h = allocateSceneHandle(&neutralTable);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->model, nullptr);
  EXPECT_EQ(h->format, 0);
  EXPECT_EQ(h->sceneInfoTable, &neutralInfo);
  EXPECT_EQ(h->backdropTable, &neutralBackdrop);
  EXPECT_EQ(h->objectTable, &neutralObject);
  EXPECT_EQ(h->lightTable, &neutralLight);
  EXPECT_EQ(h->cameraTable, &neutralCamera);
  EXPECT_EQ(h->emitterTable, &neutralEmitter);
  freeSceneHandle(h);
}

// The arguments (index 7, time 5000) are arbitrary: a stub answers the same for any of them.
TEST(SceneHandle, StubsIgnoreTheirArgumentsAndGiveNeutralValues) {
  SceneHandle* h = allocateSceneHandle(&neutralTable);
  EXPECT_EQ(h->sceneInfoTable->framesPerSecond(h), 1);
  EXPECT_EQ(h->sceneInfoTable->renderOpts(h), -1);
  EXPECT_EQ(h->sceneInfoTable->cameraIndexAt(h, 5000.0f), 0);
  EXPECT_EQ(h->objectTable->objectName(h, 7), nullptr);
  EXPECT_EQ(h->objectTable->objectTransparency(h, 3), 0.0f);
  SceneVector v = h->objectTable->objectParam(h, 2, PARAM_POSITION, 100.0f);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  float a = 5.0f, b = 6.0f;
  // stubNoOp writes nothing, so the outputs keep 5 and 6; the next call shows it also takes a null
  // record buffer.
  h->lightTable->lightConeAngles(h, 0, &a, &b, 0.0f);  // no-op leaves the outputs alone
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(b, 6.0f);
  h->objectTable->objectSurfaces(h, 0, nullptr, 0.0f);
  // The particle limit is the last emitter entry, stubMinusOne.
  EXPECT_EQ(h->emitterTable->emitterParticleLimit(h, 4), -1);
  freeSceneHandle(h);
}

}  // namespace
