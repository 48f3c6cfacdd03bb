// iff_run_index: constant-time frame look-up in IFF channels through an index of their runs.
//
// The walk through a channel's runs stops at the first run whose count so far (as a signed
// number) lies above the frame. Only runs where that count rises above every count before can
// ever stop it, so those runs are kept, in order, with the count each reaches and what it
// gives; the frame's run is the first kept run that reaches above the frame. Buckets of
// 2^shift frames, no more than the kept runs, each name the run of their first frame: most
// look-ups end there, the others search the few runs that end inside the bucket.
//
// Playback reads every channel frame after frame: each channel keeps a copy of the run it was
// read from last, and the frames it holds, so that most reads look at that copy alone. Channels
// are kept in file order and found through a directory of the image's pages; a scene's items
// read their channels in file order, so the one after the channel found last is tried first.
#include "scene/iff_run_index.h"

#include <cstdlib>
#include <cstring>

#include "scene/iff_reader.h"
#include "scene/iff_values.h"

namespace {

// Smaller images may still take this much: the table alone outgrows a tiny scene.
const size_t MIN_BUDGET = 64 * 1024;

// What a run gives, worked out once, so that a look-up reads the image only for a "VDAT" value.
// A "VDAT" keeps the offset of its first value, below 2^31 (larger images are not indexed);
// other runs keep a tag with the top bit set.
const uint32_t TAG_CONSTANT = 0x80000000u;  // a "VRUN": `word` holds the value's bits
const uint32_t TAG_FOREIGN = 0x80000001u;   // another id: `word` holds its header
const uint32_t LARGEST_IMAGE = 0x7FFFFFFFu;

struct IndexedRun {
  int32_t reach;   // frames below `reach` are found at or before this run
  uint32_t word;   // a "VDAT": the frames before it, as the walk counts them (its values hold
                   // frames word .. reach - 1); else as `place` says
  uint32_t place;  // a "VDAT": offset of its first value; else TAG_CONSTANT or TAG_FOREIGN
};

// One channel.
struct IndexedChannel {
  uint32_t valsOffset;
  uint32_t firstBucket;  // bucketCount buckets and one more: the channel's last run
  uint32_t bucketCount;  // 0: the channel reads 0.0 at every frame
  uint32_t shift;        // bucket b holds the frames from b << shift below (b + 1) << shift
  int32_t from;          // the run read last holds frames from .. last.reach - 1 (none at first)
  IndexedRun last;
};

// The smallest directory: one page and its end.
const size_t MIN_DIRECTORY = 2 * sizeof(uint32_t);

}  // namespace

struct IffRunIndex {
  const MemoryStream* stream;
  const uint8_t* image;  // the stream's image, which stays where it is while the scene lives
  size_t room;  // bytes the index may still take
  // Noted while the file is read, in file order (so by rising valsOffset).
  IndexedChannel* channels;
  uint32_t channelCount;
  IndexedRun* runs;
  uint32_t runCount;
  uint32_t* buckets;  // per bucket, the place in `runs` of the run of its first frame
  uint32_t bucketCount;
  uint32_t pending;  // a body the reader is walking, noted once it has (its bytes are at hand then)
  bool full;        // the budget is used up: later channels are walked
  bool finished;    // no more channels are noted
  // Made when the channels are bound: page p of the image (bytes p << pageShift onwards) holds
  // the bodies of channels directory[p] .. directory[p + 1] - 1.
  uint32_t* directory;
  uint32_t pageCount, pageShift;
  // The channel after the one found last: most often the one asked for next, since an item's
  // channels lie in a row in the file and are sampled in that order.
  uint32_t next;
};

namespace {

// Takes `bytes` of the room left; false, and the index full from now on, when they do not fit.
bool fits(IffRunIndex* index, size_t bytes) {
  if (bytes <= index->room) {
    index->room -= bytes;
    return true;
  }
  index->full = true;
  return false;
}

// The run whose header is at `at` (with `left` bytes to the end of its body), as the value
// reader would read it; false for a "VDAT" whose values do not all lie inside it and its body
// (the reader refuses such files; the channel is then walked).
bool describeRun(const uint8_t* image, uint32_t at, uint32_t left, uint32_t base, int32_t reach, IndexedRun* run) {
  const uint8_t* header = image + at;
  const uint32_t id = iffBigU32(header);
  if (id == iffId("VRUN")) {
    *run = IndexedRun{reach, iffRunConstantBits(header, left), TAG_CONSTANT};
    return true;
  }
  if (id != iffId("VDAT")) {
    *run = IndexedRun{reach, at, TAG_FOREIGN};
    return true;
  }
  // Value i lies at at + 10 + 4i and must end inside both the run and the body.
  uint32_t bytes = 6 + ((uint32_t(header[4]) << 8) | header[5]);
  if (bytes > left) bytes = left;
  const uint32_t values = bytes > 10 ? (bytes - 10) / 4 : 0;
  *run = IndexedRun{reach, base, at + 10};
  return uint32_t(reach) - base <= values;
}

enum KeepResult { KEPT, NO_ROOM, NOT_INDEXED };

// Keeps the runs of the body at `valsOffset` (`n` bytes) that can stop the walk, walking it as
// the value reader does.
KeepResult keepRuns(IffRunIndex* index, uint32_t valsOffset, uint32_t n) {
  const uint8_t* image = index->image;
  IndexedRun* const first = index->runs + index->runCount;
  IndexedRun* const room = first + index->room / sizeof(IndexedRun);
  IndexedRun* kept = first;
  const uint32_t end = valsOffset + n;
  uint32_t at = valsOffset, total = 0;
  int32_t reached = 0;
  for (;;) {
    const uint32_t left = end - at;
    if (left < 6) break;
    const uint32_t base = total;
    total += iffRunFrames(image + at, left);
    if (int32_t(total) > reached) {
      reached = int32_t(total);
      if (kept == room) {
        index->full = true;
        return NO_ROOM;
      }
      if (!describeRun(image, at, left, base, reached, kept++)) return NOT_INDEXED;
    }
    const uint32_t step = 6 + ((uint32_t(image[at + 4]) << 8) | image[at + 5]);
    if (step >= left) break;
    at += step;
  }
  index->runCount += uint32_t(kept - first);
  index->room -= size_t(kept - first) * sizeof(IndexedRun);
  return KEPT;
}

// The buckets of `channel`, whose kept runs start at `firstRun`; false when they do not fit.
bool makeBuckets(IffRunIndex* index, IndexedChannel* channel, uint32_t firstRun) {
  const uint32_t kept = index->runCount - firstRun;
  if (kept == 0) return true;  // reads 0.0 at every frame
  const uint32_t lastFrame = uint32_t(index->runs[index->runCount - 1].reach) - 1;
  uint32_t shift = 0;
  while ((lastFrame >> shift) + 1 > kept) ++shift;
  const uint32_t buckets = (lastFrame >> shift) + 1;
  // The buckets, and one more that names the channel's last run.
  if (!fits(index, size_t(buckets + 1) * sizeof(uint32_t))) return false;
  // Bucket b names the first run that reaches past its first frame b << shift.
  uint32_t* const bucket = &index->buckets[index->bucketCount];
  const IndexedRun* const runs = index->runs;
  uint32_t run = firstRun;
  for (uint32_t b = 0; b < buckets; ++b) {
    while (uint32_t(runs[run].reach) <= (b << shift)) ++run;
    bucket[b] = run;
  }
  bucket[buckets] = index->runCount - 1;
  channel->firstBucket = index->bucketCount;
  channel->bucketCount = buckets;
  channel->shift = shift;
  index->bucketCount += buckets + 1;
  return true;
}

// What frame k of a run of another id reads (it prints a line).
__attribute__((noinline)) float foreignValue(const IffRunIndex* index, const IndexedChannel* channel,
                                             const IndexedRun& run, int32_t k) {
  const uint32_t end = channel->valsOffset + imageU16(index->stream, channel->valsOffset - 2);
  return iffRunValue(index->stream, run.word, end, 0, k);
}

// The value of frame k in a run that holds it; a "VDAT"'s values were checked to lie inside
// it and its body.
inline float runValue(const IffRunIndex* index, const IndexedChannel* channel, const IndexedRun& run, int32_t k) {
  uint32_t bits;
  if (run.place == TAG_CONSTANT) {
    bits = run.word;
  } else if (run.place == TAG_FOREIGN) {
    return foreignValue(index, channel, run, k);
  } else {
    // The walk's frame k - base, counted round the u32 range, may lie outside the run's values.
    const uint32_t i = uint32_t(k) - run.word;
    if (i >= uint32_t(run.reach) - run.word) return 0.0f;
    bits = iffBigU32(index->image + run.place + 4 * i);
  }
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

// The place in `runs` of the kept run that holds frame k, which lies in bucket b but past the
// bucket's own run; or NO_RUN when the channel ends before k. The answer lies up to the run of
// the next bucket's first frame (which reaches past k), or, in the last bucket, the channel's
// last run.
const uint32_t NO_RUN = 0xFFFFFFFFu;
uint32_t searchBucket(const IffRunIndex* index, const uint32_t* bucket, int32_t k) {
  uint32_t lo = bucket[0] + 1, hi = bucket[1];
  if (lo > hi) return NO_RUN;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (index->runs[mid].reach > k)
      hi = mid;
    else
      lo = mid + 1;
  }
  return index->runs[lo].reach > k ? lo : NO_RUN;
}

// The kept run of `channel` that holds frame k (>= 0), found through the buckets and kept as the
// channel's last run; nullptr when the channel ends before k.
__attribute__((noinline)) const IndexedRun* findRun(const IffRunIndex* index, IndexedChannel* channel, int32_t k) {
  const uint32_t b = uint32_t(k) >> channel->shift;
  if (b >= channel->bucketCount) return nullptr;
  const uint32_t* bucket = &index->buckets[channel->firstBucket + b];
  const uint32_t at = index->runs[*bucket].reach > k ? *bucket : searchBucket(index, bucket, k);
  if (at == NO_RUN) return nullptr;
  // The run holds the frames from where the kept run before it stops.
  channel->from = at > index->buckets[channel->firstBucket] ? index->runs[at - 1].reach : 0;
  channel->last = index->runs[at];
  return &channel->last;
}

// The kept run of `channel` that holds frame k (>= 0), or nullptr when the channel ends before k.
inline const IndexedRun* runHolding(const IffRunIndex* index, IndexedChannel* channel, int32_t k) {
  if (k >= channel->from && k < channel->last.reach) return &channel->last;
  return findRun(index, channel, k);
}

// The indexed channel whose body starts at `valsOffset`, found through the directory; or nullptr.
__attribute__((noinline)) IndexedChannel* searchDirectory(IffRunIndex* index, uint32_t valsOffset) {
  const uint32_t page = valsOffset >> index->pageShift;
  if (page >= index->pageCount) return nullptr;
  uint32_t lo = index->directory[page], hi = index->directory[page + 1];
  if (lo == hi) return nullptr;
  // The last channel of the page that starts at or before valsOffset.
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (index->channels[mid].valsOffset <= valsOffset)
      lo = mid;
    else
      hi = mid;
  }
  if (index->channels[lo].valsOffset != valsOffset) return nullptr;
  index->next = lo + 1;
  return &index->channels[lo];
}

// The indexed channel whose body starts at `valsOffset`, or nullptr.
inline IndexedChannel* findChannel(IffRunIndex* index, uint32_t valsOffset) {
  const uint32_t next = index->next;
  if (next < index->channelCount && index->channels[next].valsOffset == valsOffset) {
    index->next = next + 1;
    return &index->channels[next];
  }
  return searchDirectory(index, valsOffset);
}

}  // namespace

IffRunIndex* createIffRunIndex(const MemoryStream* stream) {
  if (!stream || stream->state->size > LARGEST_IMAGE) return nullptr;
  IffRunIndex* index = static_cast<IffRunIndex*>(calloc(1, sizeof(IffRunIndex)));
  if (!index) return nullptr;
  index->stream = stream;
  index->image = stream->state->image;
  const size_t budget = stream->state->size > MIN_BUDGET ? stream->state->size : MIN_BUDGET;
  index->room = budget - sizeof(IffRunIndex) - MIN_DIRECTORY;
  // Each array is given the whole budget once, so that it never moves while it fills; only
  // the pages written are used, and the budget bounds what they hold together.
  index->channels = static_cast<IndexedChannel*>(malloc(index->room));
  index->runs = static_cast<IndexedRun*>(malloc(index->room));
  index->buckets = static_cast<uint32_t*>(malloc(index->room));
  if (!index->channels || !index->runs || !index->buckets) {
    freeIffRunIndex(index);
    return nullptr;
  }
  return index;
}

namespace {

// Notes the channel whose body is at `valsOffset`.
void addChannel(IffRunIndex* index, uint32_t valsOffset) {
  if (index->full || valsOffset < 2) return;
  // A body the image does not hold is walked (and reads 0.0).
  const uint32_t n = imageU16(index->stream, valsOffset - 2);
  if (n == 0 || uint64_t(valsOffset) + n > index->stream->state->size) return;
  if (!fits(index, sizeof(IndexedChannel))) return;
  IndexedChannel* channel = &index->channels[index->channelCount];
  *channel = IndexedChannel{valsOffset, 0, 0, 0, 1, IndexedRun{0, 0, 0}};
  const uint32_t firstRun = index->runCount;
  const KeepResult kept = keepRuns(index, valsOffset, n);
  if (kept != KEPT || !makeBuckets(index, channel, firstRun)) {
    // This channel is walked (and all after it, when the index is full).
    index->room += sizeof(IndexedChannel) + size_t(index->runCount - firstRun) * sizeof(IndexedRun);
    index->runCount = firstRun;
    return;
  }
  ++index->channelCount;
}

}  // namespace

void iffRunIndexAddValues(IffRunIndex* index, uint32_t valsOffset) {
  if (!index || index->finished) return;
  if (index->pending) addChannel(index, index->pending);
  index->pending = valsOffset;
}

void finishIffRunIndex(IffRunIndex* index) {
  if (!index || index->finished) return;
  if (index->pending) addChannel(index, index->pending);
  index->finished = true;
  // About two pages per channel, fewer when the room left does not hold their directory.
  const uint64_t size = index->stream->state->size;
  const uint64_t wanted = index->channelCount > 0 ? 2 * uint64_t(index->channelCount) : 1;
  const size_t room = index->room + MIN_DIRECTORY;
  uint32_t shift = 0;
  while ((size >> shift) + 1 > wanted || ((size >> shift) + 2) * sizeof(uint32_t) > room) ++shift;
  const uint32_t pages = uint32_t(size >> shift) + 1;
  index->directory = static_cast<uint32_t*>(malloc((size_t(pages) + 1) * sizeof(uint32_t)));
  if (index->directory) {
    index->room = room - (size_t(pages) + 1) * sizeof(uint32_t);
    index->pageCount = pages;
    index->pageShift = shift;
    uint32_t c = 0;
    for (uint32_t p = 0; p < pages; ++p) {
      while (c < index->channelCount && index->channels[c].valsOffset < (uint64_t(p) << shift)) ++c;
      index->directory[p] = c;
    }
    index->directory[pages] = index->channelCount;
  } else {
    index->channelCount = 0;  // every channel is walked
  }
  // Gives back what the arrays did not use.
  if (void* channels = realloc(index->channels, size_t(index->channelCount) * sizeof(IndexedChannel) + 1))
    index->channels = static_cast<IndexedChannel*>(channels);
  if (void* runs = realloc(index->runs, size_t(index->runCount) * sizeof(IndexedRun) + 1))
    index->runs = static_cast<IndexedRun*>(runs);
  if (void* buckets = realloc(index->buckets, size_t(index->bucketCount) * sizeof(uint32_t) + 1))
    index->buckets = static_cast<uint32_t*>(buckets);
}

void freeIffRunIndex(IffRunIndex* index) {
  if (!index) return;
  free(index->channels);
  free(index->directory);
  free(index->runs);
  free(index->buckets);
  free(index);
}

size_t iffRunIndexBytes(const IffRunIndex* index) {
  if (!index) return 0;
  const size_t directory = index->directory ? (size_t(index->pageCount) + 1) * sizeof(uint32_t) : 0;
  return sizeof(IffRunIndex) + directory + size_t(index->channelCount) * sizeof(IndexedChannel) +
         size_t(index->runCount) * sizeof(IndexedRun) + size_t(index->bucketCount) * sizeof(uint32_t);
}

void iffIndexedPair(IffRunIndex* index, const MemoryStream* stream, uint32_t channel, int32_t k0, int32_t k1,
                    float* v0, float* v1) {
  // Channels are never at offsets below 2, and the directory holds none when it could not be made.
  IndexedChannel* c = index && index->finished && k0 >= 0 && k1 >= k0 ? findChannel(index, channel) : nullptr;
  if (!c) {
    iffValsPair(stream, channel, k0, k1, v0, v1);
    return;
  }
  const IndexedRun* run0 = runHolding(index, c, k0);
  if (!run0) {
    *v0 = *v1 = 0.0f;
    return;
  }
  const float value0 = runValue(index, c, *run0, k0);
  *v0 = value0;
  if (k1 == k0) {
    *v1 = value0;
    return;
  }
  if (k1 < run0->reach) {
    *v1 = runValue(index, c, *run0, k1);
    return;
  }
  const IndexedRun* run1 = findRun(index, c, k1);
  *v1 = run1 ? runValue(index, c, *run1, k1) : 0.0f;
}
