// x_errors: a tolerant Xlib error handler that stays silent for the refused vsync request.
#include "platform/x_errors.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "platform/message_output.h"

// From the GLX protocol: the vendor-private request and the bad-context-tag error.
#define GLX_VENDOR_PRIVATE_REQUEST 16
#define GLX_BAD_CONTEXT_TAG 4

// GLX's request code and first error code on the display's server; -1 when it has no GLX.
static int glxRequest = -1;
static int glxFirstError = -1;

// A server whose GLX cannot set the swap interval answers the engine's vertical-sync request
// (a vendor-private GLX request) with GLXBadContextTag; the frames are drawn all the same.
static bool isRefusedVsync(const XErrorEvent* error) {
  return glxRequest >= 0 && error->request_code == glxRequest && error->minor_code == GLX_VENDOR_PRIVATE_REQUEST &&
         error->error_code == glxFirstError + GLX_BAD_CONTEXT_TAG;
}

static int traceXError(Display* display, XErrorEvent* error) {
  if (isRefusedVsync(error)) return 0;
  char text[160];
  snprintf(text, sizeof text, "X error %d (request %d.%d) ignored", error->error_code,
           error->request_code, error->minor_code);
  writeDebugLine(text);
  return 0;
}

// Asked on a connection of its own: a handler may not talk to the server, and the error
// comes while the engine opens its own display.
static void learnGlxCodes() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  int request, firstEvent, firstError;
  if (XQueryExtension(display, "GLX", &request, &firstEvent, &firstError)) {
    glxRequest = request;
    glxFirstError = firstError;
  }
  XCloseDisplay(display);
}

void installXErrorHandler() {
  static bool installed = false;
  if (installed) return;
  learnGlxCodes();
  XSetErrorHandler(traceXError);
  installed = true;
}
