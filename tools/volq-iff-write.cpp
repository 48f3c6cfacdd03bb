// volq-iff-write DESCRIPTION OUT.volq: builds an IFF scene file from a readable description
// (see tools/lib/iff_description.h for the statements).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "iff_description.h"
#include "iff_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: volq-iff-write DESCRIPTION OUT.volq\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "volq-iff-write: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!buildIffFromDescription(text.str(), &bytes, &error)) {
    fprintf(stderr, "volq-iff-write: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (iffWriteFile(argv[2], bytes) != 0) {
    fprintf(stderr, "volq-iff-write: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
