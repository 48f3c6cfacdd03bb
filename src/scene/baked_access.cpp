// baked_access: sampling and the baked access entries.
#include "scene/baked_access.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Every entry point reads the handle's model as the BakedScene that createBakedSceneHandle stored
// there; a handle made another way must not reach these functions.
const BakedScene* sceneOf(const SceneHandle* h) { return static_cast<const BakedScene*>(h->model); }

// Linear blend of samples i0 and i1 by frac. For example, with frac 0.25, a.x 4 and b.x 8, the
// result is 0.75·4 + 0.25·8 = 5.
SceneVector blend(const SceneVector* v, BakedFrameIndex at) {
  float keep = 1.0f - at.frac;
  const SceneVector& a = v[at.i0];
  const SceneVector& b = v[at.i1];
  return SceneVector{keep * a.x + at.frac * b.x, keep * a.y + at.frac * b.y, keep * a.z + at.frac * b.z};
}

// A value that is not per frame has only one sample, v[0]. The time is then ignored. The scale
// path uses this same function.
SceneVector samplePosition(const BakedScene* scene, const SceneVector* v, bool perFrame, float t) {
  return perFrame ? blend(v, bakedFrameIndex(scene, t)) : v[0];
}

// A static rotation still goes through interpolateRotationNode, with both ends equal and frac 0.
// Static and animated rotations therefore come out in the same converted form.
SceneVector sampleNodeRotation(const BakedScene* scene, const SceneVector* r, bool perFrame, float t) {
  if (!perFrame) return interpolateRotationNode(r[0].x, r[0].y, r[0].z, r[0].x, r[0].y, r[0].z, 0.0f);
  BakedFrameIndex at = bakedFrameIndex(scene, t);
  const SceneVector& a = r[at.i0];
  const SceneVector& b = r[at.i1];
  return interpolateRotationNode(a.x, a.y, a.z, b.x, b.y, b.z, at.frac);
}

// Unlike the node form, a static XYZ rotation is returned raw from r[0], without any conversion.
SceneVector sampleRotationXyz(const BakedScene* scene, const SceneVector* r, bool perFrame, float t) {
  if (!perFrame) return r[0];
  BakedFrameIndex at = bakedFrameIndex(scene, t);
  const SceneVector& a = r[at.i0];
  const SceneVector& b = r[at.i1];
  return interpolateRotationXyz(a.x, a.y, a.z, b.x, b.y, b.z, at.frac);
}

// Returned for parameter codes a kind does not handle, and for the ambient colour of a scene with
// no lights.
const SceneVector ZERO_VECTOR = {0.0f, 0.0f, 0.0f};

int32_t bakedFrameStart(const SceneHandle* h) { return sceneOf(h)->framestart; }
int32_t bakedFrameEnd(const SceneHandle* h) { return sceneOf(h)->frameend; }
int32_t bakedFramesPerSecond(const SceneHandle* h) { return sceneOf(h)->fps; }
SceneVector bakedBackdropColor(const SceneHandle* h) { return sceneOf(h)->backdropcolor; }

// The index accessors below do not check i. Callers must keep 0 <= i < bakedObjectCount.
int32_t bakedObjectCount(const SceneHandle* h) { return sceneOf(h)->totalmeshs; }
const char* bakedObjectName(const SceneHandle* h, int32_t i) { return sceneOf(h)->meshes[i].name; }
const char* bakedObjectSourceFile(const SceneHandle* h, int32_t i) { return sceneOf(h)->meshes[i].filename; }
int32_t bakedObjectIsNull(const SceneHandle* h, int32_t i) { return sceneOf(h)->meshes[i].null; }
float bakedObjectTransparency(const SceneHandle* h, int32_t i) { return sceneOf(h)->meshes[i].transparency; }
float bakedObjectTranslucency(const SceneHandle* h, int32_t i) { return sceneOf(h)->meshes[i].translucency; }

// Only the four known codes are sampled at time t (ms). Any other code yields zero.
SceneVector bakedObjectParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  const BakedScene* scene = sceneOf(h);
  const BakedMesh* mesh = &scene->meshes[i];
  switch (code) {
    case PARAM_POSITION: return bakedMeshPosition(scene, mesh, t);
    case PARAM_ROTATION_NODE: return bakedMeshRotation(scene, mesh, t);
    case PARAM_ROTATION_XYZ: return bakedMeshRotationXyz(scene, mesh, t);
    case PARAM_SCALE: return bakedMeshScale(scene, mesh, t);
    default: return ZERO_VECTOR;
  }
}

// Position and both rotation forms share one animated flag. Scale has its own flag, matching how
// bakedMeshScale decides between per-frame samples and sample 0.
int32_t bakedObjectIsAnimated(const SceneHandle* h, int32_t i, int32_t code) {
  const BakedMesh* mesh = &sceneOf(h)->meshes[i];
  switch (code) {
    case PARAM_POSITION:
    case PARAM_ROTATION_NODE:
    case PARAM_ROTATION_XYZ: return mesh->isanimated;
    case PARAM_SCALE: return mesh->isscalechange;
    default: return 0;
  }
}

int32_t bakedLightCount(const SceneHandle* h) { return sceneOf(h)->totallights; }

// The scene's ambient colour is light 0's.
SceneVector bakedAmbientColor(const SceneHandle* h, float t) {
  const BakedScene* scene = sceneOf(h);
  // A scene without lights has a black ambient colour. The time t plays no part.
  return scene->totallights > 0 ? scene->lights[0].ambient : ZERO_VECTOR;
}

const char* bakedLightName(const SceneHandle* h, int32_t i) { return sceneOf(h)->lights[i].name; }

// The exporter counts light types from 1 with 1 as the default; the engine side from 0.
int32_t bakedLightType(const SceneHandle* h, int32_t i) {
  int32_t type = sceneOf(h)->lights[i].type;
  // Types 2 to 5 map to 1 to 4. Type 1 and any out-of-range value map to 0. For example, 3 becomes
  // 2, and 6 becomes 0.
  return (type >= 2 && type <= 5) ? type - 1 : 0;
}

int32_t bakedLightShadowType(const SceneHandle* h, int32_t i) { return sceneOf(h)->lights[i].shadowtype; }

// Cone angles, range and colour are fixed per light, so t is unused. Intensity is always 1.
void bakedLightConeAngles(const SceneHandle* h, int32_t i, float* a, float* b, float t) {
  *a = sceneOf(h)->lights[i].coneangles[0];
  *b = sceneOf(h)->lights[i].coneangles[1];
}

float bakedLightRange(const SceneHandle* h, int32_t i, float t) { return sceneOf(h)->lights[i].range; }
SceneVector bakedLightColor(const SceneHandle* h, int32_t i, float t) { return sceneOf(h)->lights[i].color; }
float bakedLightIntensity(const SceneHandle* h, int32_t i, float t) { return 1.0f; }

SceneVector bakedLightParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  const BakedScene* scene = sceneOf(h);
  const BakedLight* light = &scene->lights[i];
  switch (code) {
    case PARAM_POSITION: return bakedLightPosition(scene, light, t);
    case PARAM_ROTATION_NODE: return bakedLightRotation(scene, light, t);
    case PARAM_ROTATION_XYZ: return bakedLightRotationXyz(scene, light, t);
    default: return ZERO_VECTOR;
  }
}

// The camera count entry is stubOne, so there is a single camera. Every index is named "Camera"
// and reads scene->camera, whatever i is.
const char* bakedCameraName(const SceneHandle* h, int32_t i) { return "Camera"; }

void bakedCameraFov(const SceneHandle* h, int32_t i, float* a, float* b, float t) {
  *a = sceneOf(h)->camera->fovAngles[0];
  *b = sceneOf(h)->camera->fovAngles[1];
}

SceneVector bakedCameraParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  const BakedScene* scene = sceneOf(h);
  switch (code) {
    case PARAM_POSITION: return bakedCameraPosition(scene, scene->camera, t);
    case PARAM_ROTATION_NODE: return bakedCameraRotation(scene, scene->camera, t);
    case PARAM_ROTATION_XYZ: return bakedCameraRotationXyz(scene, scene->camera, t);
    default: return ZERO_VECTOR;
  }
}

// Stub entries fill the fields a baked scene lacks. Each list is positional, so its order must
// follow the field order of its access struct.
const SceneInfoAccess bakedSceneInfo = {bakedFrameStart, bakedFrameEnd, bakedFramesPerSecond, stubZero<int32_t>,
                                        stubZero<int32_t>};
const BackdropAccess bakedBackdrop = {bakedBackdropColor, stubZeroVector, stubZeroVector, stubZeroVector,
                                      stubZeroVector};
const ObjectAccess bakedObject = {bakedObjectCount,        bakedObjectName,         bakedObjectSourceFile,
                                  bakedObjectMeshFile,     bakedObjectIsNull,       stubZero<int32_t>,
                                  stubZero<int32_t>,       bakedObjectParam,        bakedObjectIsAnimated,
                                  bakedObjectTransparency, bakedObjectTranslucency, stubZero<int32_t>,
                                  stubNoOp};
const LightAccess bakedLight = {bakedLightCount,      bakedAmbientColor, bakedLightName,       bakedLightType,
                                bakedLightShadowType, bakedLightConeAngles, stubZero<int32_t>, bakedLightRange,
                                stubZero<int32_t>,    bakedLightColor,   bakedLightIntensity,  stubZeroVector,
                                bakedLightParam};
const CameraAccess bakedCamera = {stubOne, bakedCameraName, bakedCameraFov, bakedCameraParam};
// Baked scenes carry no emitters: the count is zero and the last entry answers -1.
const EmitterAccess bakedEmitter = {stubZero<int32_t>, stubZero<const char*>, stubZero<const char*>, stubZeroFloat,
                                    stubZeroVector,    stubZeroVector,        stubZeroVector,        stubZeroVector,
                                    stubZeroFloat,     stubZeroFloat,         stubZeroFloat,         stubMinusOne};

}  // namespace

// The one table exported to the scene layer, tying the six access groups to baked scenes.
const SceneAccessTable bakedAccessTable = {&bakedSceneInfo, &bakedBackdrop, &bakedObject,
                                           &bakedLight,     &bakedCamera,   &bakedEmitter};

// The handle is freed again when the baked file does not load, so a null result leaves nothing to
// release.
SceneHandle* createBakedSceneHandle(const char* path) {
  SceneHandle* handle = allocateSceneHandle(&bakedAccessTable);
  if (!handle) return nullptr;
  handle->model = loadBakedScene(path);
  if (!handle->model) {
    freeSceneHandle(handle);
    return nullptr;
  }
  return handle;
}

// A time outside the scene (or not a number) holds the first or last frame.
BakedFrameIndex bakedFrameIndex(const BakedScene* scene, float t) {
  int32_t step = scene->framestep;
  // The span is taken in 64 bits so that frameend minus framestart cannot overflow.
  int64_t span = static_cast<int64_t>(scene->frameend) - scene->framestart;
  int32_t n = static_cast<int32_t>(span / step);
  // Time in ms becomes a frame offset from framestart. The check below also catches NaN, since a
  // comparison with NaN is false.
  float f = scene->fps * t / 1000.0f;
  if (!(f >= 0.0f)) f = 0.0f;
  if (f > static_cast<float>(span)) f = static_cast<float>(span);
  // q counts baked samples, one every framestep frames. For example, fps 30, step 2 and frames 0
  // to 10 give n 5. At t 250, f is 7.5 and q is 3.75, so i0 is 3, i1 is 4, a0 is 6, a1 is 8 and
  // frac is 0.75.
  float q = f / static_cast<float>(step);
  BakedFrameIndex at;
  at.i0 = static_cast<int32_t>(std::floor(q));
  float up = std::ceil(q);
  // i1 is capped at the last sample n. For a span of 9 with step 2, n is 4. At f 9, q is 4.5, so
  // i0 and i1 are both 4 and frac is 0, which holds the last sample.
  at.i1 = up > static_cast<float>(n) ? n : static_cast<int32_t>(up);
  if (at.i0 > n) at.i0 = n;  // float rounding of a span near the integer limit
  float a0 = static_cast<float>(at.i0) * step;
  float a1 = static_cast<float>(at.i1) * step;
  // Equal ends happen on an exact sample or at the cap. frac is then 0, which avoids dividing by
  // zero.
  at.frac = (a1 == a0) ? 0.0f : (f - a0) / (a1 - a0);
  return at;
}

// The mesh, light and camera wrappers below pick the sample array and animated flag for each kind.
// The camera is always sampled per frame.
SceneVector bakedMeshPosition(const BakedScene* scene, const BakedMesh* mesh, float t) {
  return samplePosition(scene, mesh->pos, mesh->isanimated != 0, t);
}
SceneVector bakedMeshRotation(const BakedScene* scene, const BakedMesh* mesh, float t) {
  return sampleNodeRotation(scene, mesh->rot, mesh->isanimated != 0, t);
}
SceneVector bakedMeshRotationXyz(const BakedScene* scene, const BakedMesh* mesh, float t) {
  return sampleRotationXyz(scene, mesh->rot, mesh->isanimated != 0, t);
}
// Scale samples blend linearly, like positions, but depend on isscalechange.
SceneVector bakedMeshScale(const BakedScene* scene, const BakedMesh* mesh, float t) {
  return samplePosition(scene, mesh->scale, mesh->isscalechange != 0, t);
}
SceneVector bakedLightPosition(const BakedScene* scene, const BakedLight* light, float t) {
  return samplePosition(scene, light->pos, light->isanimated != 0, t);
}
SceneVector bakedLightRotation(const BakedScene* scene, const BakedLight* light, float t) {
  return sampleNodeRotation(scene, light->rot, light->isanimated != 0, t);
}
SceneVector bakedLightRotationXyz(const BakedScene* scene, const BakedLight* light, float t) {
  return sampleRotationXyz(scene, light->rot, light->isanimated != 0, t);
}
SceneVector bakedCameraPosition(const BakedScene* scene, const BakedCamera* camera, float t) {
  return samplePosition(scene, camera->pos, true, t);
}
SceneVector bakedCameraRotation(const BakedScene* scene, const BakedCamera* camera, float t) {
  return sampleNodeRotation(scene, camera->rot, true, t);
}
SceneVector bakedCameraRotationXyz(const BakedScene* scene, const BakedCamera* camera, float t) {
  return sampleRotationXyz(scene, camera->rot, true, t);
}

const char* bakedObjectMeshFile(const SceneHandle* h, int32_t i) {
  // The name lives in one static buffer, so each call overwrites the previous result. Names longer
  // than the buffer are cut by snprintf.
  static char buffer[BAKED_NAME_SIZE];
  snprintf(buffer, sizeof(buffer), "%s", sceneOf(h)->meshes[i].filename);
  // The first ".lwo" and everything after it become ".x". For example, "ship.lwo" becomes "ship.x"
  // and "a.lwo.bak" becomes "a.x".
  if (char* lwo = strstr(buffer, ".lwo")) strcpy(lwo, ".x");
  return buffer;
}
