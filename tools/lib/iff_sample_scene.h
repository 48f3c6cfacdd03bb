// iff_sample_scene: writes a complete IFF scene with every chunk kind for tests, benchmarks and
// fuzz seeds: scene settings with a camera channel, backdrop, object layers with source objects
// and surfaces (texture properties, shader nodes with parameters), lights, cameras, emitters and
// their channel groups, with channel values in mixed "VRUN"/"VDAT" runs.
#pragma once

#include <cstdint>
#include <vector>

#include "iff_writer.h"

struct IffSampleSceneSize {
  int objects = 2;   // object layers, two per source object
  int lights = 2;
  int cameras = 2;
  int emitters = 1;
  int frames = 61;   // frames 0 .. frames - 1 at 30 per second
  int runPeriod = 40; // item and light channels hold still, then move for `moving` frames of
  int moving = 20;    // every `runPeriod`: one "VRUN" and one "VDAT" per period
};

// The file bytes of a sample scene of the given size; empty when a group grew past the 16-bit
// chunk size.
std::vector<uint8_t> writeIffSampleScene(const IffSampleSceneSize& size);
