// PNG files of pixel blocks (0x00RRGGBB, rows top first), through libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/platform/types.h"

bool png_write_file(const std::string& path, LONG width, LONG height, const std::vector<std::uint32_t>& pixels);
// Reads an RGB or RGBA PNG; false when the file is missing or not a PNG.
bool png_read_file(const std::string& path, LONG* width, LONG* height, std::vector<std::uint32_t>* pixels);
