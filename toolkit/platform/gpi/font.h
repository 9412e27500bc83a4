// Fonts: "points.Face" names resolved to FreeType faces through fontconfig (proportional
// faces to DejaVu Sans, monospaced ones to DejaVu Sans Mono, points at 96 dots per inch),
// with a built-in bitmap face when no font file can be found.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/types.h"

namespace gpi {

struct Glyph {
    int width = 0, height = 0;  // of the coverage bitmap
    int left = 0, top = 0;      // bitmap offset from the pen: right, and up from the base line
    int advance = 0;
    std::vector<std::uint8_t> coverage;  // rows top first, 0..255
};

struct FontRequest {
    std::string face = "WarpSans";  // the name asked for; reported back in metrics
    int em_px = 12;
    bool bold = false;
    bool italic = false;
};

struct FontInstance {
    FontRequest request;
    std::string file;  // empty for the built-in face
    bool monospaced = false;
    int ascent = 0, descent = 0;  // positive, in pixels
    int external_leading = 0;
    int ave_width = 0, max_advance = 0, x_height = 0;
    int underline_pos = 0, underline_size = 1;  // position below the base line
    int strikeout_pos = 0, strikeout_size = 1;  // above the base line
    LONG match = 0;                              // this instance's match number

    virtual ~FontInstance() = default;
    virtual const Glyph& glyph(unsigned char c) = 0;
    int advance(unsigned char c) { return glyph(c).advance; }
    int text_width(const char* text, size_t len);
};

// Parses "9.WarpSans", "10.Helv.Bold", "8.Courier Italic"; false for names without a size.
bool parse_font_name(const char* name, FontRequest* out);
// The instance for a request; never null (falls back to the built-in face).
std::shared_ptr<FontInstance> font_for(const FontRequest& req);
// The instance a match number stands for, or null.
std::shared_ptr<FontInstance> font_by_match(LONG match);
// Forces the built-in face (for tests of the fallback) or the normal search again.
void font_force_builtin(bool on);

std::shared_ptr<FontInstance> make_builtin_font(const FontRequest& req);

}  // namespace gpi
