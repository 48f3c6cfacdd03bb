// demo_script: the demo description (".demo.ini") and the fixed-size record it is read into.
// Needs: platform/ini_file for the file, messages for its failures.
#pragma once

#include <cstdint>

#define MAX_DEMO_PARTS 64
#define MAX_PART_EXTRAS 15
#define MAX_PART_FADERS 20
#define DEMO_NAME_SIZE 128
#define DEMO_KEY_SIZE 64

struct DemoExtra {
  int32_t number;  // N of its "extra.N." keys
  int32_t visible;
  char directory[DEMO_NAME_SIZE];
  char filename[DEMO_NAME_SIZE];
  int32_t time;
  int32_t length;
  int32_t slot;
  int32_t objBase;
  int32_t lightBase;
  int32_t emitterBase;
  int32_t reuseobjects;
  int32_t flushobjects;
};

struct DemoFader {
  int32_t fadeOut;
  int32_t active;
  int32_t done;
  int32_t time;
  int32_t length;
  int32_t fadelength;
  uint32_t colour;
};

struct DemoPart {
  char name[DEMO_NAME_SIZE];  // its section's name, for messages
  int32_t time;
  int32_t timereset;
  int32_t timebase;
  char music[DEMO_NAME_SIZE];
  char directory[DEMO_NAME_SIZE];
  char filename[DEMO_NAME_SIZE];
  float near;
  float far;
  int32_t musicId;
  int32_t slot;
  int32_t objBase;
  int32_t lightBase;
  int32_t emitterBase;
  int32_t reuseobjects;
  int32_t flushobjects;
  int32_t extraCount;
  DemoExtra extras[MAX_PART_EXTRAS];
  int32_t faderCount;
  DemoFader faders[MAX_PART_FADERS];
};

struct DemoScript {
  char musicdirectory[DEMO_NAME_SIZE];
  char shadersdirectory[DEMO_NAME_SIZE];
  int32_t partCount;
  DemoPart parts[MAX_DEMO_PARTS];
};

// Clears `script` and fills it from the ".demo.ini" at `path`; -1 after a message.
int loadDemoScript(DemoScript* script, const char* path);
