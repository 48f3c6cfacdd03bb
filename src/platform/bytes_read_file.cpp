// bytes_read_file: a read position kept within the bytes, as a file's is.
#include "platform/bytes_read_file.h"

#include <cstring>

using namespace irr;

namespace {

class BytesReadFile : public io::IReadFile {
 public:
  BytesReadFile(const char* bytes, size_t size, const io::path& name, bool owned)
      : bytes_(bytes), size_(size), name_(name), owned_(owned) {}
  ~BytesReadFile() override {
    if (owned_) delete[] bytes_;
  }
  s32 read(void* buffer, u32 sizeToRead) override {
    if (position_ >= size_) return 0;
    size_t amount = size_ - position_;
    if (amount > sizeToRead) amount = sizeToRead;
    memcpy(buffer, bytes_ + position_, amount);
    position_ += amount;
    return (s32)amount;
  }
  // As fseek: a position before the start is refused; one past the end is taken.
  bool seek(long finalPos, bool relativeMovement) override {
    const long target = relativeMovement ? (long)position_ + finalPos : finalPos;
    if (target < 0) return false;
    position_ = (size_t)target;
    return true;
  }
  long getSize() const override { return (long)size_; }
  long getPos() const override { return (long)position_; }
  const io::path& getFileName() const override { return name_; }

 private:
  const char* bytes_;
  size_t size_;
  size_t position_ = 0;
  io::path name_;
  bool owned_;
};

}  // namespace

io::IReadFile* createBytesReadFile(const char* bytes, size_t size, const io::path& name, bool owned) {
  return new BytesReadFile(bytes ? bytes : "", bytes ? size : 0, name, owned && bytes);
}
