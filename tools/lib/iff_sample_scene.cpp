// iff_sample_scene: the sample scene's chunks, built from the writer's pieces.
#include "iff_sample_scene.h"

#include <cmath>
#include <string>

namespace {

// Values that hold still for a while, then move for `moving` of every `period` frames, then
// hold again: mixed runs.
std::vector<float> mixedValues(int frames, float base, float step, int period = 40, int moving = 20) {
  // Every frame starts at `base`, so frames 0 to 9 hold `base` before the first moving phase.
  std::vector<float> v(size_t(frames), base);
  for (int f = 0; f < frames; ++f) {
    int phase = f % period;
    // The moving value follows the absolute frame, not the phase, so each moving stretch jumps to
    // base + step * f. With the defaults and Position.X of object 0 (base 0, step 0.5), frames 0-9
    // are 0, frames 10-29 climb from 5 to 14.5, frames 30-49 repeat 14.5 and frames 50-60 climb
    // from 25. iffValues then writes VRUN 10, VDAT 19, VRUN 21 (frame 29 joins the held run) and
    // VDAT 11.
    if (phase >= 10 && phase < 10 + moving) v[size_t(f)] = base + step * float(f);
    else if (f > 0) v[size_t(f)] = v[size_t(f - 1)];
  }
  return v;
}

// With a period of 10 or less, no phase reaches 10 and the channel stays constant. The period is
// therefore raised to at least 11, which keeps one moving frame per period when `moving` is
// positive.
std::vector<float> mixedValues(const IffSampleSceneSize& size, float base, float step) {
  return mixedValues(size.frames, base, step, size.runPeriod > 10 ? size.runPeriod : 11, size.moving);
}

// Surface channels sit in groups below the top level, whose sizes are 16-bit: they move
// less often so that long scenes still fit.
std::vector<float> surfaceValues(int frames, float base, float step) { return mixedValues(frames, base, step, 200, 8); }

// Writes one top-level "CGRP" named "Volq.World:" plus the item, with six position and rotation
// channels and, when `withScale`, three scale channels. `seed` shifts the bases so that items
// differ. Scale.Z has step 0, so it comes out as a single "VRUN".
void itemGroup(IffWriter* w, const IffSampleSceneSize& size, const std::string& item, int frames, float seed,
               bool withScale) {
  iffOpenGroup(w, "Volq.World:" + item);
  iffChannel(w, "Position.X", mixedValues(size, seed, 0.5f));
  iffChannel(w, "Position.Y", mixedValues(size, -seed, 0.25f));
  iffChannel(w, "Position.Z", mixedValues(size, 2.0f * seed, -0.1f));
  iffChannel(w, "Rotation.H", mixedValues(size, 0.1f * seed, 0.01f));
  iffChannel(w, "Rotation.P", mixedValues(size, 0.0f, 0.005f));
  iffChannel(w, "Rotation.B", mixedValues(size, 0.05f, -0.002f));
  if (withScale) {
    iffChannel(w, "Scale.X", mixedValues(size, 1.0f, 0.001f));
    iffChannel(w, "Scale.Y", mixedValues(size, 1.0f, 0.002f));
    iffChannel(w, "Scale.Z", mixedValues(size, 1.0f, 0.0f));
  }
  // Each iffOpenGroup needs this matching close, or the chunks that follow would land inside the
  // group.
  iffCloseChunk(w);
}

std::string sourceName(int s) { return "rock" + std::to_string(s); }

}  // namespace

std::vector<uint8_t> writeIffSampleScene(const IffSampleSceneSize& size) {
  IffWriter w;
  iffBeginForm(&w);
  int frames = size.frames;
  // Two layers share each source object, rounded up: 3 objects give rock0 (layers 0 and 1) and
  // rock1 (layer 2), matching sourceName(i / 2) below.
  int sources = (size.objects + 1) / 2;

  // "SCEN" sits directly in the form, so it gets a 32-bit size; every chunk inside it gets a
  // 16-bit one.
  iffOpenChunk(&w, "SCEN");
  iffStringChunk(&w, "NAME", "sample");
  iffStringChunk(&w, "FNAM", "sample.lws");
  iffOpenChunk(&w, "PRPS");
  iffPropInt(&w, "frameStart", 0);
  iffPropInt(&w, "frameEnd", frames - 1);
  iffPropFloat(&w, "framesPerSecond", 30.0f);
  iffPropInt(&w, "renderOpts", 1);
  iffPropInt(&w, "frameStep", 1);  // known to the exporter, not to the model
  iffCloseChunk(&w);
  // Built by hand rather than with iffChannel because this channel uses "TYPE" 3 instead of 2.
  iffOpenChunk(&w, "CHAN");
  iffStringChunk(&w, "NAME", "Camera");
  iffTypeChunk(&w, 3);
  std::vector<float> cameraUsed(size_t(frames), 0.0f);
  // From the middle frame on, the value is 1 when there are two or more cameras, else 0. For 61
  // frames that gives VRUN 30 of 0 and VRUN 31 of 1; with one camera it gives a single VRUN of 61
  // zeros.
  for (int f = frames / 2; f < frames; ++f) cameraUsed[size_t(f)] = float(size.cameras > 1 ? 1 : 0);
  iffValues(&w, cameraUsed);
  // The first close ends "CHAN" and the second ends "SCEN".
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  iffOpenChunk(&w, "BKDR");
  iffOpenChunk(&w, "PRPS");
  iffPropInt(&w, "type", 1);
  iffPropVector(&w, "zenith", 0.1f, 0.2f, 0.3f);
  iffPropVector(&w, "sky", 0.4f, 0.5f, 0.6f);
  iffPropVector(&w, "ground", 0.7f, 0.8f, 0.9f);
  iffPropVector(&w, "nadir", 0.25f, 0.5f, 0.75f);
  iffPropFloatPair(&w, "squeeze", 2.0f, 3.0f);
  iffCloseChunk(&w);
  iffCloseChunk(&w);

  for (int i = 0; i < size.objects; ++i) {
    iffOpenChunk(&w, "OBJE");
    // Object 3 is named "rock1:Layer2", and its channel group further down uses the same name.
    iffStringChunk(&w, "NAME", sourceName(i / 2) + ":Layer" + std::to_string(1 + i % 2));
    // The escape writes one backslash into the file. "SOBJ" below repeats this name so that layers
    // and their source objects match.
    iffStringChunk(&w, "FNAM", "objects\\" + sourceName(i / 2) + ".lwo");
    iffOpenChunk(&w, "PRPS");
    iffPropInt(&w, "numPoints", 8 + i);
    iffPropInt(&w, "numPolygons", 6 + i);
    iffPropInt(&w, "shadowOpts", 2);
    iffPropInt(&w, "flags", i);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  for (int i = 0; i < size.lights; ++i) {
    iffOpenChunk(&w, "LIGH");
    iffStringChunk(&w, "NAME", "Light" + std::to_string(i));
    iffOpenChunk(&w, "PRPS");
    iffPropVector(&w, "ambient", 0.1f, 0.1f, 0.1f);
    // Light types cycle 0 to 4 and falloff alternates, so five lights cover every type value.
    iffPropInt(&w, "type", i % 5);
    iffPropInt(&w, "shadowType", 1);
    iffPropFloatPair(&w, "coneAngles", 0.5f, 0.1f);
    iffPropInt(&w, "flags", 4);
    iffPropFloat(&w, "range", 25.0f);
    iffPropInt(&w, "falloff", i % 2);
    iffPropVector(&w, "rawColor", 1.0f, 0.9f, 0.8f);
    iffPropFloat(&w, "intensity", 0.75f);
    iffPropVector(&w, "shadowColor", 0.0f, 0.0f, 0.1f);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  for (int i = 0; i < size.cameras; ++i) {
    iffOpenChunk(&w, "CAME");
    iffStringChunk(&w, "NAME", "Camera" + std::to_string(i));
    iffOpenChunk(&w, "PRPS");
    iffPropFloat(&w, "zoomFactor", 3.2f);
    iffPropFloatPair(&w, "fovAngles", 0.6f, 0.45f);
    iffPropIntPair(&w, "resolution", 640, 480);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  for (int i = 0; i < size.emitters; ++i) {
    iffOpenChunk(&w, "FXEM");
    iffStringChunk(&w, "NAME", "Emitter" + std::to_string(i));
    iffOpenChunk(&w, "PRPS");
    iffPropVector(&w, "GeneratorSize", 1.0f, 2.0f, 3.0f);
    iffPropInt(&w, "ParticleLimit", 500 + i);
    iffPropVector(&w, "Velocity", 0.0f, 1.0f, 0.0f);
    iffPropFloat(&w, "VelocityP", 2.0f);
    iffPropVector(&w, "Gravity", 0.0f, -9.8f, 0.0f);
    iffPropFloat(&w, "BirthRate", 40.0f);
    iffPropFloatPair(&w, "LifeTime", 60.0f, 0.0f);
    iffPropFloat(&w, "Explosion", 0.5f);
    iffPropInt(&w, "StartFrame", 10);
    iffPropInt(&w, "Fixed", 1);
    iffPropFloat(&w, "HyperVoxelParticleSize", 0.2f);
    iffPropString(&w, "HyperVoxelImage", "spark.png");
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  for (int s = 0; s < sources; ++s) {
    iffOpenChunk(&w, "SOBJ");
    iffStringChunk(&w, "FNAM", "objects\\" + sourceName(s) + ".lwo");
    iffStringChunk(&w, "NAME", sourceName(s));
    const char* surfaces[] = {"Stone", "Moss"};
    for (const char* surface : surfaces) {
      iffOpenChunk(&w, "SURF");
      iffStringChunk(&w, "NAME", surface);
      iffOpenChunk(&w, "PRPS");
      iffPropVector(&w, "BaseColor", 0.5f, 0.4f, 0.3f);
      iffPropString(&w, "BaseColor_tex_image", "images\\stone.png");
      iffPropInt(&w, "BaseColor_tex_proj", 5);
      iffPropFloat(&w, "Diffuse", 0.8f);
      iffPropFloat(&w, "Transparency", 0.25f);
      iffPropFloat(&w, "Bump", 1.0f);
      iffPropString(&w, "Bump_tex_image", "images\\bump.png");
      iffPropFloat(&w, "GlowIntensity", 0.3f);
      iffPropInt(&w, "Sidedness", 1);
      iffCloseChunk(&w);
      iffCloseChunk(&w);
    }
    iffCloseChunk(&w);
  }

  iffOpenGroup(&w, "MC");
  std::vector<float> selector(size_t(frames), 0.0f);
  // Integer division spreads the frames over camera indices 0 to cameras - 1. With 61 frames and 2
  // cameras, frames 0-30 give 0 and frames 31-60 give 1, one frame later than the switch in the
  // scene's camera channel.
  for (int f = 0; f < frames; ++f) selector[size_t(f)] = float((f * size.cameras) / (frames > 0 ? frames : 1));
  iffChannel(&w, "CameraSelector", selector);
  iffCloseChunk(&w);
  iffOpenGroup(&w, "Global");
  iffChannel(&w, "AmbientColor.R", mixedValues(size, 0.2f, 0.01f));
  iffChannel(&w, "AmbientColor.G", mixedValues(size, 0.2f, 0.0f));
  iffChannel(&w, "AmbientColor.B", mixedValues(size, 0.3f, -0.01f));
  iffCloseChunk(&w);
  for (int i = 0; i < size.objects; ++i) {
    itemGroup(&w, size, sourceName(i / 2) + ":Layer" + std::to_string(1 + i % 2), frames, float(i), true);
  }
  for (int i = 0; i < size.lights; ++i) {
    std::string name = "Light" + std::to_string(i);
    // Each light gets two top-level groups: its motion under "Volq.World:LightN" and its light
    // channels under the bare "LightN". Cameras below follow the same pattern.
    itemGroup(&w, size, name, frames, float(i) + 0.5f, false);
    iffOpenGroup(&w, name);
    iffChannel(&w, "Range", mixedValues(size, 10.0f, -0.5f));
    iffChannel(&w, "Color.R", mixedValues(size, 0.9f, 0.02f));
    iffChannel(&w, "Color.G", mixedValues(size, 0.5f, 0.0f));
    iffChannel(&w, "Color.B", mixedValues(size, 0.1f, -0.01f));
    iffChannel(&w, "Intensity", mixedValues(size, 1.0f, 0.01f));
    iffChannel(&w, "ConeAngle", mixedValues(size, 0.4f, 0.001f));
    iffChannel(&w, "EdgeAngle", mixedValues(size, 0.1f, 0.0f));
    iffCloseChunk(&w);
  }
  for (int i = 0; i < size.cameras; ++i) {
    std::string name = "Camera" + std::to_string(i);
    itemGroup(&w, size, name, frames, float(i) - 1.0f, false);
    iffOpenGroup(&w, name);
    iffChannel(&w, "ZoomFactor", mixedValues(size, 3.2f, 0.01f));
    iffCloseChunk(&w);
  }
  for (int i = 0; i < size.emitters; ++i) itemGroup(&w, size, "Emitter" + std::to_string(i), frames, float(i), true);

  // This group is top-level and has a 32-bit size, but each source group inside it has a 16-bit
  // size. That is why these channels use surfaceValues: for 61 frames and a nonzero step, each
  // comes out as VRUN 10, VDAT 7, VRUN 44.
  iffOpenGroup(&w, "Surfaces");
  for (int s = 0; s < sources; ++s) {
    iffOpenGroup(&w, sourceName(s));
    const char* surfaces[] = {"Stone", "Moss"};
    for (const char* surface : surfaces) {
      iffOpenGroup(&w, surface);
      iffChannel(&w, "Color.R", surfaceValues(frames, 0.5f, 0.01f));
      iffChannel(&w, "Color.G", surfaceValues(frames, 0.4f, 0.0f));
      iffChannel(&w, "Color.B", surfaceValues(frames, 0.3f, -0.01f));
      iffChannel(&w, "Diffuse", surfaceValues(frames, 0.8f, -0.005f));
      iffChannel(&w, "Transparency", surfaceValues(frames, 0.25f, 0.005f));
      iffChannel(&w, "GlowIntensity", surfaceValues(frames, 0.3f, 0.0f));
      iffOpenGroup(&w, "Nodes");
      // The first three node groups hold only their "NAME"; each parameter node holds one "Scalar"
      // channel.
      iffOpenGroup(&w, "Shader:glow.hlsl (1)");
      iffCloseChunk(&w);
      iffOpenGroup(&w, "ShaderVertexFunction:vsMain (2)");
      iffCloseChunk(&w);
      iffOpenGroup(&w, "ShaderPixelFunction:psMain (3)");
      iffCloseChunk(&w);
      iffOpenGroup(&w, "ShaderParam:offset (4)");
      iffChannel(&w, "Scalar", surfaceValues(frames, 0.0f, 0.1f));
      iffCloseChunk(&w);
      iffOpenGroup(&w, "ShaderParam:alpha (5)");
      iffChannel(&w, "Scalar", surfaceValues(frames, 1.0f, -0.01f));
      iffCloseChunk(&w);
      iffCloseChunk(&w);  // Nodes
      iffCloseChunk(&w);  // surface
    }
    iffCloseChunk(&w);  // source object
  }
  iffCloseChunk(&w);  // Surfaces
  std::vector<uint8_t> bytes = iffEndForm(&w);
  // A nested size above 65535 would be patched with only its low 16 bits, so any overflow makes
  // the whole result empty.
  if (w.sizeOverflow) bytes.clear();
  return bytes;
}
