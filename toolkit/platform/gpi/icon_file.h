// Decoding of icon and pointer files: the system's own "IC"/"PT"/"CI"/"CP" forms (alone or
// in a "BA" array) and Windows ".ico" files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/platform/types.h"

namespace gpi {

struct IconImage {
    LONG width = 0, height = 0;
    LONG hot_x = 0, hot_y = 0;           // from the bottom left
    bool pointer = false;
    std::vector<std::uint32_t> argb;     // rows top first; alpha 0 transparent
};

// Every image the file holds, largest first; empty when the data is no icon.
std::vector<IconImage> decode_icon_file(const std::vector<std::uint8_t>& data);

// The image an icon shows: the first of about icon size, else the largest; null when none.
const IconImage* icon_size_image(const std::vector<IconImage>& images);

}  // namespace gpi
