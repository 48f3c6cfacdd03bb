// iff_writer: writes IFF scene files ("FORM" ... "VOLQ") for tests, benchmarks and the sample
// demo: chunks opened and closed around their children (u32 sizes at the top level, u16 below),
// padded strings, typed properties, channel values as "VRUN"/"VDAT" runs, and raw chunks for
// broken files. The system itself only reads the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IffWriter {
  std::vector<uint8_t> bytes;
  std::vector<size_t> open;  // offsets of the size fields of the chunks still open
  bool sizeOverflow = false; // a chunk below the top level grew past 65535 bytes
};

// Property value types of "PROP".
enum IffPropType { IFF_PROP_INT = 1, IFF_PROP_FLOAT = 2, IFF_PROP_STRING = 3, IFF_PROP_VECTOR = 4,
                   IFF_PROP_INT_PAIR = 5, IFF_PROP_FLOAT_PAIR = 6 };

// Starts "FORM", its size and the form type "VOLQ" (or `formType`).
void iffBeginForm(IffWriter* w, const char* formType = "VOLQ");
// Closes every open chunk and the form; returns the file bytes.
std::vector<uint8_t> iffEndForm(IffWriter* w);

// Opens a chunk whose body is the chunks and data written until iffCloseChunk.
void iffOpenChunk(IffWriter* w, const char* id);
void iffCloseChunk(IffWriter* w);

// Raw data inside the open chunk.
void iffU32(IffWriter* w, uint32_t value);
void iffF32(IffWriter* w, float value);
void iffPaddedString(IffWriter* w, const std::string& text);

// A whole chunk with the given body (size from the body).
void iffRawChunk(IffWriter* w, const char* id, const std::vector<uint8_t>& body);
// "NAME" or "FNAM" (or any id) holding one padded string.
void iffStringChunk(IffWriter* w, const char* id, const std::string& text);

// "PROP" chunks.
void iffPropInt(IffWriter* w, const std::string& name, int32_t value);
void iffPropFloat(IffWriter* w, const std::string& name, float value);
void iffPropString(IffWriter* w, const std::string& name, const std::string& value);
void iffPropVector(IffWriter* w, const std::string& name, float x, float y, float z);
void iffPropIntPair(IffWriter* w, const std::string& name, int32_t a, int32_t b);
void iffPropFloatPair(IffWriter* w, const std::string& name, float a, float b);
// A property of any declared type with the given raw value words.
void iffPropWords(IffWriter* w, uint32_t type, const std::string& name, const std::vector<uint32_t>& words);

// "TYPE", "VRUN", "VDAT".
void iffTypeChunk(IffWriter* w, uint32_t type);
void iffVrun(IffWriter* w, uint32_t count, float value);
void iffVdat(IffWriter* w, const std::vector<float>& values);

// "VALS" with runs: equal neighbours (at least `minRun`) as "VRUN", the rest as "VDAT".
void iffValues(IffWriter* w, const std::vector<float>& values, size_t minRun = 3);
// "CHAN" with "NAME", "TYPE" 2 and the values.
void iffChannel(IffWriter* w, const std::string& name, const std::vector<float>& values);
// Opens "CGRP" with its "NAME"; close it with iffCloseChunk.
void iffOpenGroup(IffWriter* w, const std::string& name);
// "SCEN" named "scene" with the frame range and rate, and the render options when `withRenderOpts`.
void iffSceneInfo(IffWriter* w, int32_t frameStart, int32_t frameEnd, float fps,
                  bool withRenderOpts = false, int32_t renderOpts = 0);

// Writes the bytes to `path`; 0 or -1.
int iffWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
