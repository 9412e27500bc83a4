// Calls whose bodies land in the next commits; each fails cleanly until then.
#include "automation/driver.h"
#include "display/screen.h"
#include "gpi/gpi.h"

bool screen_save_png(const std::string&, const RECTL*) { return false; }
void display_start() {}
DisplayKind display_kind() { return DisplayKind::headless; }
void display_stop() {}
void display_flush() {}
void automation_start_driver_if_requested() {}
