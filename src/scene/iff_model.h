// iff_model: the in-memory model of one IFF scene file, built by the chunk callback while the
// reader walks the file. Names and string values point into the file image; channels are
// offsets of "VALS" bodies in it (0: no channel). The image lives as long as the model. The
// channels' runs are noted for the run index as they are read. Needs: memory_stream,
// iff_reader, iff_run_index.
#pragma once

#include <cstdint>

#include "scene/memory_stream.h"

// Offset of a channel's "VALS" body in the image; 0 means no channel.
typedef uint32_t IffChannelRef;

// Channel slots of an item, in this order.
enum IffItemChannel {
  ITEM_POSITION_X, ITEM_POSITION_Y, ITEM_POSITION_Z,
  ITEM_ROTATION_H, ITEM_ROTATION_P, ITEM_ROTATION_B,
  ITEM_SCALE_X, ITEM_SCALE_Y, ITEM_SCALE_Z,
  ITEM_CHANNEL_COUNT
};

#define IFF_SURFACE_SLOTS 39

struct IffChannel {
  const char* name;
  uint32_t type;             // stored, not interpreted
  IffChannelRef valsOffset;
};

struct ChannelGroupNode {
  const char* name;
  int32_t channelCount;
  IffChannel* channels;
  int32_t subgroupCount;
  ChannelGroupNode* subgroups;
};

struct IffSceneInfo {
  const char* name;
  const char* fileName;
  int32_t frameStart;
  int32_t frameEnd;
  float framesPerSecond;
  int32_t renderOpts;
  IffChannel sceneChannel;       // the camera in use, per frame
  IffChannelRef cameraSelector;  // "CameraSelector" of the group "MC"
};

struct IffBackdrop {
  int32_t type;
  float zenith[3], sky[3], ground[3], nadir[3];
  float squeeze[2];
};

struct IffSceneObject;

struct IffObject {
  const char* name;
  const char* fileName;
  int32_t numPoints, numPolygons, shadowOpts, flags;
  IffSceneObject* sceneObject;
  ChannelGroupNode* group;
  IffChannelRef channels[ITEM_CHANNEL_COUNT];
};

struct IffLight {
  const char* name;
  float ambient[3];
  IffChannelRef ambientChannels[3];
  int32_t type, shadowType;
  float coneAngles[2];  // radians
  IffChannelRef coneAngleChannel, edgeAngleChannel;
  int32_t flags;
  float range;
  IffChannelRef rangeChannel;
  int32_t falloff;
  float rawColor[3];
  IffChannelRef colorChannels[3];
  float intensity;
  IffChannelRef intensityChannel;
  float shadowColor[3];
  ChannelGroupNode* group;
  IffChannelRef channels[ITEM_CHANNEL_COUNT];
};

struct IffCamera {
  const char* name;
  float zoomFactor;
  IffChannelRef zoomFactorChannel;
  float focalLength, focalDistance, fStop, blurLength;
  float fovAngles[2];  // radians
  int32_t flags;
  int32_t resolution[2];
  float pixelAspect, separation;
  ChannelGroupNode* group;
  IffChannelRef channels[ITEM_CHANNEL_COUNT];
};

// Kinds of a surface slot.
enum SurfaceSlotKind { SLOT_VECTOR = 0, SLOT_FLOAT = 1, SLOT_INTEGER = 2 };

// One property slot; a float or integer slot keeps its channel in words[1].
struct IffSurfaceSlot {
  int32_t kind;
  uint32_t words[3];
  IffChannelRef vectorChannels[3];
  int32_t texProjection;
  const char* texImage;
};

struct IffShaderParam {
  char name[68];
  IffChannelRef scalarChannel;
};

struct IffSurface {
  const char* name;
  IffSurfaceSlot slots[IFF_SURFACE_SLOTS];
  int32_t hasShader;
  char shaderFile[64], vertexFunction[64], pixelFunction[64];
  int32_t shaderParamCount;
  IffShaderParam* shaderParams;
  ChannelGroupNode* nodesGroup;
  ChannelGroupNode* surfaceGroup;
  uint64_t emptySlots;  // bit n: slot n carries nothing; noted when the channels are bound
};

struct IffSceneObject {
  const char* name;
  const char* fileName;
  int32_t surfaceCount;
  IffSurface* surfaces;
};

struct IffEmitter {
  const char* name;
  float generatorSize[3], centerPosition[3];
  int32_t particleLimit;
  float velocity[3], gravity[3];
  float birthRate;
  float lifeTime[2];
  float explosion, velocityP;
  int32_t startFrame, fixed;
  float weight[2], resistance[2], size[2];
  float hyperVoxelParticleSize;
  const char* hyperVoxelImage;
  ChannelGroupNode* group;
  IffChannelRef channels[ITEM_CHANNEL_COUNT];
};

struct IffRunIndex;

struct IffScene {
  MemoryStream* stream;
  IffSceneInfo* scene;
  IffBackdrop* backdrop;
  int32_t objectCount;
  IffObject* objects;
  int32_t lightCount;
  IffLight* lights;
  int32_t cameraCount;
  IffCamera* cameras;
  int32_t sceneObjectCount;
  IffSceneObject* sceneObjects;
  int32_t emitterCount;
  IffEmitter* emitters;
  int32_t groupCount;
  ChannelGroupNode* groups;
  IffRunIndex* runIndex;  // made when the channels are bound; nullptr: values are walked to
};

// The process-wide state of the load that runs.
struct IffLoadState {
  IffScene* model;
  int32_t objectCapacity, lightCapacity, cameraCapacity, sceneObjectCapacity, emitterCapacity,
      groupCapacity;
  int32_t depth;
  uint32_t parentByDepth[10];
  ChannelGroupNode* currentGroup;
  int32_t outOfMemory;  // a growth step failed; the load is refused
};

extern IffLoadState iffLoadState;

// Reads and builds the model of the scene file at `path` (channels not yet bound), or nullptr.
IffScene* loadIffScene(const char* path);

// Releases the model, its records and arrays, its channel-group tree and the file image.
void freeIffScene(IffScene* model);

// Releases a group's channels and subgroups (recursively), not the group record itself.
void freeChannelGroupTree(ChannelGroupNode* group);

// The chunk callback that builds the model in iffLoadState.
int onIffChunk(MemoryStream* stream, int depth, uint32_t parentId, uint32_t chunkId, uint32_t bodyOffset,
               uint32_t size);

// Appends a zeroed record for a top-level chunk of a kind that has an array.
void addIffTopLevelRecord(IffScene* model, uint32_t chunkId);

// Handlers for the children of "OBJE", "SOBJ", "SURF", "CGRP" and "CHAN".
void onIffObjectChunk(IffScene* model, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset);
void onIffSceneObjectChunk(IffScene* model, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset);
void onIffSurfaceChunk(IffScene* model, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset);
void onIffChannelGroupChunk(IffScene* model, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset);
void onIffChannelChunk(IffScene* model, MemoryStream* stream, uint32_t chunkId, uint32_t bodyOffset);

// Writes the property whose "PROP" body starts at `bodyOffset` into the record that owns it.
void onIffProperty(MemoryStream* stream, uint32_t bodyOffset, uint32_t chunkId);

// The string that a "NAME"/"FNAM" body at `bodyOffset` holds, or nullptr.
const char* iffChunkString(MemoryStream* stream, uint32_t bodyOffset);
