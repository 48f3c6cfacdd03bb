// engine_start: the OpenGL device with everything the rest of the program reads as singletons.
#include "screen/engine_start.h"

#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "common/messages.h"
#include "engine/engine_additions.h"
#include "engine/solid_order.h"
#include "engine/contained_image.h"
#include "platform/file_lookup.h"
#include "platform/x_errors.h"

using namespace irr;

void defaultSetupSettings(SetupSettings* settings, int ride) {
  settings->near = 0.01f;
  settings->far = 3000.0f;
  settings->width = -1;
  settings->height = -1;
  settings->bits = -1;
  settings->windowed = -1;
  settings->hideMouse = -1;
  settings->ride = ride;
}

static bool isSet(int32_t value) { return value != 0 && value != -1; }

void deviceRequestFor(const SetupSettings* settings, DeviceRequest* request) {
  request->width = settings->width == -1 ? 640 : settings->width;
  request->height = settings->height == -1 ? 480 : settings->height;
  request->bits = settings->bits == -1 ? 32 : settings->bits;
  request->fullscreen = settings->windowed == 0;
  request->vsync = true;
  request->fpsCamera = isSet(settings->ride);
}

int startDevice(const SetupSettings* settings) {
  DeviceRequest r;
  deviceRequestFor(settings, &r);
  if (createEngine(r.width, r.height, r.bits, r.fullscreen, r.vsync, r.fpsCamera) != 0) return -1;
  clearColor = 0;
  if (isSet(settings->hideMouse)) device->getCursorControl()->setVisible(false);
  camera->setNearValue(settings->near);
  camera->setFarValue(settings->far);
  return 0;
}

static int takeEngineSingletons(bool fpsCamera, bool withFont);

static SlotList* createNamedList(int capacity, const char* name) {
  SlotList* list = createSlotList(capacity);
  if (!list) messageBoxf("fails to create %s list", name);
  return list;
}

int createEngine(int width, int height, int bits, bool fullscreen, bool vsync, bool fpsCamera) {
  clearEngineSingletons();

  if (width <= 0 || height <= 0) {
    messageBoxf("fails to createDevice");
    return 1;
  }
  installXErrorHandler();
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_OPENGL;
  params.WindowSize = core::dimension2d<u32>(width, height);
  params.Bits = static_cast<u8>(bits);
  params.Fullscreen = fullscreen;
  params.Stencilbuffer = true;
  params.Vsync = vsync;
  params.EventReceiver = &eventReceiver;
  // The engine's informational lines (its version, the renderer, every file it loads) are not
  // the program's to print; its warnings and errors still are.
  params.LoggingLevel = ELL_WARNING;
  device = createDeviceEx(params);
  if (!device) {
    messageBoxf("fails to createDevice");
    return 1;
  }
  device->setWindowCaption(L"Volq");
  return takeEngineSingletons(fpsCamera, true);
}

int createNullEngine() {
  clearEngineSingletons();
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_WARNING;
  device = createDeviceEx(params);
  if (!device) {
    messageBoxf("fails to createDevice");
    return 1;
  }
  return takeEngineSingletons(false, false);
}

// The singletons of the device just made; the font only `withFont`.
static int takeEngineSingletons(bool fpsCamera, bool withFont) {
  driver = device->getVideoDriver();
  if (!driver) {
    messageBoxf("fails to getVideoDriver");
    return 1;
  }
  driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);

  sceneManager = device->getSceneManager();
  if (!sceneManager) {
    messageBoxf("fails to getSceneManager");
    return 1;
  }
  installEngineAdditions(device);

  guiEnvironment = device->getGUIEnvironment();
  if (!guiEnvironment) {
    messageBoxf("fails to getGUIEnvironment");
    return 1;
  }
  // Found as any other file a demo names; without it the built-in font, silently (the engine
  // would log the missing file). The GUI's font loader decodes the file in the program, so a
  // contained decode tries it first, and the GUI reads the bytes tried: one that fails there
  // gets the built-in font too.
  char fontPath[1024];
  font = withFont && resolveDataFile("fontcourier.bmp", fontPath, sizeof fontPath)
             ? loadFontFile(guiEnvironment, driver, device->getFileSystem(), fontPath)
             : nullptr;
  if (!font) font = guiEnvironment->getBuiltInFont();

  if (fpsCamera) {
    cameraIsFps = 1;
    camera = sceneManager->addCameraSceneNodeFPS(nullptr, 100.0f, 0.5f, -1, nullptr, 0, false, 0.0f,
                                                 false, true);
  } else {
    cameraIsFps = 0;
    camera = sceneManager->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0),
                                              core::vector3df(0, 0, 100), -1, true);
  }
  if (!camera || !installSolidOrder(sceneManager, camera)) return 1;

  // The camera is not a child of the rig: it follows it by explicit updates.
  cameraRig = sceneManager->addEmptySceneNode(nullptr, -1);
  if (!cameraRig) return 1;

  // Lets a transparent material keep its own depth-write flag.
  sceneManager->getParameters()->setAttribute("Allow_ZWrite_On_Transparent", true);

  driver->setFog(video::SColor(0x008A517D), video::EFT_FOG_LINEAR, 2000.0f, 12000.0f, 0.003f, true,
                 false);

  if (!(objectList = createNamedList(1000, "object"))) return 1;
  if (!(lightList = createNamedList(1000, "light"))) return 1;
  if (!(fxEmitterList = createNamedList(1000, "fxemitter"))) return 1;
  if (!(musicList = createNamedList(50, "music"))) return 1;
  return 0;
}

void stopEngine() {
  if (device) {
    releaseEngineAdditions();  // cube textures are the system's, not the driver's
    device->drop();
  }
  clearEngineSingletons();
}
