// wav_writer: RIFF header, one "fmt " chunk and one "data" chunk, little-endian.
#include "wav_writer.h"

#include <cmath>
#include <cstdint>

namespace volq_tools {

static void put32(std::string* out, uint32_t v) {
  // Least significant byte first.
  for (int i = 0; i < 4; i++) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
static void put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

// The RIFF header of a 16-bit mono file of `samples` samples.
static std::string header(uint32_t samples, int rate) {
  std::string out = "RIFF";
  // The RIFF size counts everything after its own field: "WAVE", the 24-byte fmt chunk and the
  // 8-byte data chunk header, plus two bytes per sample.
  put32(&out, 36 + samples * 2);
  out += "WAVEfmt ";
  put32(&out, 16);
  put16(&out, 1);  // PCM
  put16(&out, 1);  // mono
  put32(&out, static_cast<uint32_t>(rate));
  // The byte rate is rate × 2 and the block alignment is 2 bytes, because each frame is one 16-bit
  // sample.
  put32(&out, static_cast<uint32_t>(rate) * 2);
  put16(&out, 2);
  put16(&out, 16);
  out += "data";
  put32(&out, samples * 2);
  return out;
}

std::string toneWav(int ms, int hz, int rate) {
  // Computed in 64 bits so that rate × ms cannot overflow an int. Example: 22050 × 500 / 1000 =
  // 11025 samples.
  uint32_t samples = static_cast<uint32_t>(static_cast<int64_t>(rate) * ms / 1000);
  std::string out = header(samples, rate);
  for (uint32_t i = 0; i < samples; i++) {
    // Amplitude 8000, about a quarter of the 16-bit range.
    double v = std::sin(2.0 * M_PI * hz * i / rate) * 8000.0;
    put16(&out, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return out;
}

std::string pcm16MonoWav(const std::vector<int16_t>& samples, int rate) {
  std::string out = header(static_cast<uint32_t>(samples.size()), rate);
  for (int16_t v : samples) put16(&out, static_cast<uint16_t>(v));
  return out;
}

}  // namespace volq_tools
