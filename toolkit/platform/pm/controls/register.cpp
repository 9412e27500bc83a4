// Registers the standard control classes with the window manager at start-up.
#include "types.h"

void pm_register_system_controls(HAB) {}
