// open_file_dialog: placeholder until the dialog window exists; it counts as cancelled.
#include "app/open_file_dialog.h"

const char OPEN_SCENE_FILTER[] =
    "Volq Scene (.volq)\0*.volq\0"
    "Volq Scene (lws.ini)\0*.lws.ini;*.lws.ini.bin\0"
    "Volq Demo (demo.ini)\0*.demo.ini\0"
    "DirectX Object(.x)\0*.x\0"
    "All\0*.*\0";

const char* openFileDialog(const char* filter, const char* title) { return nullptr; }
