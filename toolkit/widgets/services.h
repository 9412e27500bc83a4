// The pieces of the desktop services that can be looked at on their own.
#pragma once
#include <string>
#include "toolkit/trellis.h"

namespace tl {

// The system name and version the environment record shows for what the system reports.
void describe_version(ULONG major, ULONG minor, TL_ENV* env);
// The build level in a kernel file's bytes: major << 16 | minor, 0 without a marker.
ULONG kernel_build_level(const std::string& data);
// The URL as the browser `program` is given it.
std::string browser_url(const char* program, const char* url);
// The home directory a value of HOME gives: the value when it is a drive path that fits the
// buffer, else the root of drive C.
std::string home_from(const char* value);

}  // namespace tl
