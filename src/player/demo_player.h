// demo_player: plays a demo given by its ".demo.ini": reads it, loads the music of every part
// and the scene of every part and extra up front under a loading picture, runs the timeline
// and releases music and scenes afterwards. Object, light and emitter ids and scene slots are
// handed out cumulatively over the whole demo, which stays resident while it plays. Before the
// timeline, demo_warmup draws every part once, unseen, during the half-second pause.
// Needs: demo_script, music, demo_timeline, demo_warmup, runtime/scene_slots,
// screen/loading_image, common/paths.
#pragma once

#include "player/demo_script.h"

#define DEMO_BASE_DIRECTORY_SIZE 2048

// Plays the demo at `path`; 0 after it played or was left, -1 when its preparation failed.
int playDemoFile(const char* path);

// Reads the description and loads everything with the demo's directory current; 0 or -1.
int prepareDemo(DemoScript* script, const char* path);

// Sets the fields the loader fills to their empty values.
void resetDemoRuntime(DemoScript* script);

// Hands every part's music to a decoder (with the music's directory current), so that the
// tracks decode side by side while the program goes on, before loadDemoMusic takes them.
void prefetchDemoMusic(const DemoScript* script);

// Adds a track, under ids from 1, for every part with music; -1 after a message.
int loadDemoMusic(DemoScript* script);

// Loads the scene of every part and extra into the next slot; -1 after a message.
// `baseDirectory` is the demo's directory, current again when it returns.
int loadDemoScenes(DemoScript* script, const char* baseDirectory);

// Removes the demo's tracks and unloads its slots; 0.
int releaseDemo(DemoScript* script);
