// FreeType faces found through fontconfig, with their glyphs rendered once per size.
#include "toolkit/platform/gpi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace gpi {

// Turns font requests into shared font instances, and renders and measures their glyphs byte by
// byte, without kerning. font_for looks in a process-wide registry first; on a miss it asks
// fontconfig for a file, loads it with FreeType, and uses the built-in face if either step fails.
// Registered instances are not removed, so a match number stays valid for the life of the process.
// FreeType work and the registry have separate locks, and font_for does not hold the registry's
// lock while it searches or loads.
int FontInstance::text_width(const char* text, size_t len) {
    int w = 0;
    for (size_t i = 0; i < len; ++i) w += advance(static_cast<unsigned char>(text[i]));
    return w;
}

namespace {

// Also guards the glyph cache of each FreeTypeFont. It is not recursive, and glyph(), and through
// it advance() and text_width(), takes it, so code holding it must call FreeType directly, as
// load_freetype does.
std::mutex font_lock;  // FreeType faces are not safe to share between threads unguarded
std::atomic<bool> force_builtin{false};

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words match anywhere in the name, in any case: "Courier New" counts as monospaced, "Helv"
// does not.
bool is_monospaced_face(const std::string& face) {
    std::string f = lower(face);
    for (const char* m : {"mono", "courier", "vio", "fixed", "system monospaced", "typewriter", "terminal"})
        if (f.find(m) != std::string::npos) return true;
    return false;
}

// The font file for a face through fontconfig; empty when there is none.
std::string find_font_file(const FontRequest& req, bool mono) {
    static std::mutex fc_lock;
    std::lock_guard<std::mutex> g(fc_lock);
    static bool inited = FcInit();
    if (!inited) return {};
    FcPattern* pat = FcPatternCreate();
    // The requested face is not part of the search; it only chose between these two families.
    // fontconfig returns its closest match, which may be another family when DejaVu is not
    // installed.
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "DejaVu Sans Mono" : "DejaVu Sans"));
    FcPatternAddInteger(pat, FC_WEIGHT, req.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, req.italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    std::string file;
    if (m) {
        FcChar8* f = nullptr;
        // The string belongs to the pattern m, so it is copied before m is destroyed.
        if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<const char*>(f);
        FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
    return file;
}

// Runs once: a failed start is remembered as null and not tried again. The caller holds font_lock.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l)) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

// The byte's character: the first half is ASCII, the upper half taken as Latin-1.
FT_ULong char_code(unsigned char c) { return c; }

// Owns its face and renders each of the 256 byte values at first use. The cache is a fixed array
// and a loaded entry is not written again, so a returned reference stays good as long as the
// instance lives.
class FreeTypeFont : public FontInstance {
public:
    FreeTypeFont(FT_Face face) : face_(face) {}
    ~FreeTypeFont() override {
        std::lock_guard<std::mutex> g(font_lock);
        FT_Done_Face(face_);
    }
    const Glyph& glyph(unsigned char c) override {
        std::lock_guard<std::mutex> g(font_lock);
        if (loaded_[c]) return glyphs_[c];
        Glyph& gl = glyphs_[c];
        FT_UInt index = FT_Get_Char_Index(face_, char_code(c));
        // Control characters are treated as having no glyph, and they skip the fallback below too,
        // so they draw nothing and take no width.
        if (c < 32) index = 0;
        if (index && FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot s = face_->glyph;
            // FreeType advances are in 1/64 pixel; adding 32 rounds to the nearest pixel: 480 (7.5
            // pixels) gives 512 >> 6 = 8.
            gl.advance = static_cast<int>((s->advance.x + 32) >> 6);
            gl.width = static_cast<int>(s->bitmap.width);
            gl.height = static_cast<int>(s->bitmap.rows);
            gl.left = s->bitmap_left;
            gl.top = s->bitmap_top;
            gl.coverage.resize(static_cast<size_t>(gl.width) * gl.height);
            // Rows are copied one at a time because pitch, the step between FreeType's rows, can
            // be larger than the width, while coverage is packed.
            for (int y = 0; y < gl.height; ++y)
                std::memcpy(gl.coverage.data() + static_cast<size_t>(y) * gl.width,
                            s->bitmap.buffer + static_cast<ptrdiff_t>(y) * s->bitmap.pitch, gl.width);
        } else if (c >= 32) {
            gl.advance = ave_width;  // no glyph: keep the layout, draw nothing
        }
        // Set on failure as well, so a missing glyph is not looked up again.
        loaded_[c] = true;
        return gl;
    }

private:
    FT_Face face_;
    Glyph glyphs_[256];
    bool loaded_[256] = {};
};

std::shared_ptr<FontInstance> load_freetype(const FontRequest& req, const std::string& file, bool mono) {
    std::lock_guard<std::mutex> g(font_lock);
    FT_Library lib = library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), 0, &face)) return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(req.em_px))) {
        // No FreeTypeFont owns the face yet, so it has to be closed by hand.
        FT_Done_Face(face);
        return nullptr;
    }
    auto f = std::make_shared<FreeTypeFont>(face);
    f->request = req;
    f->file = file;
    f->monospaced = mono || FT_IS_FIXED_WIDTH(face);
    const FT_Size_Metrics& m = face->size->metrics;
    // Both are rounded up so that no part of a line is cut off: 700/64 gives 763 >> 6 = 11.
    // FreeType's descender is negative below the base line, hence the sign change.
    f->ascent = static_cast<int>((m.ascender + 63) >> 6);
    f->descent = static_cast<int>((-m.descender + 63) >> 6);
    // Ascent and descent, each rounded up, can together exceed the line height; the leading then
    // stays 0.
    f->external_leading = std::max(0, static_cast<int>((m.height >> 6)) - f->ascent - f->descent);
    f->max_advance = static_cast<int>((m.max_advance + 32) >> 6);
    // y_scale is a 16.16 factor from font units to 1/64 pixels, so this gives pixels per font
    // unit. At 16 pixels and 2048 units per em it is 32768 / 65536 / 64 = 16 / 2048. The underline
    // position is negative below the base line and is flipped to fit the field.
    double scale = static_cast<double>(m.y_scale) / 65536.0 / 64.0;
    f->underline_pos = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    f->underline_size = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    f->strikeout_size = f->underline_size;
    // Measure a few glyphs for the average width and x height with the face unlocked below.
    FT_UInt xi = FT_Get_Char_Index(face, 'x');
    if (xi && FT_Load_Glyph(face, xi, FT_LOAD_DEFAULT) == 0)
        f->x_height = static_cast<int>((face->glyph->metrics.horiBearingY + 32) >> 6);
    // A face without a usable 'x' gets half the em height, and the strikeout position is derived
    // from that.
    if (f->x_height <= 0) f->x_height = req.em_px / 2;
    f->strikeout_pos = f->x_height / 2 + 1;
    long total = 0;
    int n = 0;
    // A plain mean over the letters the face has, with the fraction dropped: 170 over 26 letters
    // gives 6. glyph() uses it as the advance of missing characters.
    for (char c = 'a'; c <= 'z'; ++c) {
        FT_UInt gi = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        if (gi && FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) == 0) {
            total += (face->glyph->advance.x + 32) >> 6;
            ++n;
        }
    }
    f->ave_width = n ? static_cast<int>(total / n) : req.em_px / 2;
    return f;
}

// Two indexes over the same instances, both guarded by lock. Match numbers start at 1, so the
// default 0 marks an instance that was not registered.
struct Registry {
    std::mutex lock;
    std::map<std::tuple<std::string, int, bool, bool>, std::shared_ptr<FontInstance>> by_spec;
    std::map<LONG, std::shared_ptr<FontInstance>> by_match;
    LONG next_match = 1;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

}  // namespace

bool parse_font_name(const char* name, FontRequest* out) {
    if (!name) return false;
    char* end = nullptr;
    long pts = std::strtol(name, &end, 10);
    // Without leading digits followed by a dot there is no size: "WarpSans" fails, "9.WarpSans"
    // goes on with 9. *out is written only on success.
    if (end == name || *end != '.' || pts <= 0 || pts > 500) return false;
    std::string rest = end + 1;
    FontRequest s;
    // Attributes after further dots (".Bold", ".Italic"), or as words at the end of the face.
    std::vector<std::string> parts;
    size_t start = 0;
    // Running to rest.size() inclusive pushes the last piece, which no dot ends.
    for (size_t i = 0; i <= rest.size(); ++i)
        if (i == rest.size() || rest[i] == '.') {
            parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    s.face = parts.empty() ? "" : parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string a = lower(parts[i]);
        if (a == "bold") s.bold = true;
        if (a == "italic") s.italic = true;
    }
    // Loops because the words can be stacked in any order: "Courier Bold Italic" loses " Italic",
    // then " Bold". The size tests leave at least one character of the face.
    for (;;) {
        std::string l = lower(s.face);
        if (l.size() > 5 && l.compare(l.size() - 5, 5, " bold") == 0) {
            s.bold = true;
            s.face.resize(s.face.size() - 5);
        } else if (l.size() > 7 && l.compare(l.size() - 7, 7, " italic") == 0) {
            s.italic = true;
            s.face.resize(s.face.size() - 7);
        } else {
            break;
        }
    }
    if (s.face.empty()) return false;
    // A point is 1/72 inch: 9 points become 12 pixels, 10 become 13.3, rounded to 13.
    s.em_px = static_cast<int>(std::lround(pts * 96.0 / 72.0));
    *out = s;
    return true;
}

std::shared_ptr<FontInstance> font_for(const FontRequest& in) {
    FontRequest req = in;
    req.em_px = std::clamp(req.em_px, 1, 1000);
    Registry& r = registry();
    bool builtin = force_builtin.load();
    // The face is lower-cased, so "Helv" and "helv" share the instance made first. The "\x01"
    // suffix keeps forced built-in instances apart from those of the normal search.
    auto key = std::make_tuple(lower(req.face) + (builtin ? "\x01" : ""), req.em_px, req.bold, req.italic);
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.by_spec.find(key);
        if (it != r.by_spec.end()) return it->second;
    }
    bool mono = is_monospaced_face(req.face);
    std::shared_ptr<FontInstance> f;
    if (!builtin) {
        std::string file = find_font_file(req, mono);
        if (!file.empty()) f = load_freetype(req, file, mono);
    }
    // A fallback is registered under the normal key, so the search for this request is not
    // repeated.
    if (!f) f = make_builtin_font(req);
    std::lock_guard<std::mutex> g(r.lock);
    // Another thread may have registered the same key during loading. emplace then keeps the
    // earlier instance, ours is dropped, and only the one kept has a match number.
    auto [it, inserted] = r.by_spec.emplace(key, f);
    if (inserted) {
        f->match = r.next_match++;
        r.by_match[f->match] = f;
    }
    return it->second;
}

std::shared_ptr<FontInstance> font_by_match(LONG match) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.by_match.find(match);
    return it == r.by_match.end() ? nullptr : it->second;
}

// Affects later font_for calls only; instances already handed out stay as they are.
void font_force_builtin(bool on) { force_builtin.store(on); }

}  // namespace gpi

// fontconfig keeps its configuration and caches for the life of the process and has no safe
// moment to free them while other threads may still draw text; the leak checker of sanitizer
// builds is told so rather than every program calling FcFini at exit. The SDL display's
// D-Bus connection keeps its buffers likewise.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
