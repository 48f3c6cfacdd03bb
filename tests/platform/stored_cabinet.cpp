// stored_cabinet: header, one folder, the file entries, one data block without checksum.
#include "stored_cabinet.h"

#include <cstdint>
#include <fstream>

static void u16(std::string* out, uint32_t v) {
  out->push_back(char(v & 0xff));
  out->push_back(char((v >> 8) & 0xff));
}

static void u32(std::string* out, uint32_t v) {
  u16(out, v & 0xffff);
  u16(out, v >> 16);
}

std::string writeStoredCabinet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
  std::string entries, data;
  for (const auto& file : files) {
    u32(&entries, uint32_t(file.second.size()));
    u32(&entries, uint32_t(data.size()));  // offset in the folder
    u16(&entries, 0);                      // folder 0
    u16(&entries, 0x5821);                 // date
    u16(&entries, 0);                      // time
    u16(&entries, 0x20);                   // archive attribute
    entries += file.first;
    entries.push_back('\0');
    data += file.second;
  }
  const uint32_t headerSize = 36, folderSize = 8;
  uint32_t dataStart = headerSize + folderSize + uint32_t(entries.size());
  uint32_t total = dataStart + 8 + uint32_t(data.size());
  std::string out = "MSCF";
  u32(&out, 0);
  u32(&out, total);
  u32(&out, 0);
  u32(&out, headerSize + folderSize);  // first file entry
  u32(&out, 0);
  out.push_back(3);  // version 1.3
  out.push_back(1);
  u16(&out, 1);  // folders
  u16(&out, uint32_t(files.size()));
  u16(&out, 0);  // flags
  u16(&out, 0);  // set id
  u16(&out, 0);  // index in set
  u32(&out, dataStart);
  u16(&out, 1);  // data blocks
  u16(&out, 0);  // stored
  out += entries;
  u32(&out, 0);  // no checksum
  u16(&out, uint32_t(data.size()));
  u16(&out, uint32_t(data.size()));
  out += data;
  std::ofstream(path, std::ios::binary) << out;
  return path;
}
