// unavailable: the answer of a mode or tool that this build does not have yet.
#pragma once

// Tells the user that `what` is not available in this build and returns -1.
int reportUnavailable(const char* what);
