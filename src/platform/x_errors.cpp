// x_errors: a tolerant Xlib error handler.
#include "platform/x_errors.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "platform/message_output.h"

static int traceXError(Display* display, XErrorEvent* error) {
  char text[160];
  snprintf(text, sizeof text, "X error %d (request %d.%d) ignored", error->error_code,
           error->request_code, error->minor_code);
  writeDebugLine(text);
  return 0;
}

void installXErrorHandler() {
  static bool installed = false;
  if (installed) return;
  XSetErrorHandler(traceXError);
  installed = true;
}
