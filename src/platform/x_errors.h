// x_errors: keeps X protocol errors from ending the process.
// Xlib's default handler exits on any error; some servers refuse requests the engine makes
// (Xvfb answers the vertical-sync request with GLXBadContextTag), which are harmless.
#pragma once

// Installs a handler that writes each X error as a trace line and carries on, saying nothing
// for the refused vertical-sync request. Idempotent.
void installXErrorHandler();
