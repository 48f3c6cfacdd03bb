// embedded_demo: placeholder until packaging exists; no copy carries a demo yet.
#include "packaging/embedded_demo.h"

#include "app/unavailable.h"

int hasEmbeddedDemo() { return 0; }

int playEmbeddedDemo() { return reportUnavailable("The embedded demo"); }
