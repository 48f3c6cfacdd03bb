// cabinet_read: libmspack with a file system of our own, so that every output file is one
// we opened ourselves, relative to the target directory, without following links, and put
// at its name only once it is whole.
#include "platform/cabinet_read.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/atomic_file.h"

#define CABINET_NAME_MAX 1024

// An open file of the library: a cabinet it reads, or the one output file it may write.
struct ExtractFile {
  FILE* input;
  AtomicFile* output;
};

// The library's file operations over stdio; the one file it may write is handed over ready.
struct ExtractSystem {
  mspack_system base;
  ExtractFile pending;  // output set while a file waits to be taken
  int cabinetFolder;    // where a relative cabinet name is opened, never through a link there
};

static mspack_file* sysOpen(mspack_system* self, const char* filename, int mode) {
  ExtractSystem* sys = reinterpret_cast<ExtractSystem*>(self);
  ExtractFile* file = nullptr;
  if (mode == MSPACK_SYS_OPEN_READ) {
    int flags = O_RDONLY | O_CLOEXEC | (sys->cabinetFolder == AT_FDCWD ? 0 : O_NOFOLLOW);
    int fd = openat(sys->cabinetFolder, filename, flags);
    FILE* input = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !input) close(fd);
    file = input ? new (std::nothrow) ExtractFile{input, nullptr} : nullptr;
    if (input && !file) fclose(input);
  } else if (mode == MSPACK_SYS_OPEN_WRITE && sys->pending.output) {
    file = new (std::nothrow) ExtractFile{nullptr, sys->pending.output};
    if (file) sys->pending.output = nullptr;
  }
  return reinterpret_cast<mspack_file*>(file);
}

static ExtractFile* extractFile(mspack_file* file) { return reinterpret_cast<ExtractFile*>(file); }

static FILE* stream(mspack_file* file) { return extractFile(file)->input; }

// The output is committed or dropped by whoever made it, after the library is done.
static void sysClose(mspack_file* file) {
  if (stream(file)) fclose(stream(file));
  delete extractFile(file);
}

static int sysRead(mspack_file* file, void* buffer, int bytes) {
  if (bytes < 0 || !stream(file)) return -1;
  size_t n = fread(buffer, 1, (size_t)bytes, stream(file));
  return ferror(stream(file)) ? -1 : (int)n;
}

static int sysWrite(mspack_file* file, void* buffer, int bytes) {
  AtomicFile* output = extractFile(file)->output;
  if (bytes < 0 || !output) return -1;
  return atomicFileWrite(output, buffer, (size_t)bytes) == 0 ? bytes : -1;
}

static int sysSeek(mspack_file* file, off_t offset, int mode) {
  if (!stream(file)) return -1;
  int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  return fseeko(stream(file), offset, whence) == 0 ? 0 : -1;
}

static off_t sysTell(mspack_file* file) { return stream(file) ? ftello(stream(file)) : -1; }

// The library's complaints about bad cabinets become the error code; nothing is printed.
static void sysMessage(mspack_file*, const char*, ...) {}

static void* sysAlloc(mspack_system*, size_t bytes) { return malloc(bytes); }

static void sysFree(void* pointer) { free(pointer); }

static void sysCopy(void* from, void* to, size_t bytes) { memmove(to, from, bytes); }

// Splits a cabinet name into parts at `/` (after reading `\` as `/`); 0 parts when unsafe.
static int splitName(const char* name, char* copy, char** parts, int maxParts) {
  size_t length = strlen(name);
  if (length == 0 || length >= CABINET_NAME_MAX) return 0;
  for (size_t i = 0; i <= length; i++) copy[i] = name[i] == '\\' ? '/' : name[i];
  if (copy[0] == '/') return 0;
  int count = 0;
  char* part = copy;
  for (;;) {
    char* slash = strchr(part, '/');
    if (slash) *slash = '\0';
    if (!*part || strcmp(part, ".") == 0 || strcmp(part, "..") == 0 || count == maxParts) return 0;
    parts[count++] = part;
    if (!slash) return count;
    part = slash + 1;
  }
}

#define NAME_PARTS_MAX 64

int isSafeCabinetName(const char* name) {
  char copy[CABINET_NAME_MAX];
  char* parts[NAME_PARTS_MAX];
  return splitName(name, copy, parts, NAME_PARTS_MAX) > 0;
}

const char* cabinetErrorText(int code) {
  switch (code) {
    case CABINET_ERROR_FILE_NOT_FOUND:
    case CABINET_ERROR_PATH_NOT_FOUND: return strerror(ENOENT);
    case CABINET_ERROR_ACCESS_DENIED: return strerror(EACCES);
    case CABINET_ERROR_NOT_ENOUGH_MEMORY: return strerror(ENOMEM);
    case CABINET_ERROR_BAD_FORMAT: return "not a cabinet";
    case CABINET_ERROR_INVALID_DATA: return "the cabinet's data is damaged";
    case CABINET_ERROR_WRITE_FAULT: return "a file could not be written";
    case CABINET_ERROR_READ_FAULT: return "the cabinet could not be read";
    case CABINET_ERROR_DISK_FULL: return strerror(ENOSPC);
    case CABINET_ERROR_INVALID_NAME: return "a name in the cabinet leads outside its folder";
    case -10: return "the program file carries no such resource";
    case -20: return "the resource cannot be read from the program file";
    case -40: return "its temporary cabinet could not be created";
    case -50: return "its temporary cabinet could not be written";
    default: return "it could not be unpacked";
  }
}

int cabinetErrorOf(int error) {
  if (error == ENOSPC || error == EDQUOT) return CABINET_ERROR_DISK_FULL;
  if (error == ENOENT || error == ENOTDIR) return CABINET_ERROR_PATH_NOT_FOUND;
  if (error == ENOMEM) return CABINET_ERROR_NOT_ENOUGH_MEMORY;
  return CABINET_ERROR_ACCESS_DENIED;
}

// Starts the new file of `name` below `root`, making every directory level of the name on the
// way; 0, or the code of what failed.
static int beginOutput(int root, const char* name, AtomicFile* output) {
  char copy[CABINET_NAME_MAX];
  char* parts[NAME_PARTS_MAX];
  int count = splitName(name, copy, parts, NAME_PARTS_MAX);
  if (count == 0) return CABINET_ERROR_INVALID_NAME;
  int dir = dup(root);
  for (int i = 0; dir >= 0 && i < count - 1; i++) {
    int next = -1;
    if (mkdirat(dir, parts[i], 0755) == 0 || errno == EEXIST)
      next = openat(dir, parts[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    close(dir);
    errno = saved;
    dir = next;
  }
  if (dir < 0) return cabinetErrorOf(errno);
  int begun = atomicFileBeginAt(output, dir, parts[count - 1], 0644);
  int saved = errno;
  close(dir);
  return begun == 0 ? 0 : cabinetErrorOf(saved);
}

static int libraryCode(int error) {
  switch (error) {
    case MSPACK_ERR_OPEN: return CABINET_ERROR_FILE_NOT_FOUND;
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK: return CABINET_ERROR_READ_FAULT;
    case MSPACK_ERR_WRITE: return CABINET_ERROR_WRITE_FAULT;
    case MSPACK_ERR_NOMEMORY: return CABINET_ERROR_NOT_ENOUGH_MEMORY;
    case MSPACK_ERR_SIGNATURE: return CABINET_ERROR_BAD_FORMAT;
    default: return CABINET_ERROR_INVALID_DATA;
  }
}

static int extractFiles(mscab_decompressor* cabd, ExtractSystem* sys, mscabd_cabinet* cab, int root) {
  for (mscabd_file* f = cab->files; f; f = f->next)
    if (!isSafeCabinetName(f->filename)) return CABINET_ERROR_INVALID_NAME;
  for (mscabd_file* f = cab->files; f; f = f->next) {
    AtomicFile output;
    int code = beginOutput(root, f->filename, &output);
    if (code != 0) return code;
    sys->pending.output = &output;
    int error = cabd->extract(cabd, f, "output");
    sys->pending.output = nullptr;
    // A file cut short by a full disk shows in the writes or at the flush; it never takes its name.
    if (error == MSPACK_ERR_OK && atomicFileCommit(&output) == 0) continue;
    int writeError = output.error;
    atomicFileAbandon(&output);
    if (writeError) return cabinetErrorOf(writeError);
    return libraryCode(error);
  }
  return 0;
}

// Unpacks the cabinet `cabinet` (opened in `cabinetFolder`) into the open directory `root`,
// which it closes.
static int extractInto(int cabinetFolder, const char* cabinet, int root) {
  ExtractSystem sys = {{sysOpen, sysClose, sysRead, sysWrite, sysSeek, sysTell, sysMessage, sysAlloc,
                        sysFree, sysCopy, nullptr},
                       {nullptr, nullptr},
                       cabinetFolder};
  mscab_decompressor* cabd = mspack_create_cab_decompressor(&sys.base);
  if (!cabd) {
    close(root);
    return CABINET_ERROR_NOT_ENOUGH_MEMORY;
  }
  int code;
  mscabd_cabinet* cab = cabd->open(cabd, cabinet);
  if (!cab) {
    code = libraryCode(cabd->last_error(cabd));
  } else {
    code = extractFiles(cabd, &sys, cab, root);
    cabd->close(cabd, cab);
  }
  mspack_destroy_cab_decompressor(cabd);
  close(root);
  return code;
}

int extractCabinet(const char* cabinetPath, const char* directory) {
  int root = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return cabinetErrorOf(errno);
  return extractInto(AT_FDCWD, cabinetPath, root);
}

int extractCabinetAt(int directory, const char* cabinetName) {
  int root = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (root < 0) return cabinetErrorOf(errno);
  return extractInto(root, cabinetName, root);
}
