// loading_image: the loading picture as a GUI image element.
#include "screen/loading_image.h"

#include "common/engine_singletons.h"
#include "screen/frame_render.h"
#include "platform/file_lookup.h"
#include "engine/texture_lookup.h"

static irr::video::ITexture* loadingTexture;
static irr::gui::IGUIImage* loadingImage;

void loadingImageHome(unsigned screenW, unsigned screenH, unsigned w, unsigned h, int* x, int* y) {
  *x = static_cast<int>(screenW - screenW * 5 / 100 - w);
  *y = static_cast<int>(screenH - screenH * 5 / 100 - h);
}

static void currentHome(int* x, int* y) {
  irr::core::dimension2d<irr::u32> screen = driver->getScreenSize();
  irr::core::dimension2d<irr::u32> size = loadingTexture->getSize();
  loadingImageHome(screen.Width, screen.Height, size.Width, size.Height, x, y);
}

int showLoadingImage() {
  if (!driver) return 0;
  if (loadingImage) {  // a second show replaces the first picture
    loadingImage->remove();
    loadingImage = nullptr;
  }
  // Found as any other file a demo names; a missing picture is silent, so the engine is not
  // asked for it (it would log the failure).
  char path[1024];
  loadingTexture = resolveDataFile("loading.png", path, sizeof path)
                       ? getImageTexture(driver, device ? device->getFileSystem() : nullptr, path)
                       : nullptr;
  if (loadingTexture) {
    int x, y;
    currentHome(&x, &y);
    loadingImage = guiEnvironment->addImage(loadingTexture, irr::core::position2d<irr::s32>(x, y),
                                            true, nullptr, -1, nullptr);
  }
  renderFrame();
  return 0;
}

int hideLoadingImage() {
  if (loadingImage) {
    loadingImage->remove();
    loadingImage = nullptr;
  }
  return 0;
}

int shiftLoadingImage(int pixels) {
  if (!loadingImage) return 0;
  int x, y;
  currentHome(&x, &y);
  irr::core::rect<irr::s32> now = loadingImage->getRelativePosition();
  x -= pixels;
  loadingImage->setRelativePosition(
      irr::core::rect<irr::s32>(x, y, x + now.getWidth(), y + now.getHeight()));
  renderFrame();
  return 0;
}
