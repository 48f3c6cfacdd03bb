// runtime_test_support: what the scene runtime tests share: a scratch directory made current,
// small .x meshes (a cube of one colour, an animated one), IFF scene pieces built with the
// writer, and a list of the engine's scene nodes.
#pragma once

#include <gtest/gtest.h>
#include <irrlicht/irrlicht.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "iff_writer.h"

// A fresh scratch directory named after the current test, made the current directory.
std::string enterTestScratch();

// A text .x cube of half size `half` whose material glows in (r, g, b) (0..1) without lights.
std::string cubeXText(float half, float r, float g, float b);

// The cube inside frame "Bone", moved by keys from (0, 0, 0) at frame 0 to (100, 0, 0) at 100.
std::string animatedCubeXText(float half);

// Writes `text` to `name` in the current directory.
void writeFileHere(const std::string& name, const std::string& text);

// Writes an image of w x h pixels of one colour (the engine picks the format by extension).
void writeImageHere(const std::string& name, int w, int h, irr::video::SColor colour);

// A whole IFF scene written to `name` in the current directory by `body` after "SCEN" with the
// frame range, rate and render options.
void writeIffSceneHere(const std::string& name, int frameEnd, float fps, int renderOpts,
                       const std::function<void(IffWriter*)>& body);

// One value on every frame of the scene being written.
std::vector<float> iffHold(float value);

// "OBJE" of layer `layer` of the source `source` (file source.lwo); numPoints 0 makes it null.
void iffObjectLayer(IffWriter* w, const std::string& name, const std::string& source,
                    int numPoints = 8, int shadowOpts = 0);

// A top-level group of channels, each with its per-frame values.
void iffChannelGroup(IffWriter* w, const std::string& name,
                     const std::vector<std::pair<std::string, std::vector<float>>>& channels);

// "Volq.World:" + item: position, rotation (radians) and scale channels that hold still.
void iffItemAt(IffWriter* w, const std::string& item, float x, float y, float z, float h = 0,
               float p = 0, float b = 0, float scale = 1);

// "CAME" with a field of view of `fovDegrees` on both axes.
void iffCamera(IffWriter* w, const std::string& name, float fovDegrees);

// The scene node ids are not used: nodes of the scene root that are of `type`.
int countRootNodes(irr::scene::ESCENE_NODE_TYPE type);
