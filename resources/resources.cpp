// The resource directory: turns the character pictures of images.cpp into pixels once.
#include "resources/resources.h"

#include <mutex>
#include <string>
#include <vector>

#include "resources/images.h"

namespace {

// The record and the buffer that its pixels pointer refers to, kept together so they live equally
// long.
struct Built {
    EmbeddedResource res;
    std::vector<std::uint32_t> pixels;
};

// Built on the first call, which C++ guarantees happens once even with several threads. The vector
// is never deleted, so pointers into it stay valid until the process ends.
std::vector<Built>& directory() {
    static std::vector<Built>* dir = [] {
        auto* d = new std::vector<Built>;
        for (const PictureSource* p = picture_sources(); p->rows; ++p) {
            Built b;
            LONG h = 0, w = 0;
            while (p->rows[h]) ++h;
            // The first row sets the width. Shorter rows are filled with transparent pixels and
            // longer ones are cut.
            w = h ? static_cast<LONG>(std::string(p->rows[0]).size()) : 0;
            b.pixels.assign(static_cast<size_t>(w) * h, 0);
            for (LONG y = 0; y < h; ++y) {
                std::string row = p->rows[y];
                for (LONG x = 0; x < w && x < static_cast<LONG>(row.size()); ++x) {
                    // A character missing from the palette stays 0, transparent; if a key appears
                    // twice, the later entry wins.
                    for (const PaletteEntry* e = p->palette; e->key; ++e)
                        if (e->key == row[x]) b.pixels[static_cast<size_t>(y) * w + x] = e->argb;
                }
            }
            b.res = EmbeddedResource{p->type, p->id, w, h, p->hotspot_x, p->hotspot_y, nullptr};
            d->push_back(std::move(b));
        }
        // Set only when the vector has stopped growing and each buffer has its final owner.
        for (Built& b : *d) b.res.pixels = b.pixels.data();
        return d;
    }();
    return *dir;
}

}  // namespace

const EmbeddedResource* find_embedded_resource(ULONG type, ULONG id) {
    for (const Built& b : directory())
        if (b.res.type == type && b.res.id == id) return &b.res;
    return nullptr;
}
