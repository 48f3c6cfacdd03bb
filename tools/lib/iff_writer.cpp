// iff_writer: big-endian chunk writing with sizes patched when a chunk closes.
#include "iff_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes the most significant byte first (big-endian).
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// Keeps only the low `bytes` bytes of `v`: in a 2-byte field, 0x12345 is stored as 0x2345.
void patch(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

uint32_t floatBits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

// Depth of the chunk about to be opened: 0 directly in the form.
bool atTopLevel(const IffWriter* w) { return w->open.size() <= 1; }

}  // namespace

void iffBeginForm(IffWriter* w, const char* formType) {
  w->bytes.clear();
  w->open.clear();
  put32(w->bytes, 0x464F524Du);  // "FORM"
  // open[0] is the form's size field. iffCloseChunk never pops it, so the form stays open until
  // iffEndForm patches it.
  w->open.push_back(w->bytes.size());
  put32(w->bytes, 0);
  // `formType` must have at least four characters, and only the first four are written.
  for (int i = 0; i < 4; ++i) w->bytes.push_back(uint8_t(formType[i]));
}

std::vector<uint8_t> iffEndForm(IffWriter* w) {
  while (w->open.size() > 1) iffCloseChunk(w);
  if (!w->open.empty()) {
    // The size counts everything after the size field: an empty form of 12 bytes gets 4, the form
    // type alone.
    patch(w->bytes, w->open[0], uint32_t(w->bytes.size() - w->open[0] - 4), 4);
    w->open.clear();
  }
  // Returns a copy. Because `open` is now empty, a second call returns the same bytes without
  // patching again.
  return w->bytes;
}

void iffOpenChunk(IffWriter* w, const char* id) {
  // This is decided before the push. With only the form open, the chunk is top-level and gets a
  // 4-byte size; deeper chunks get a 2-byte one. The field is written as zero and patched on
  // close.
  bool top = atTopLevel(w);
  for (int i = 0; i < 4; ++i) w->bytes.push_back(uint8_t(id[i]));
  w->open.push_back(w->bytes.size());
  if (top) {
    put32(w->bytes, 0);
  } else {
    w->bytes.push_back(0);
    w->bytes.push_back(0);
  }
}

void iffCloseChunk(IffWriter* w) {
  if (w->open.size() <= 1) return;
  size_t at = w->open.back();
  w->open.pop_back();
  // If only the form is left after the pop, the closed chunk was top-level. The size counts the
  // body after the field: a nested "NAME" holding "ab" gets 4.
  bool top = w->open.size() == 1;
  int field = top ? 4 : 2;
  size_t size = w->bytes.size() - at - field;
  // Only 16-bit fields are checked, and the flag stays set once any nested chunk overflows.
  if (!top && size > 0xFFFF) w->sizeOverflow = true;
  patch(w->bytes, at, uint32_t(size), field);
}

void iffU32(IffWriter* w, uint32_t value) { put32(w->bytes, value); }

void iffF32(IffWriter* w, float value) { put32(w->bytes, floatBits(value)); }

void iffPaddedString(IffWriter* w, const std::string& text) {
  w->bytes.insert(w->bytes.end(), text.begin(), text.end());
  w->bytes.push_back(0);
  // A pad byte keeps the length even: "abc" takes 4 bytes, "ab" takes 4 and "" takes 2.
  if ((text.size() + 1) & 1) w->bytes.push_back(0);
}

void iffRawChunk(IffWriter* w, const char* id, const std::vector<uint8_t>& body) {
  iffOpenChunk(w, id);
  w->bytes.insert(w->bytes.end(), body.begin(), body.end());
  iffCloseChunk(w);
}

void iffStringChunk(IffWriter* w, const char* id, const std::string& text) {
  iffOpenChunk(w, id);
  iffPaddedString(w, text);
  iffCloseChunk(w);
}

// The body is the type word, the padded name, then the value words; iffPropString writes a second
// padded string in place of the words.
void iffPropWords(IffWriter* w, uint32_t type, const std::string& name, const std::vector<uint32_t>& words) {
  iffOpenChunk(w, "PROP");
  iffU32(w, type);
  iffPaddedString(w, name);
  for (uint32_t word : words) iffU32(w, word);
  iffCloseChunk(w);
}

void iffPropInt(IffWriter* w, const std::string& name, int32_t value) {
  iffPropWords(w, IFF_PROP_INT, name, {uint32_t(value)});
}

void iffPropFloat(IffWriter* w, const std::string& name, float value) {
  iffPropWords(w, IFF_PROP_FLOAT, name, {floatBits(value)});
}

void iffPropString(IffWriter* w, const std::string& name, const std::string& value) {
  iffOpenChunk(w, "PROP");
  iffU32(w, IFF_PROP_STRING);
  iffPaddedString(w, name);
  iffPaddedString(w, value);
  iffCloseChunk(w);
}

void iffPropVector(IffWriter* w, const std::string& name, float x, float y, float z) {
  iffPropWords(w, IFF_PROP_VECTOR, name, {floatBits(x), floatBits(y), floatBits(z)});
}

void iffPropIntPair(IffWriter* w, const std::string& name, int32_t a, int32_t b) {
  iffPropWords(w, IFF_PROP_INT_PAIR, name, {uint32_t(a), uint32_t(b)});
}

void iffPropFloatPair(IffWriter* w, const std::string& name, float a, float b) {
  iffPropWords(w, IFF_PROP_FLOAT_PAIR, name, {floatBits(a), floatBits(b)});
}

void iffTypeChunk(IffWriter* w, uint32_t type) {
  iffOpenChunk(w, "TYPE");
  iffU32(w, type);
  iffCloseChunk(w);
}

void iffVrun(IffWriter* w, uint32_t count, float value) {
  iffOpenChunk(w, "VRUN");
  iffU32(w, count);
  iffF32(w, value);
  iffCloseChunk(w);
}

void iffVdat(IffWriter* w, const std::vector<float>& values) {
  iffOpenChunk(w, "VDAT");
  iffU32(w, uint32_t(values.size()));
  for (float v : values) iffF32(w, v);
  iffCloseChunk(w);
}

void iffValues(IffWriter* w, const std::vector<float>& values, size_t minRun) {
  iffOpenChunk(w, "VALS");
  std::vector<float> pending;
  size_t i = 0;
  while (i < values.size()) {
    size_t j = i + 1;
    while (j < values.size() && memcmp(&values[j], &values[i], 4) == 0) ++j;
    // Shorter stretches collect in `pending` and go out as one "VDAT", either before the next
    // "VRUN" or at the end. For example, [1,1,1,2,3,3] with minRun 3 gives VRUN 3 of 1, then VDAT
    // [2,3,3]. Empty input leaves "VALS" empty.
    if (j - i >= minRun) {
      if (!pending.empty()) iffVdat(w, pending);
      pending.clear();
      iffVrun(w, uint32_t(j - i), values[i]);
    } else {
      pending.insert(pending.end(), values.begin() + long(i), values.begin() + long(j));
    }
    i = j;
  }
  if (!pending.empty()) iffVdat(w, pending);
  iffCloseChunk(w);
}

void iffChannel(IffWriter* w, const std::string& name, const std::vector<float>& values) {
  iffOpenChunk(w, "CHAN");
  iffStringChunk(w, "NAME", name);
  iffTypeChunk(w, 2);
  iffValues(w, values);
  iffCloseChunk(w);
}

// Leaves "CGRP" open after its "NAME" so that the caller's chunks go inside it.
void iffOpenGroup(IffWriter* w, const std::string& name) {
  iffOpenChunk(w, "CGRP");
  iffStringChunk(w, "NAME", name);
}

void iffSceneInfo(IffWriter* w, int32_t frameStart, int32_t frameEnd, float fps, bool withRenderOpts,
                  int32_t renderOpts) {
  iffOpenChunk(w, "SCEN");
  iffStringChunk(w, "NAME", "scene");
  iffOpenChunk(w, "PRPS");
  iffPropInt(w, "frameStart", frameStart);
  iffPropInt(w, "frameEnd", frameEnd);
  iffPropFloat(w, "framesPerSecond", fps);
  if (withRenderOpts) iffPropInt(w, "renderOpts", renderOpts);
  iffCloseChunk(w);
  iffCloseChunk(w);
}

int iffWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return -1;
  size_t written = fwrite(bytes.data(), 1, bytes.size(), f);
  // The close result is checked because buffered bytes are written there; any failure gives -1.
  int closed = fclose(f);
  return written == bytes.size() && closed == 0 ? 0 : -1;
}
