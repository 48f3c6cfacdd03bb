// x_mesh_file_loader_reading: the .x loader's lowest layer: the file and its header, tokens of
// both encodings, numbers, separators, object heads and the passing over of objects and
// templates. Every read is bounded by the end of the data; a binary length, count or value that
// runs past it is taken as the end of the data.
#include "engine/x_mesh_file_loader.h"

#include <cstring>
#include <new>

namespace volq {

namespace {

bool isBlank(c8 c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDelimiter(c8 c) { return c == ';' || c == ',' || c == '{' || c == '}'; }


// Low 8 bits of the component times 255, truncated toward zero.
u32 colorByte(f32 component) {
  const f64 scaled = (f64)component * 255.0;
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return (u32)(s64)scaled & 0xFF;
}

const c8* binaryTokenName(s16 id) {
  switch (id) {
    case 10: return "{";
    case 11: return "}";
    case 12: return "(";
    case 13: return ")";
    case 14: return "[";
    case 15: return "]";
    case 16: return "<";
    case 17: return ">";
    case 18: return ".";
    case 19: return ",";
    case 20: return ";";
    case 31: return "template";
    case 40: return "WORD";
    case 41: return "DWORD";
    case 42: return "FLOAT";
    case 43: return "DOUBLE";
    case 44: return "CHAR";
    case 45: return "UCHAR";
    case 46: return "SWORD";
    case 47: return "SDWORD";
    case 48: return "void";
    case 49: return "string";
    case 50: return "unicode";
    case 51: return "cstring";
    case 52: return "array";
    default: return "";
  }
}

// A token that is one of the fixed names above.
XToken namedToken(const c8* name) {
  XToken token;
  token.Text = name;
  token.Size = (u32)std::strlen(name);
  return token;
}

// The engine's case folding: A to Z only.
c8 lowerAscii(c8 c) { return c >= 'A' && c <= 'Z' ? (c8)(c + ('a' - 'A')) : c; }

}  // namespace

// As the engine's strings compare: characters up to a zero byte in either.
bool XToken::operator==(const c8* literal) const {
  u32 i = 0;
  for (; i < Size && Text[i] && literal[i]; ++i)
    if (Text[i] != literal[i]) return false;
  return (i == Size || !Text[i]) && !literal[i];
}

// As the engine's strings compare ignoring case: characters up to a zero byte, lengths whole.
bool XToken::equalsIgnoreCase(const c8* literal) const {
  const u32 length = (u32)std::strlen(literal);
  for (u32 i = 0; i < Size && i < length && Text[i]; ++i)
    if (lowerAscii(Text[i]) != lowerAscii(literal[i])) return false;
  return Size == length;
}

CXMeshFileLoader::CXMeshFileLoader(ISceneManager* sceneManager, io::IFileSystem* fileSystem,
                                   ILogger* logger)
    : SceneManager(sceneManager), FileSystem(fileSystem), Logger(logger) {}

CXMeshFileLoader::~CXMeshFileLoader() { resetLoadState(); }

bool CXMeshFileLoader::isALoadableFileExtension(const io::path& filename) const {
  return core::hasFileExtension(filename, "x");
}

void CXMeshFileLoader::warn(const c8* text) {
  if (Logger) Logger->log(text, ELL_WARNING);
}

void CXMeshFileLoader::warn(const c8* text, const c8* hint) {
  if (Logger) Logger->log(text, hint, ELL_WARNING);
}

// Line ends in [from, to) of data ending at `end`: "\n", "\r\n" and a lone "\r" count once each.
static u32 lineEndsIn(const c8* from, const c8* to, const c8* end) {
  u32 count = 0;
  for (const c8* p = from; p < to; ++p) count += *p == '\n' || (*p == '\r' && (p + 1 >= end || p[1] != '\n'));
  return count;
}

u32 CXMeshFileLoader::cursorLine() {
  // A binary file has no lines: its messages all say line 1.
  if (BinaryFormat || !Buffer) return Line;
  const c8* at = Cursor < End ? Cursor : End;
  if (at >= LineCountedTo)
    Line += lineEndsIn(LineCountedTo, at, End);
  else
    Line -= lineEndsIn(at, LineCountedTo, End);
  LineCountedTo = at;
  return Line;
}

void CXMeshFileLoader::lineMessage() { warn("Line", core::stringc(cursorLine()).c_str()); }

void CXMeshFileLoader::warnWithLine(const c8* text) {
  warn(text);
  lineMessage();
}

bool CXMeshFileLoader::countFitsData(u32 count, u32 numbersEach) {
  const u64 bytesPerNumber = BinaryFormat ? 4 : 1;
  const u64 needed = (u64)count * numbersEach * bytesPerNumber;
  if (needed <= (u64)(End - Cursor)) return true;
  warnWithLine("Count larger than the rest of the x file");
  return false;
}

// Reads the whole file and tests its header.
bool CXMeshFileLoader::readFileIntoMemory(io::IReadFile* file) {
  const long size = file->getSize();
  // The header is 16 bytes; anything shorter cannot be tested without reading past it.
  if (size < 16) {
    warn("X File is too small.");
    return false;
  }
  // The engine reads at most 2^31 - 1 bytes at once; a directory reports a size near 2^63,
  // which must not become an allocation.
  if (size > 0x7FFFFFFFL) {
    warn("Could not read from x file.");
    return false;
  }
  // One spare byte holds a terminator, so the engine's number readers stop at the end.
  Buffer = new (std::nothrow) c8[(size_t)size + 1];
  if (!Buffer || file->read(Buffer, (u32)size) != (s32)size) {
    warn("Could not read from x file.");
    return false;
  }
  Buffer[size] = 0;
  Line = 1;
  LineCountedTo = Buffer;
  End = Buffer + size;
  if (std::strncmp(Buffer, "xof ", 4) != 0) {
    warn("Not an x file, wrong header.");
    return false;
  }
  if (std::strncmp(Buffer + 8, "txt ", 4) == 0) {
    BinaryFormat = false;
  } else if (std::strncmp(Buffer + 8, "bin ", 4) == 0) {
    BinaryFormat = true;
  } else {
    warn("Only uncompressed x files currently supported.");
    return false;
  }
  ListRemaining = 0;
  if (std::strncmp(Buffer + 12, "0032", 4) == 0) {
    FloatSize = 4;
  } else if (std::strncmp(Buffer + 12, "0064", 4) == 0) {
    FloatSize = 8;
  } else {
    warn("Float size not supported.");
    return false;
  }
  Cursor = Buffer + 16;
  if (!BinaryFormat) skipToEndOfLine();
  FilePath = FileSystem->getFileDir(file->getFileName()) + "/";
  // A material is a buffer of the mesh, some hundreds of bytes: references to materials of one
  // name can multiply them, so one byte of the file makes one at most, and no load more than
  // the engine's weights can number (16 bits).
  MaterialBudget = (u32)core::min_<long>(size, 65536);
  return true;
}

void CXMeshFileLoader::skipToEndOfLine() {
  while (Cursor < End && *Cursor != '\n' && *Cursor != '\r') ++Cursor;
  if (Cursor < End) ++Cursor;
}

void CXMeshFileLoader::skipWhiteSpace() {
  for (;;) {
    while (Cursor < End && isBlank(*Cursor)) ++Cursor;
    if (Cursor >= End) return;
    const bool slashes = Cursor[0] == '/' && Cursor + 1 < End && Cursor[1] == '/';
    if (!slashes && Cursor[0] != '#') return;
    skipToEndOfLine();
  }
}

void CXMeshFileLoader::skipToNextNumber() {
  if (!BinaryFormat) Cursor = skipToXNumber(Cursor, End);
}

// The semicolon tests hand back a token that was not theirs by one byte.
void CXMeshFileLoader::stepBack() {
  if (Cursor > Buffer) --Cursor;
}

void CXMeshFileLoader::skipBytes(u64 count) {
  if (count > (u64)(End - Cursor))
    Cursor = End;
  else
    Cursor += count;
}

u16 CXMeshFileLoader::readBinaryWord() {
  if (End - Cursor < 2) {
    Cursor = End;
    return 0;
  }
  const u8* p = (const u8*)Cursor;
  Cursor += 2;
  return (u16)(p[0] | (p[1] << 8));
}

u32 CXMeshFileLoader::readBinaryDWord() {
  if (End - Cursor < 4) {
    Cursor = End;
    return 0;
  }
  const u32 value = xLittleWord(Cursor);
  Cursor += 4;
  return value;
}

XToken CXMeshFileLoader::getNextToken() {
  XToken token;
  if (BinaryFormat) {
    // A token id needs two bytes; fewer left is the end of the data.
    if (End - Cursor < 2) {
      warn("VOLQ Object: getNextToken reached end!!");
      Cursor = End;
      return token;
    }
    const s16 id = (s16)readBinaryWord();
    switch (id) {
      case X_TOKEN_NAME:
      case X_TOKEN_STRING: {
        const u32 length = readBinaryDWord();
        if (length > (u64)(End - Cursor)) {
          Cursor = End;
          return token;
        }
        token.Text = Cursor;
        token.Size = length;
        Cursor += length;
        if (id == X_TOKEN_STRING) skipBytes(2);
        return token;
      }
      case X_TOKEN_INTEGER:
        skipBytes(4);
        return namedToken("<integer>");
      case X_TOKEN_GUID:
        skipBytes(16);
        return namedToken("<guid>");
      case X_TOKEN_INTEGER_LIST:
        skipBytes((u64)readBinaryDWord() * 4);
        return namedToken("<int_list>");
      case X_TOKEN_FLOAT_LIST:
        skipBytes((u64)readBinaryDWord() * FloatSize);
        return namedToken("<flt_list>");
      default:
        return namedToken(binaryTokenName(id));
    }
  }

  skipWhiteSpace();
  if (Cursor >= End) return token;
  token.Text = Cursor;
  if (isDelimiter(*Cursor)) {
    ++Cursor;
    token.Size = 1;
    return token;
  }
  while (Cursor < End && !isBlank(*Cursor) && !isDelimiter(*Cursor)) ++Cursor;
  token.Size = (u32)(Cursor - token.Text);
  return token;
}

bool CXMeshFileLoader::getNextTokenAsString(core::stringc& out) {
  if (BinaryFormat) {
    out = getNextToken().str();
    return true;
  }
  skipWhiteSpace();
  if (Cursor >= End || *Cursor != '"') return false;
  ++Cursor;
  const c8* start = Cursor;
  while (Cursor < End && *Cursor != '"') ++Cursor;
  out = core::stringc(start, (u32)(Cursor - start));
  if (End - Cursor < 2 || Cursor[0] != '"' || Cursor[1] != ';') return false;
  Cursor += 2;
  return true;
}

u32 CXMeshFileLoader::readBinaryInt() {
  if (ListRemaining == 0) {
    const u16 id = readBinaryWord();
    ListRemaining = id == X_TOKEN_INTEGER_LIST ? readBinaryDWord() : 1;
  }
  --ListRemaining;
  return readBinaryDWord();
}

u32 CXMeshFileLoader::readBinaryWordSlowly(u16 listId) {
  if (listId == X_TOKEN_INTEGER_LIST) return readBinaryInt();
  const f32 f = readBinaryFloat();
  u32 value;
  std::memcpy(&value, &f, 4);
  return value;
}

f32 CXMeshFileLoader::readBinaryFloat() {
  if (ListRemaining == 0) {
    const u16 id = readBinaryWord();
    ListRemaining = id == X_TOKEN_FLOAT_LIST ? readBinaryDWord() : 1;
  }
  --ListRemaining;
  if (FloatSize == 8) {
    if (End - Cursor < 8) {
      Cursor = End;
      return 0.f;
    }
    f64 value;
    std::memcpy(&value, Cursor, 8);
    Cursor += 8;
    return (f32)value;
  }
  const u32 bits = readBinaryDWord();
  f32 value;
  std::memcpy(&value, &bits, 4);
  return value;
}

bool CXMeshFileLoader::readRGB(video::SColor& color) {
  f32 c[3];
  readFloats(c, 3);
  color.set(255, colorByte(c[0]), colorByte(c[1]), colorByte(c[2]));
  return checkForOneSemicolon();
}

bool CXMeshFileLoader::readRGBA(video::SColor& color) {
  f32 c[4];
  readFloats(c, 4);
  color.set(colorByte(c[3]), colorByte(c[0]), colorByte(c[1]), colorByte(c[2]));
  return checkForOneSemicolon();
}

bool CXMeshFileLoader::readMatrix(core::matrix4& matrix) {
  f32 m[16];
  readFloats(m, 16);
  for (u32 i = 0; i < 16; ++i) matrix[i] = m[i];
  return checkForOneSemicolon();
}

bool CXMeshFileLoader::checkForOneSemicolon() {
  if (BinaryFormat) return true;
  // Most separators follow their number directly: no blank or comment to pass over first.
  if (Cursor < End && *Cursor == ';') {
    ++Cursor;
    return true;
  }
  if (getNextToken() == ";") return true;
  stepBack();
  return false;
}

bool CXMeshFileLoader::checkForTwoSemicolons() {
  if (BinaryFormat) return true;
  for (u32 i = 0; i < 2; ++i) {
    if (getNextToken() != ";") {
      stepBack();
      return false;
    }
  }
  return true;
}

bool CXMeshFileLoader::checkForClosingBrace() { return getNextToken() == "}"; }

bool CXMeshFileLoader::readHeadOfDataObject(core::stringc* outname) {
  const XToken name = getNextToken();
  if (name == "{") return true;
  if (outname) *outname = name.str();
  return getNextToken() == "{";
}

bool CXMeshFileLoader::parseUnknownDataObject() {
  for (;;) {
    const XToken token = getNextToken();
    if (token.Size == 0) return false;
    if (token == "{") break;
  }
  u32 depth = 1;
  while (depth > 0) {
    const XToken token = getNextToken();
    if (token.Size == 0) return false;
    if (token == "{")
      ++depth;
    else if (token == "}")
      --depth;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectTemplate() {
  core::stringc name;
  if (!readHeadOfDataObject(&name)) {
    warn("Left delimiter in template data object missing.", name.c_str());
    lineMessage();
    return false;
  }
  getNextToken();  // the template's GUID
  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") return true;
    if (token.Size == 0) return false;
  }
}

}  // namespace volq
