// The pictures as characters: one string per row, top row first, each character a colour
// of the picture's palette.
#pragma once
#include <cstdint>

#include "toolkit/platform/types.h"

struct PaletteEntry {
    char key;  // 0 ends the palette
    std::uint32_t argb;
};

struct PictureSource {
    ULONG type;
    ULONG id;
    LONG hotspot_x, hotspot_y;
    const PaletteEntry* palette;
    const char* const* rows;  // null-terminated; a null `rows` ends the list
};

const PictureSource* picture_sources();
