// iff_properties: the property tables of the scene, backdrop, object, light, camera, emitter
// and surface records.
#include "scene/iff_properties.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "scene/iff_reader.h"
#include "scene/iff_values.h"

namespace {

// Every shape except SHAPE_STRING is copied as one to three raw 32-bit words. SHAPE_STRING instead
// stores a pointer to the value's bytes in the image.
enum Shape { SHAPE_INT, SHAPE_FLOAT, SHAPE_VECTOR, SHAPE_FLOAT_PAIR, SHAPE_INT_PAIR, SHAPE_STRING };

// One row of a binder's table: the name, the shape and where the field lies in the record.
struct PropertyField {
  // Compared with strcmp, so the match is exact and case-sensitive. The table ends at the first
  // row whose name is nullptr.
  const char* name;
  Shape shape;
  // A byte offset from the start of the record, so one loop can write into any record type.
  size_t offset;
};

// The name appears twice: once as the property string and once as the member whose offsetof gives
// the row's offset.
#define FIELD(Record, name, shape, member) {name, shape, offsetof(Record, member)}

// Bound into model->scene. Properties whose names are not listed here are ignored without notice.
const PropertyField sceneFields[] = {
    FIELD(IffSceneInfo, "frameStart", SHAPE_INT, frameStart),
    FIELD(IffSceneInfo, "frameEnd", SHAPE_INT, frameEnd),
    FIELD(IffSceneInfo, "framesPerSecond", SHAPE_FLOAT, framesPerSecond),
    FIELD(IffSceneInfo, "renderOpts", SHAPE_INT, renderOpts),
    {nullptr, SHAPE_INT, 0}};

// The vector rows take three words each and squeeze takes two, so each member must be a float
// array of at least that length.
const PropertyField backdropFields[] = {
    FIELD(IffBackdrop, "type", SHAPE_INT, type),
    FIELD(IffBackdrop, "zenith", SHAPE_VECTOR, zenith),
    FIELD(IffBackdrop, "sky", SHAPE_VECTOR, sky),
    FIELD(IffBackdrop, "ground", SHAPE_VECTOR, ground),
    FIELD(IffBackdrop, "nadir", SHAPE_VECTOR, nadir),
    FIELD(IffBackdrop, "squeeze", SHAPE_FLOAT_PAIR, squeeze),
    {nullptr, SHAPE_INT, 0}};

// Rows are written into the last object appended, which is the one whose "OBJE" chunk is being
// read.
const PropertyField objectFields[] = {
    FIELD(IffObject, "numPoints", SHAPE_INT, numPoints),
    FIELD(IffObject, "numPolygons", SHAPE_INT, numPolygons),
    FIELD(IffObject, "shadowOpts", SHAPE_INT, shadowOpts),
    FIELD(IffObject, "flags", SHAPE_INT, flags),
    {nullptr, SHAPE_INT, 0}};

// coneAngles are copied as stored, with no unit conversion.
const PropertyField lightFields[] = {
    FIELD(IffLight, "ambient", SHAPE_VECTOR, ambient),
    FIELD(IffLight, "type", SHAPE_INT, type),
    FIELD(IffLight, "shadowType", SHAPE_INT, shadowType),
    FIELD(IffLight, "coneAngles", SHAPE_FLOAT_PAIR, coneAngles),
    FIELD(IffLight, "flags", SHAPE_INT, flags),
    FIELD(IffLight, "range", SHAPE_FLOAT, range),
    FIELD(IffLight, "falloff", SHAPE_INT, falloff),
    FIELD(IffLight, "rawColor", SHAPE_VECTOR, rawColor),
    FIELD(IffLight, "intensity", SHAPE_FLOAT, intensity),
    FIELD(IffLight, "shadowColor", SHAPE_VECTOR, shadowColor),
    {nullptr, SHAPE_INT, 0}};

// resolution is the only SHAPE_INT_PAIR row; its two words are copied like a float pair and then
// read as integers.
const PropertyField cameraFields[] = {
    FIELD(IffCamera, "zoomFactor", SHAPE_FLOAT, zoomFactor),
    FIELD(IffCamera, "focalLength", SHAPE_FLOAT, focalLength),
    FIELD(IffCamera, "focalDistance", SHAPE_FLOAT, focalDistance),
    FIELD(IffCamera, "fStop", SHAPE_FLOAT, fStop),
    FIELD(IffCamera, "blurLength", SHAPE_FLOAT, blurLength),
    FIELD(IffCamera, "fovAngles", SHAPE_FLOAT_PAIR, fovAngles),
    FIELD(IffCamera, "flags", SHAPE_INT, flags),
    FIELD(IffCamera, "resolution", SHAPE_INT_PAIR, resolution),
    FIELD(IffCamera, "pixelAspect", SHAPE_FLOAT, pixelAspect),
    FIELD(IffCamera, "separation", SHAPE_FLOAT, separation),
    {nullptr, SHAPE_INT, 0}};

// These names are capitalised, unlike the other tables. Because the match is exact, "velocity"
// would not bind here.
const PropertyField emitterFields[] = {
    FIELD(IffEmitter, "GeneratorSize", SHAPE_VECTOR, generatorSize),
    FIELD(IffEmitter, "CenterPosition", SHAPE_VECTOR, centerPosition),
    FIELD(IffEmitter, "ParticleLimit", SHAPE_INT, particleLimit),
    FIELD(IffEmitter, "Velocity", SHAPE_VECTOR, velocity),
    FIELD(IffEmitter, "Gravity", SHAPE_VECTOR, gravity),
    FIELD(IffEmitter, "BirthRate", SHAPE_FLOAT, birthRate),
    FIELD(IffEmitter, "LifeTime", SHAPE_FLOAT_PAIR, lifeTime),
    FIELD(IffEmitter, "Explosion", SHAPE_FLOAT, explosion),
    FIELD(IffEmitter, "VelocityP", SHAPE_FLOAT, velocityP),
    FIELD(IffEmitter, "StartFrame", SHAPE_INT, startFrame),
    FIELD(IffEmitter, "Fixed", SHAPE_INT, fixed),
    FIELD(IffEmitter, "Weight", SHAPE_FLOAT_PAIR, weight),
    FIELD(IffEmitter, "Resistance", SHAPE_FLOAT_PAIR, resistance),
    FIELD(IffEmitter, "Size", SHAPE_FLOAT_PAIR, size),
    FIELD(IffEmitter, "HyperVoxelParticleSize", SHAPE_FLOAT, hyperVoxelParticleSize),
    FIELD(IffEmitter, "HyperVoxelImage", SHAPE_STRING, hyperVoxelImage),
    {nullptr, SHAPE_INT, 0}};

#undef FIELD

// The surface slots that properties fill, in the order they are tested.
struct SurfaceSlotName {
  // Matched exactly against the property name. It is also the prefix of the "_tex_image" and
  // "_tex_proj" names built from it.
  const char* name;
  // An index into IffSurface::slots, which has IFF_SURFACE_SLOTS entries. The indices are not
  // contiguous, for example 25, 27, 31 and 34.
  int slot;
  int32_t kind;
};

// The search stops at the first row that matches. Every row tested before it still gets its kind
// set by bindSurfaceSlotProperty.
const SurfaceSlotName surfaceSlotNames[] = {
    {"BaseColor", 0, SLOT_VECTOR},     {"Luminosity", 1, SLOT_FLOAT},  {"Diffuse", 2, SLOT_FLOAT},
    {"Specularity", 3, SLOT_FLOAT},    {"Reflectivity", 4, SLOT_FLOAT}, {"Transparency", 5, SLOT_FLOAT},
    {"Translucency", 6, SLOT_FLOAT},   {"IOR", 7, SLOT_FLOAT},          {"Bump", 8, SLOT_FLOAT},
    {"Glossiness", 9, SLOT_FLOAT},     {"GlowIntensity", 25, SLOT_FLOAT}, {"LineSize", 27, SLOT_FLOAT},
    {"RenderOutlines", 34, SLOT_INTEGER}, {"Sidedness", 31, SLOT_INTEGER}};

// The texture property names are formed here.
char textureNameBuffer[300];

// Gives the number of 32-bit words a shape occupies; SHAPE_INT, SHAPE_FLOAT and SHAPE_STRING all
// count as one.
int shapeWords(Shape shape) {
  switch (shape) {
    case SHAPE_VECTOR: return 3;
    case SHAPE_FLOAT_PAIR:
    case SHAPE_INT_PAIR: return 2;
    default: return 1;
  }
}

// Finds the property's name in `fields` and stores its value into `record`.
void bindByTable(const PropertyField* fields, void* record, MemoryStream* stream, uint32_t propOffset) {
  // A null record means no chunk of this kind has been appended yet, so the property is dropped.
  if (!record) return;
  const char* name = propName(stream, propOffset);
  if (!name) return;
  for (const PropertyField* f = fields; f->name; ++f) {
    if (strcmp(f->name, name) != 0) continue;
    char* field = static_cast<char*>(record) + f->offset;
    // Only the pointer is stored. The text stays in the image, so it must outlive the record.
    if (f->shape == SHAPE_STRING) {
      const char* value = propValuePtr(stream, propOffset);
      memcpy(field, &value, sizeof value);
      return;
    }
    // Every other shape is one to three 32-bit words, stored as they lie in the image.
    for (int k = 0; k < shapeWords(f->shape); ++k) {
      uint32_t word = propIntAt(stream, propOffset, k);
      memcpy(field + 4 * k, &word, 4);
    }
    return;
  }
}

// Returns the record appended most recently, or nullptr when none exist. Properties always attach
// to the record whose chunk is still open.
template <typename T>
T* lastRecord(T* array, int32_t count) {
  return count > 0 ? &array[count - 1] : nullptr;
}

}  // namespace

// The owner is the chunk id recorded one depth above the current one. Only "PROP" chunks are
// bound, and owners without a table are skipped.
void onIffProperty(MemoryStream* stream, uint32_t bodyOffset, uint32_t chunkId) {
  int d = iffLoadState.depth;
  if (d == 0 || chunkId != iffId("PROP")) return;
  switch (iffLoadState.parentByDepth[d - 1]) {
    case iffId("SCEN"): bindSceneProperty(stream, bodyOffset); break;
    case iffId("BKDR"): bindBackdropProperty(stream, bodyOffset); break;
    case iffId("OBJE"): bindObjectProperty(stream, bodyOffset); break;
    case iffId("LIGH"): bindLightProperty(stream, bodyOffset); break;
    case iffId("CAME"): bindCameraProperty(stream, bodyOffset); break;
    case iffId("FXEM"): bindEmitterProperty(stream, bodyOffset); break;
    case iffId("SURF"): bindSurfaceProperty(stream, bodyOffset); break;
    default: break;
  }
}

// The scene and backdrop records are single pointers, not arrays. A null pointer makes bindByTable
// return without writing.
void bindSceneProperty(MemoryStream* stream, uint32_t propOffset) {
  bindByTable(sceneFields, iffLoadState.model->scene, stream, propOffset);
}

void bindBackdropProperty(MemoryStream* stream, uint32_t propOffset) {
  bindByTable(backdropFields, iffLoadState.model->backdrop, stream, propOffset);
}

void bindObjectProperty(MemoryStream* stream, uint32_t propOffset) {
  IffScene* m = iffLoadState.model;
  bindByTable(objectFields, lastRecord(m->objects, m->objectCount), stream, propOffset);
}

void bindLightProperty(MemoryStream* stream, uint32_t propOffset) {
  IffScene* m = iffLoadState.model;
  bindByTable(lightFields, lastRecord(m->lights, m->lightCount), stream, propOffset);
}

void bindCameraProperty(MemoryStream* stream, uint32_t propOffset) {
  IffScene* m = iffLoadState.model;
  bindByTable(cameraFields, lastRecord(m->cameras, m->cameraCount), stream, propOffset);
}

void bindEmitterProperty(MemoryStream* stream, uint32_t propOffset) {
  IffScene* m = iffLoadState.model;
  bindByTable(emitterFields, lastRecord(m->emitters, m->emitterCount), stream, propOffset);
}

// The surface is the last one of the last scene object. The table is scanned until one slot
// accepts the name.
void bindSurfaceProperty(MemoryStream* stream, uint32_t propOffset) {
  IffScene* m = iffLoadState.model;
  IffSceneObject* so = lastRecord(m->sceneObjects, m->sceneObjectCount);
  IffSurface* surface = so ? lastRecord(so->surfaces, so->surfaceCount) : nullptr;
  const char* name = propName(stream, propOffset);
  if (!surface || !name) return;
  for (const SurfaceSlotName& s : surfaceSlotNames) {
    if (bindSurfaceSlotProperty(s.name, s.kind, stream, propOffset, name, &surface->slots[s.slot])) return;
  }
}

int bindSurfaceSlotProperty(const char* slotName, int32_t kind, MemoryStream* stream, uint32_t propOffset,
                            const char* propertyName, IffSurfaceSlot* slot) {
  // Set before the name test, so a slot that does not match still has its kind written.
  slot->kind = kind;
  if (strcmp(propertyName, slotName) == 0) {
    // A vector slot takes three words, for example BaseColor's three components. Float and integer
    // slots take one word, into words[0].
    int words = kind == SLOT_VECTOR ? 3 : 1;
    for (int k = 0; k < words; ++k) slot->words[k] = propIntAt(stream, propOffset, k);
    return 1;
  }
  int matched = 0;
  // For example, slotName "Bump" gives "Bump_tex_image". The shared buffer is overwritten by each
  // call, so the name is valid only until the next snprintf.
  snprintf(textureNameBuffer, sizeof textureNameBuffer, "%s_tex_image", slotName);
  if (strcmp(propertyName, textureNameBuffer) == 0) {
    // This points into the image; the string is not copied.
    slot->texImage = propValuePtr(stream, propOffset);
    matched = 1;
  }
  // No property name can match both suffixes, so at most one of the two branches fires. The
  // projection is read as a single integer.
  snprintf(textureNameBuffer, sizeof textureNameBuffer, "%s_tex_proj", slotName);
  if (strcmp(propertyName, textureNameBuffer) == 0) {
    slot->texProjection = int32_t(propInt(stream, propOffset));
    return 1;
  }
  return matched;
}
