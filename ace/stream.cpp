/*
 * Presents a stretch of a host file as a file of its own. One shared selection holds the file, the
 * stretch and a position relative to its start: selecting fills it in, opening and closing both
 * rewind it, and a read clips to the stretch and advances by the bytes it got.
 */
#include "ace/stream.h"

namespace {

struct ArchiveStream {
    FILE* file = nullptr;
    int64_t start = 0;
    int64_t length = 0;
    int64_t pos = 0;  // archive-relative
};
ArchiveStream g_stream;

}  // namespace

void ace_select_archive(FILE* file, int64_t archive_start, int64_t archive_length) {
    g_stream.file = file;
    g_stream.start = archive_start < 0 ? 0 : archive_start;
    g_stream.length = archive_length < 0 ? 0 : archive_length;
    g_stream.pos = 0;
}

FILE* ace_selected_file() { return g_stream.file; }

int ace_stream_open() {
    g_stream.pos = 0;
    if (g_stream.file) fseeko(g_stream.file, g_stream.start, SEEK_SET);
    return 0;
}

void ace_stream_close() { ace_stream_open(); }

size_t ace_stream_read(void* buffer, size_t count, bool* failed) {
    if (failed) *failed = false;
    if (!g_stream.file || g_stream.pos < 0 || g_stream.pos >= g_stream.length) return 0;
    int64_t left = g_stream.length - g_stream.pos;
    // With a length of 100 and a position of 90, a request for 64 bytes becomes 10.
    if (static_cast<int64_t>(count) > left) count = static_cast<size_t>(left);
    // The file position is shared with other readers, so every read positions anew.
    if (fseeko(g_stream.file, g_stream.start + g_stream.pos, SEEK_SET) != 0) {
        if (failed) *failed = true;
        return 0;
    }
    size_t got = fread(buffer, 1, count, g_stream.file);
    if (got < count && ferror(g_stream.file)) {
        clearerr(g_stream.file);
        if (failed) *failed = true;
    }
    g_stream.pos += static_cast<int64_t>(got);
    return got;
}

// Sets the position without checking it; one below 0 or past the end makes the next read return 0,
// with failed left false.
void ace_stream_seek(int64_t offset, int from) {
    if (from == ACE_SEEK_SET)
        g_stream.pos = offset;
    else
        g_stream.pos += offset;
}

int64_t ace_stream_tell() { return g_stream.pos; }
int64_t ace_stream_length() { return g_stream.length; }
