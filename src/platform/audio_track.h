// audio_track: music files played through SDL2_mixer, standing in for one media graph per
// track. The audio device is shared: it opens with the first holder and closes with the last.
// When it cannot open, holders still count, nothing loads, and it is asked again only once no
// holder is left.
#pragma once

struct AudioTrack;

// Takes a hold on the audio device, opening it for the first holder.
void holdAudioDevice();

// Gives a hold back; the last one closes the device.
void releaseAudioDevice();

// How many holds there are, and whether the device is open.
int audioDeviceHolders();
int audioDeviceIsOpen();

// The decoded file at `path` (already resolved), or nullptr when the device is closed or the
// file does not decode.
AudioTrack* loadAudioTrack(const char* path);

// Frees a track, stopping it first when it is the one playing.
void freeAudioTrack(AudioTrack* track);

// Plays `track` once from its start, replacing whatever played.
void playAudioTrackOnce(AudioTrack* track);

// Stops whatever track plays.
void stopAudioTracks();
