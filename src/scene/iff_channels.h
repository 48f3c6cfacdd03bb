// iff_channels: after a load, finds every channel of an IFF scene by the exporter's naming
// scheme of groups and channels and stores its offset in the record field reserved for it;
// links object layers to their source objects and reads each surface's shader nodes.
// A channel not found keeps 0 (no channel). Then completes the index of the channels' runs
// that sampling uses. Needs: iff_model, iff_run_index.
#pragma once

#include "scene/iff_model.h"

// Top-level group "Volq.World:" + item name holds an item's position, rotation and scale.
#define ITEM_GROUP_PREFIX "Volq.World:"

ChannelGroupNode* findTopGroup(const IffScene* scene, const char* name);
ChannelGroupNode* findSubgroup(const ChannelGroupNode* group, const char* name);
IffChannelRef findChannel(const ChannelGroupNode* group, const char* name);

// Position X/Y/Z, rotation H/P/B and scale X/Y/Z of `group` into `channels`.
void bindItemChannels(const ChannelGroupNode* group, IffChannelRef* channels);

void bindObjectChannels(IffScene* scene, IffObject* object);
void bindLightChannels(IffScene* scene, IffLight* light);
void bindSurfaceChannels(const ChannelGroupNode* sourceObjectGroup, IffSurface* surface);
// 0, or -1 when memory for a shader parameter ran out (the parameters found so far stay).
int bindSurfaceShaderNodes(ChannelGroupNode* surfaceGroup, IffSurface* surface);

// Binds the whole scene; 0.
int bindIffChannels(IffScene* scene);
