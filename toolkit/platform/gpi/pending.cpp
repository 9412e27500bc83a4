// Calls whose bodies land in the next commits; each fails cleanly until then.
#include "automation/driver.h"
#include "display/screen.h"
#include "gpi/gpi.h"

void automation_start_driver_if_requested() {}
