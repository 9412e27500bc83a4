// The platform's public header: every service of the system that the toolkit and the
// installer call. Each area has its own header; this one gathers them.
#pragma once
#include "toolkit/platform/types.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/platform/wps/wps.h"
#include "toolkit/platform/spool/spool.h"
#include "toolkit/platform/profile/profile.h"
