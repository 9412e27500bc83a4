// Pictures compiled into every executable, found by type and id with module 0.
#pragma once
#include <cstdint>

#include "toolkit/platform/types.h"

constexpr ULONG RT_POINTER = 1;
constexpr ULONG RT_BITMAP = 2;

struct EmbeddedResource {
    ULONG type;
    ULONG id;
    LONG width;
    LONG height;
    LONG hotspot_x;  // from the left
    LONG hotspot_y;  // from the bottom
    const std::uint32_t* pixels;  // 0xAARRGGBB, rows top first; alpha 0 is transparent
};

// Null when the executable has no such resource.
const EmbeddedResource* find_embedded_resource(ULONG type, ULONG id);
