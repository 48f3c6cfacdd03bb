// iff_reader: the chunk walk with its size checks.
#include "scene/iff_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Called for every chunk header before its body is read, including ids that have no rule. Left
// null, the walk only checks sizes.
IffChunkCallback iffChunkCallback = nullptr;

namespace {

// When set, fatalError passes the message here and returns instead of ending the process.
IffFatalHandler fatalHandler = nullptr;
// Holds the last fatal message, cut to 1023 characters by vsnprintf.
char fatalMessage[1024];

const int64_t WALK_FAILED = -1;

// A chunk is checked against this size before its body is touched.
uint32_t imageSize(MemoryStream* s) { return s->state->size; }

// Packs four bytes with the first in the high bits. For example, bytes 12 34 56 78 give
// 0x12345678.
uint32_t readId(MemoryStream* s) {
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id = (id << 8) | uint8_t(s->getc(s));
  return id;
}

// Child sizes are 16-bit, so a child body below the top level holds at most 65535 bytes.
uint32_t readBigU16(MemoryStream* s) {
  uint8_t b[2];
  s->read(b, 1, 2, s);
  return (uint32_t(b[0]) << 8) | b[1];
}

uint32_t readBigU32(MemoryStream* s) {
  uint32_t v;
  readSwapped32(s, &v, 1);
  return v;
}

// Reports a structural fault of the file; the walk then stops.
int64_t refuse(const char* why, uint32_t id, uint32_t offset) {
  char name[5];
  for (int i = 0; i < 4; ++i) {
    char c = char((id >> (24 - 8 * i)) & 0xff);
    name[i] = (c >= 32 && c < 127) ? c : '?';
  }
  name[4] = 0;
  fprintf(stderr, "Broken VOLQ scene file: %s (chunk \"%s\" at offset %u)\n", why, name, offset);
  return WALK_FAILED;
}

// Bytes a padded string at the stream position takes, or -1 when it has no terminator.
int64_t paddedStringBytes(MemoryStream* s, uint32_t at) {
  MemoryStreamState* st = s->state;
  if (at >= st->size) return -1;
  const void* nul = memchr(st->image + at, 0, st->size - at);
  if (!nul) return -1;
  int64_t count = static_cast<const uint8_t*>(nul) - (st->image + at) + 1;
  return count + (count & 1);
}

enum ChildKind { CHILD_NAME, CHILD_FNAM, CHILD_PROP, CHILD_PRPS, CHILD_CHAN, CHILD_SURF, CHILD_CGRP,
                 CHILD_TYPE, CHILD_VALS, CHILD_VRUN, CHILD_VDAT, CHILD_END };

struct ChildRule {
  uint32_t id;
  ChildKind kind;
};

// Children absent from a rule table are still reported to the callback, then skipped by their
// declared size.
const ChildRule scenRules[] = {{iffId("NAME"), CHILD_NAME}, {iffId("FNAM"), CHILD_FNAM},
                               {iffId("PRPS"), CHILD_PRPS}, {iffId("CHAN"), CHILD_CHAN}, {0, CHILD_END}};
const ChildRule bkdrRules[] = {{iffId("PRPS"), CHILD_PRPS}, {0, CHILD_END}};
const ChildRule objeRules[] = {{iffId("NAME"), CHILD_NAME}, {iffId("FNAM"), CHILD_FNAM},
                               {iffId("PRPS"), CHILD_PRPS}, {0, CHILD_END}};
const ChildRule namedRules[] = {{iffId("NAME"), CHILD_NAME}, {iffId("PRPS"), CHILD_PRPS}, {0, CHILD_END}};
const ChildRule sobjRules[] = {{iffId("FNAM"), CHILD_FNAM}, {iffId("NAME"), CHILD_NAME},
                               {iffId("SURF"), CHILD_SURF}, {0, CHILD_END}};
const ChildRule cgrpRules[] = {{iffId("NAME"), CHILD_NAME}, {iffId("CGRP"), CHILD_CGRP},
                               {iffId("CHAN"), CHILD_CHAN}, {0, CHILD_END}};
const ChildRule chanRules[] = {{iffId("NAME"), CHILD_NAME}, {iffId("TYPE"), CHILD_TYPE},
                               {iffId("VALS"), CHILD_VALS}, {0, CHILD_END}};
const ChildRule valsRules[] = {{iffId("VRUN"), CHILD_VRUN}, {iffId("VDAT"), CHILD_VDAT}, {0, CHILD_END}};
const ChildRule prpsRules[] = {{iffId("PROP"), CHILD_PROP}, {0, CHILD_END}};

// Reads one child body of a known kind; `depth` is the child's own depth.
int64_t readChild(MemoryStream* s, ChildKind kind, int depth, uint32_t size) {
  switch (kind) {
    case CHILD_NAME: return read_name(s, size);
    case CHILD_FNAM: return read_fnam(s, size);
    case CHILD_PROP: return read_prop(s, size);
    case CHILD_PRPS: return readPrps(s, depth + 1, size);
    case CHILD_CHAN: return readChan(s, depth + 1, size);
    case CHILD_SURF: return readSurf(s, size);
    case CHILD_CGRP: return readCgrp(depth + 1, size, s);
    case CHILD_TYPE: return readType(s);
    case CHILD_VALS: return readVals(s, depth + 1, size);
    case CHILD_VRUN: return readVrun(s);
    case CHILD_VDAT: return readVdat(s);
    case CHILD_END: break;
  }
  return 0;
}

// The loop shared by every container below the top level: children with u16 sizes filling
// `size` bytes exactly, reported at `depth` with `ownId` as their parent.
int64_t readChildren(MemoryStream* s, uint32_t ownId, int depth, uint32_t size, const ChildRule* rules) {
  uint32_t start = s->tell(s);
  uint32_t consumed = 0;
  while (consumed < size) {
    uint32_t at = start + consumed;
    if (size - consumed < 6) return refuse("chunk header past the end of its container", ownId, at);
    s->seek(s, at, 0);
    uint32_t id = readId(s);
    uint32_t childSize = readBigU16(s);
    if (childSize > size - consumed - 6) return refuse("chunk reaches past its container", id, at);
    // The limit counts container depth, so a structure nested too deep fails here, not in
    // readChild.
    if (depth >= IFF_MAX_DEPTH) return refuse("chunks nested deeper than 10 levels", id, at);
    uint32_t body = at + 6;
    if (iffChunkCallback) iffChunkCallback(s, depth, ownId, id, body, childSize);
    const ChildRule* rule = rules;
    while (rule->kind != CHILD_END && rule->id != id) ++rule;
    if (rule->kind != CHILD_END) {
      int64_t used = readChild(s, rule->kind, depth, childSize);
      if (used < 0) return WALK_FAILED;
      if (used != childSize) return refuse("chunk body differs from its size", id, at);
    }
    consumed += 6 + childSize;
  }
  // Seeks to the container's end, leaving the stream past it even if a rule reader stopped early.
  s->seek(s, start + size, 0);
  return consumed;
}

// The size check of "NAME" and "FNAM". The message's two blanks before "!=" are the Windows
// reader's, kept with the rest of its text.
int64_t readCheckedString(MemoryStream* s, uint32_t expected, const char* reader) {
  char buffer[256];
  int64_t bytes = readPaddedString(s, buffer);
  if (bytes < 0) return refuse("string without terminator", 0, s->tell(s));
  if (bytes != expected) {
    // The handler may return. This path then still reports failure.
    fatalError("%s: bytesread(%d)  != nbytes expected(%d)", reader, int(bytes), int(expected));
    return WALK_FAILED;
  }
  return bytes;
}

}  // namespace

void setIffFatalHandler(IffFatalHandler handler) { fatalHandler = handler; }

// The Windows reader ended the whole process on a name, file-name or property chunk whose
// content does not fill its size, mid-load and releasing nothing. Kept: such a file comes from a
// broken export and fails as loudly as it always did, with exit code 1. Faults that reader never
// checked for are refused instead (refuse, above), which ends no process.
void fatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(fatalMessage, sizeof fatalMessage, format, args);
  va_end(args);
  fprintf(stderr, "Error: %s\n", fatalMessage);
  if (fatalHandler) {
    fatalHandler(fatalMessage);
    return;
  }
  exit(1);
}

// The layout is "FORM", a 32-bit size, "VOLQ", then chunks with 32-bit sizes. The form size counts
// from the "VOLQ" tag, which is why consumed starts at 4 and each chunk lies at 8 + consumed.
// Returns 0 or -1.
int readIffScene(MemoryStream* s) {
  // Neither tag message ends its line: the Windows reader wrote them so.
  if (readId(s) != iffId("FORM")) {
    fputs("Not an IFF file (Missing FORM tag)", stderr);
    return -1;
  }
  // Eight bytes are needed before the form size can be read and compared.
  if (imageSize(s) < 8) {
    refuse("form size past the end of the file", iffId("FORM"), 4);
    return -1;
  }
  uint32_t formSize = readBigU32(s);
  if (readId(s) != iffId("VOLQ")) {
    fputs("Not a VOLQ scene file (Missing VOLQ tag)", stderr);
    return -1;
  }
  // The form size may be smaller than the file; bytes after the form are not read.
  if (formSize > imageSize(s) - 8) {
    refuse("form reaches past the end of the file", iffId("FORM"), 0);
    return -1;
  }
  uint32_t consumed = 4;
  while (consumed < formSize) {
    uint32_t at = 8 + consumed;
    if (formSize - consumed < 8) {
      refuse("chunk header past the end of the form", iffId("FORM"), at);
      return -1;
    }
    s->seek(s, at, 0);
    uint32_t id = readId(s);
    uint32_t size = readBigU32(s);
    if (size > formSize - consumed - 8) {
      refuse("chunk reaches past the end of the form", id, at);
      return -1;
    }
    // Top-level chunks are reported at depth 0 with "VOLQ" as the parent. Their children start at
    // depth 1.
    if (iffChunkCallback) iffChunkCallback(s, 0, iffId("VOLQ"), id, at + 8, size);
    // Unknown top-level ids keep used equal to size, so they are skipped without a check.
    int64_t used = size;
    switch (id) {
      case iffId("SCEN"): used = readScen(s, size); break;
      case iffId("BKDR"): used = readBkdr(s, size); break;
      case iffId("OBJE"): used = readObje(s, size); break;
      case iffId("LIGH"): used = readLigh(s, size); break;
      case iffId("CAME"): used = readCame(s, size); break;
      case iffId("FXEM"): used = readFxem(s, size); break;
      case iffId("SOBJ"): used = readSobj(s, size); break;
      // A top-level "CGRP" starts its children at depth 1, like the other top-level containers.
      case iffId("CGRP"): used = readCgrp(1, size, s); break;
      default: break;
    }
    if (used < 0) return -1;
    consumed += 8 + size;
  }
  s->seek(s, 8 + formSize, 0);
  return 0;
}

int64_t read_name(MemoryStream* s, uint32_t expected) { return readCheckedString(s, expected, "read_name"); }

int64_t read_fnam(MemoryStream* s, uint32_t expected) { return readCheckedString(s, expected, "read_fnam"); }

// The layout is a 32-bit type, a padded name, then a value shaped by the type. For example, type 4
// with name "zenith" takes 4 + 8 + 12 = 24 bytes.
int64_t read_prop(MemoryStream* s, uint32_t expected) {
  uint32_t start = s->tell(s);
  // Value bytes past the end of the image read as 0; the count alone decides the check.
  uint32_t type = readBigU32(s);
  char name[256];
  int64_t nameBytes = readPaddedString(s, name);
  if (nameBytes < 0) return refuse("property name without terminator", iffId("PROP"), start);
  int64_t valueBytes = 0;
  // Indexed by type: 1 and 2 take one word, 4 takes three, 5 and 6 take two. Types 0 and 3 take
  // none here, since 3 is a string. Other types carry no value bytes.
  const int64_t wordsByType[] = {0, 4, 4, 0, 12, 8, 8};
  if (type == 3) {
    char value[256];
    valueBytes = readPaddedString(s, value);
    if (valueBytes < 0) return refuse("property value without terminator", iffId("PROP"), start);
  } else if (type >= 1 && type <= 6) {
    valueBytes = wordsByType[type];
    uint32_t words[3];
    if (type == 1 || type == 5) {
      s->read(words, 4, size_t(valueBytes / 4), s);
      swapWords32(int(valueBytes / 4), words);
    } else {
      readSwapped32(s, words, int(valueBytes / 4));
    }
  }
  int64_t bytes = 4 + nameBytes + valueBytes;
  if (bytes != expected) {
    fatalError("read_prop: bytesread(%d)  != nbytes expected(%d)", int(bytes), int(expected));
    return WALK_FAILED;
  }
  return bytes;
}

int64_t readScen(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("SCEN"), 1, size, scenRules); }
int64_t readBkdr(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("BKDR"), 1, size, bkdrRules); }
int64_t readObje(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("OBJE"), 1, size, objeRules); }
int64_t readLigh(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("LIGH"), 1, size, namedRules); }
int64_t readCame(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("CAME"), 1, size, namedRules); }
int64_t readFxem(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("FXEM"), 1, size, namedRules); }
int64_t readSobj(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("SOBJ"), 1, size, sobjRules); }
// "SURF" sits inside "SOBJ", so its children are reported at depth 2.
int64_t readSurf(MemoryStream* s, uint32_t size) { return readChildren(s, iffId("SURF"), 2, size, namedRules); }

int64_t readCgrp(int depth, uint32_t size, MemoryStream* s) {
  return readChildren(s, iffId("CGRP"), depth, size, cgrpRules);
}

int64_t readChan(MemoryStream* s, int depth, uint32_t size) {
  return readChildren(s, iffId("CHAN"), depth, size, chanRules);
}

int64_t readVals(MemoryStream* s, int depth, uint32_t size) {
  return readChildren(s, iffId("VALS"), depth, size, valsRules);
}

int64_t readPrps(MemoryStream* s, int depth, uint32_t size) {
  return readChildren(s, iffId("PRPS"), depth, size, prpsRules);
}

// Four bytes; the value is not kept.
int64_t readType(MemoryStream* s) {
  readBigU32(s);
  return 4;
}

// Two words, eight bytes; the values are not kept.
int64_t readVrun(MemoryStream* s) {
  uint32_t words[2];
  readSwapped32(s, words, 2);
  return 8;
}

// A count followed by that many words. For example, count 3 gives 4 + 12 = 16 bytes. The 64-bit
// arithmetic keeps a large count from wrapping.
int64_t readVdat(MemoryStream* s) {
  uint32_t count = readBigU32(s);
  // The values are dropped; only their extent matters to the walk.
  int64_t bytes = 4 + 4 * int64_t(count);
  s->seek(s, bytes - 4, 1);
  return bytes;
}

// The buffer must hold 256 bytes. Longer text is cut to 255 characters, but the stream still
// advances by the full padded length.
int64_t readPaddedString(MemoryStream* s, char* buffer) {
  uint32_t at = s->tell(s);
  int64_t bytes = paddedStringBytes(s, at);
  if (bytes < 0) {
    buffer[0] = 0;
    return -1;
  }
  const char* text = reinterpret_cast<const char*>(s->state->image + at);
  size_t length = strlen(text);
  if (length > 255) length = 255;
  memcpy(buffer, text, length);
  buffer[length] = 0;
  s->seek(s, bytes, 1);
  return bytes;
}

// Returns the byte count, 4 * n. Each word's bytes are reversed after the read.
int64_t readSwapped32(MemoryStream* s, void* buffer, int n) {
  s->read(buffer, 4, size_t(n), s);
  return swapWords32(n, buffer);
}

// Reverses each word in place. For example, bytes 01 02 03 04 become 04 03 02 01.
int64_t swapWords32(int n, void* buffer) {
  uint8_t* b = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < n; ++i, b += 4) {
    uint8_t t0 = b[0], t1 = b[1];
    b[0] = b[3];
    b[1] = b[2];
    b[2] = t1;
    b[3] = t0;
  }
  return 4 * int64_t(n);
}
