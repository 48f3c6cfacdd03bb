// sample_tune: additive synthesis of pad, pluck, bass and drums (see sample_tune.h).
#include "sample_tune.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "wav_writer.h"

namespace volq_tools {

namespace {

const double kBeat = 0.625;  // seconds, 96 beats per minute
const double kBar = 4 * kBeat;
const double kStep = kBeat / 4;
const double kTwoPi = 2 * M_PI;
const double kGroovesIn = 4 * kBar;  // bass and drums from here

// Root, third and fifth of the chords, as MIDI note numbers, one chord per bar.
const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
// Which tone of the chord each sixteenth of a bar plays (3 and 4 are the octave above).
const int kArpeggio[16] = {0, 1, 2, 3, 2, 1, 0, 1, 0, 1, 2, 3, 4, 3, 2, 1};

double hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft tone of a few harmonics.
double padVoice(double f, double t) {
  double v = 0;
  for (int h = 1; h <= 5; ++h) v += std::sin(kTwoPi * f * h * t) / (h * h);
  return v;
}

// Chord notes, held for the bar with a slow attack and release.
double pad(double t, const int* chord, double barTime) {
  double env = std::min(1.0, barTime / 0.3) * std::min(1.0, (kBar - barTime) / 0.2);
  double v = 0;
  for (int k = 0; k < 3; ++k) {
    double f = hz(chord[k]);
    v += padVoice(f * 1.003, t) + padVoice(f * 0.997, t);
  }
  return 0.07 * env * v;
}

// The arpeggio note of the sixteenth `step` of the bar, `stepTime` seconds after its start.
double pluck(const int* chord, int step, double stepTime) {
  int tone = kArpeggio[step];
  int note = chord[tone % 3] + 12 * (1 + tone / 3);
  double f = hz(note);
  double env = std::exp(-stepTime / 0.11) * std::min(1.0, stepTime / 0.003);
  return 0.22 * env * (std::sin(kTwoPi * f * stepTime) + 0.3 * std::sin(kTwoPi * 2 * f * stepTime));
}

double bass(const int* chord, double beatTime) {
  double f = hz(chord[0] - 24);
  double env = std::exp(-beatTime / 0.35) * std::min(1.0, beatTime / 0.005);
  return 0.32 * env * (std::sin(kTwoPi * f * beatTime) + 0.25 * std::sin(kTwoPi * 2 * f * beatTime));
}

double kick(double beatTime) {
  // The pitch falls from 130 Hz to 45 Hz; the phase is the integral of that sweep.
  double phase = kTwoPi * (45 * beatTime + (130 - 45) * 0.03 * (1 - std::exp(-beatTime / 0.03)));
  return 0.45 * std::exp(-beatTime / 0.14) * std::sin(phase);
}

}  // namespace

std::string sampleTuneWav(double seconds, int rate) {
  size_t count = size_t(seconds * rate);
  std::vector<double> mix(count);
  uint32_t noise = 12345;
  double lastNoise = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / rate;
    int bar = int(t / kBar);
    const int* chord = kChords[bar % 4];
    double barTime = t - bar * kBar;
    int step = int(barTime / kStep);
    double stepTime = barTime - step * kStep;
    double beatTime = std::fmod(t, kBeat);
    double v = pad(t, chord, barTime);
    if (t >= kBar) v += pluck(chord, step, stepTime);
    noise = noise * 1103515245u + 12345u;
    double white = double((noise >> 16) & 0x7FFF) / 16384.0 - 1.0;
    if (t >= kGroovesIn) {
      v += bass(chord, beatTime) + kick(beatTime);
      double offBeat = std::fmod(t + kBeat / 2, kBeat);
      v += 0.12 * std::exp(-offBeat / 0.025) * (white - lastNoise);  // differenced noise: a hiss
    }
    lastNoise = white;
    double fadeOut = std::clamp((seconds - t) / 3.0, 0.0, 1.0);
    double fadeIn = std::min(1.0, t / 0.05);
    mix[i] = v * fadeOut * fadeIn;
  }
  double peak = 1e-9;
  for (double v : mix) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = int16_t(std::lround(mix[i] / peak * 29000.0));
  return pcm16MonoWav(samples, rate);
}

}  // namespace volq_tools
