/*
 * Builds an ACE archive in a single pass over the entries and sends it to a sink, which is either
 * a host file or a byte vector. ArchiveWriter checks the names, writes the main header, then for
 * each entry writes a provisional header, streams the contents through one shared buffer, and
 * patches the header with the final sizes, CRC and method. A Source supplies the contents and an
 * EntryFacts collects the totals. One encoder serves the whole run, so entries must be processed
 * in archive order for solid references to hold. The public functions differ only in the sink they
 * set up.
 */
#include "ace/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "ace/crc32.h"
#include "ace/entry_name.h"
#include "ace/encoder.h"
#include "ace/format.h"

namespace {

// Size of the shared buffer, and so the largest piece read, checksummed and packed at a time.
constexpr size_t kChunk = 1 << 16;
constexpr uint8_t kVersion = 20;
constexpr uint8_t kHostOs2 = 1;
constexpr uint16_t kDictionaryParameter = ACE_MAX_WINDOW_BITS - ACE_DICTIONARY_BASE_BITS;

// Where the archive goes. Headers are patched once the entry's sizes are known.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(const void* p, size_t n) = 0;
    virtual int64_t tell() = 0;
    virtual bool patch(int64_t offset, const void* p, size_t n) = 0;
    // Drops everything from `offset` on; false when the sink cannot shrink.
    virtual bool truncate(int64_t offset) = 0;
};

class FileSink : public Sink {
public:
    // The base is the file position at construction, so offsets count from the archive's first
    // byte even when the archive starts in the middle of a file.
    FileSink(FILE* f, bool own) : f_(f), own_(own), base_(ftello(f)) {}
    bool write(const void* p, size_t n) override { return fwrite(p, 1, n, f_) == n; }
    int64_t tell() override { return ftello(f_) - base_; }
    // Returns to the old position afterwards, because the next entry is appended wherever the file
    // position stands.
    bool patch(int64_t offset, const void* p, size_t n) override {
        int64_t here = ftello(f_);
        return fseeko(f_, base_ + offset, SEEK_SET) == 0 && fwrite(p, 1, n, f_) == n &&
               fseeko(f_, here, SEEK_SET) == 0;
    }
    // A stream owned by the caller is not cut, so an entry that hardly shrinks stays packed there.
    // The flush comes first: bytes still buffered would otherwise reach the file after the cut.
    bool truncate(int64_t offset) override {
        if (!own_) return false;
        return fflush(f_) == 0 && ftruncate(fileno(f_), base_ + offset) == 0 &&
               fseeko(f_, base_ + offset, SEEK_SET) == 0;
    }

private:
    FILE* f_;
    bool own_;
    int64_t base_;
};

class MemorySink : public Sink {
public:
    explicit MemorySink(std::vector<unsigned char>& out) : out_(out) { out_.clear(); }
    bool write(const void* p, size_t n) override {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        out_.insert(out_.end(), b, b + n);
        return true;
    }
    int64_t tell() override { return static_cast<int64_t>(out_.size()); }
    bool patch(int64_t offset, const void* p, size_t n) override {
        // Patching may only overwrite bytes already present; it does not grow the vector.
        if (offset < 0 || static_cast<size_t>(offset) + n > out_.size()) return false;
        std::copy_n(static_cast<const unsigned char*>(p), n, out_.begin() + offset);
        return true;
    }
    bool truncate(int64_t offset) override {
        out_.resize(static_cast<size_t>(offset));
        return true;
    }

private:
    std::vector<unsigned char>& out_;
};

// Stores the low byte first: 0x1234 becomes 34 12. Higher bits of x are dropped.
void set16(unsigned char* p, uint32_t x) {
    p[0] = static_cast<unsigned char>(x);
    p[1] = static_cast<unsigned char>(x >> 8);
}
void set32(unsigned char* p, uint32_t x) {
    set16(p, x & 0xFFFF);
    set16(p + 2, x >> 16);
}

// Fills in the CRC and size of a header whose bytes from ACE_HEADER_TYPE on are in place.
void seal_header(std::vector<unsigned char>& h) {
    // The size counts only the bytes after the prefix, and the CRC covers the same bytes, so
    // neither field is part of its own checksum. A header changed after this step has to be sealed
    // again.
    uint32_t size = static_cast<uint32_t>(h.size() - ACE_HEADER_PREFIX);
    set16(&h[ACE_HEADER_CRC], crc32_update(0xFFFFFFFFu, h.data() + ACE_HEADER_PREFIX, size) & 0xFFFF);
    set16(&h[ACE_HEADER_SIZE], size);
}

std::vector<unsigned char> main_header(const AceWriterOptions& o) {
    std::vector<unsigned char> h(ACE_MAIN_AV_TEXT, 0);
    h[ACE_HEADER_TYPE] = ACE_MAIN_HEADER;
    set16(&h[ACE_HEADER_FLAGS], o.solid ? uint32_t{ACE_FLAG_SOLID} : 0u);
    std::memcpy(&h[ACE_MAIN_SIGNATURE], ACE_SIGNATURE, ACE_SIGNATURE_LENGTH);
    h[ACE_MAIN_EXTRACT_VERSION] = kVersion;
    h[ACE_MAIN_CREATOR_VERSION] = kVersion;
    h[ACE_MAIN_HOST_OS] = kHostOs2;
    h[ACE_MAIN_VOLUME_NUMBER] = 0;  // first volume
    set32(&h[ACE_MAIN_CREATION_TIME], o.creation_time ? o.creation_time : ace_dos_time_from_unix(time(nullptr)));
    h[ACE_MAIN_AV_LENGTH] = 0;  // no authenticity text
    seal_header(h);
    return h;
}

// Running totals of one entry. The CRC starts at all ones and is stored without a final inversion,
// so a directory or an empty file carries 0xFFFFFFFF.
struct EntryFacts {
    uint32_t packed = 0;
    uint32_t unpacked = 0;
    uint32_t crc = 0xFFFFFFFFu;
    int method = 0;
};

// Called twice for an entry with data, first with zero sizes and then with the real ones. The
// length depends only on the name, so the second header covers the first exactly.
std::vector<unsigned char> file_header(const AceWriterEntry& e, const std::string& name, const EntryFacts& f) {
    std::vector<unsigned char> h(ACE_FILE_NAME + name.size(), 0);
    h[ACE_HEADER_TYPE] = ACE_FILE_HEADER;
    set16(&h[ACE_HEADER_FLAGS], ACE_FLAG_DATA_SIZE);
    set32(&h[ACE_FILE_PACKED_SIZE], f.packed);
    set32(&h[ACE_FILE_UNPACKED_SIZE], f.unpacked);
    set32(&h[ACE_FILE_TIME], e.dos_time);
    set32(&h[ACE_FILE_ATTRIBUTES], e.attributes | (e.is_directory ? ACE_ATTR_DIRECTORY : 0u));
    set32(&h[ACE_FILE_CRC], f.crc);
    h[ACE_FILE_METHOD] = static_cast<unsigned char>(f.method);
    h[ACE_FILE_QUALITY] = f.method ? 3 : 0;
    set16(&h[ACE_FILE_PARAMETER], kDictionaryParameter);
    set16(&h[ACE_FILE_NAME_LENGTH], static_cast<uint32_t>(name.size()));
    std::memcpy(&h[ACE_FILE_NAME], name.data(), name.size());
    seal_header(h);
    return h;
}

// Names are relative paths with backslashes that cannot leave the extraction folder.
bool archive_name(const std::string& in, std::string& out) {
    out = in;
    // Slashes are converted before the check, so the name is judged in the form in which it is
    // stored.
    std::replace(out.begin(), out.end(), '/', '\\');
    return ace_entry_name_problem(out, true) == nullptr && out.find('\0') == std::string::npos;
}

// Entry contents from memory or from a host file, in pieces.
class Source {
public:
    // Keeps a reference to the entry, which must outlive the source. A failed open is only
    // remembered here, so ok() has to be asked before next() or rewind().
    explicit Source(const AceWriterEntry& e) : e_(e) {
        if (!e.host_path.empty()) f_ = fopen(e.host_path.c_str(), "rb");
    }
    ~Source() {
        if (f_) fclose(f_);
    }
    bool ok() const { return e_.host_path.empty() || f_; }
    // Next piece; 0 at the end. Sets failed on a read error.
    size_t next(unsigned char* buf, size_t cap, bool& failed) {
        if (e_.host_path.empty()) {
            // Once everything has been delivered the difference is 0, which gives the 0 that marks
            // the end.
            size_t n = std::min(cap, e_.bytes.size() - off_);
            std::copy_n(e_.bytes.data() + off_, n, buf);
            off_ += n;
            return n;
        }
        size_t n = fread(buf, 1, cap, f_);
        if (n < cap && ferror(f_)) failed = true;
        return n;
    }
    bool rewind() {
        off_ = 0;
        return e_.host_path.empty() || fseeko(f_, 0, SEEK_SET) == 0;
    }

private:
    const AceWriterEntry& e_;
    FILE* f_ = nullptr;
    size_t off_ = 0;
};

// Used only for the progress total. A file whose size cannot be queried counts as 0 here; if it
// cannot be opened either, the error is reported when its entry is written.
uint64_t entry_size(const AceWriterEntry& e) {
    if (e.is_directory) return 0;
    if (e.host_path.empty()) return e.bytes.size();
    struct stat st;
    return stat(e.host_path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

class ArchiveWriter {
public:
    ArchiveWriter(Sink& sink, const AceWriterOptions& o) : sink_(sink), o_(o) {}

    // All names are checked before the first byte is written, so a bad name late in the list does
    // not leave a half-written archive. The first failing entry ends the run and its code is
    // returned.
    int run(const std::vector<AceWriterEntry>& entries) {
        if (o_.method != ACE_METHOD_STORED && o_.method != ACE_METHOD_LZ77) return ACE_WRITE_BAD_ENTRY;
        std::vector<std::string> names(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            if (!archive_name(entries[i].name, names[i])) return ACE_WRITE_BAD_ENTRY;
        for (const auto& e : entries) total_ += entry_size(e);
        auto mh = main_header(o_);
        if (!sink_.write(mh.data(), mh.size())) return ACE_WRITE_WRITE_ERROR;
        // Created once for all entries, so that its history can carry over from one entry to the
        // next in a solid archive.
        if (o_.method == ACE_METHOD_LZ77) encoder_ = std::make_unique<AceEncoder>();
        buf_.resize(kChunk);
        for (size_t i = 0; i < entries.size(); ++i) {
            int r = entry(entries[i], names[i]);
            if (r != ACE_WRITE_OK) return r;
        }
        // A last call after the loop, so that progress is reported even when no entry had any
        // data.
        if (o_.progress) o_.progress(done_, total_, o_.progress_data);
        return ACE_WRITE_OK;
    }

private:
    // Remembers where the header and the data begin: the first offset is needed for patching, the
    // second for cutting packed data off again. A directory is finished after its header, whose
    // zero sizes are already right.
    int entry(const AceWriterEntry& e, const std::string& name) {
        EntryFacts f;
        f.method = e.is_directory ? int{ACE_METHOD_STORED} : o_.method;
        const int64_t header_at = sink_.tell();
        auto h = file_header(e, name, f);
        if (!sink_.write(h.data(), h.size())) return ACE_WRITE_WRITE_ERROR;
        if (e.is_directory) return ACE_WRITE_OK;
        const int64_t data_at = sink_.tell();
        Source src(e);
        if (!src.ok()) return ACE_WRITE_READ_ERROR;
        int r = f.method == ACE_METHOD_LZ77 ? packed(src, f) : stored(src, f, true);
        if (r != ACE_WRITE_OK) return r;
        // Data that barely shrinks (already compressed files) is stored instead, where the
        // output can be cut back: it unpacks at copying speed for a per cent or two of size.
        if (f.method == ACE_METHOD_LZ77 && barely_shrinks(f) && sink_.truncate(data_at)) {
            // Packing has read the source to its end, so the second pass must start over.
            if (!src.rewind()) return ACE_WRITE_READ_ERROR;
            EntryFacts s;
            r = stored(src, s, false);
            if (r != ACE_WRITE_OK) return r;
            // The encoder's history holds the bytes of the first pass. Later entries of a solid
            // archive may refer to them, so the stored bytes have to be the same ones.
            if (s.crc != f.crc || s.unpacked != f.unpacked) return ACE_WRITE_READ_ERROR;  // changed under us
            f = s;
        }
        h = file_header(e, name, f);
        return sink_.patch(header_at, h.data(), h.size()) ? ACE_WRITE_OK : ACE_WRITE_WRITE_ERROR;
    }

    // True when the packed size is above 98 per cent of the original. For 1000 bytes, 981 packed
    // gives 49050 > 49000 and counts as barely shrinking, while 980 gives 49000 and does not. The
    // products are 64-bit because a 32-bit size times 50 could wrap.
    static bool barely_shrinks(const EntryFacts& f) {
        return uint64_t{f.packed} * 50 > uint64_t{f.unpacked} * 49;
    }

    // Expects the piece in buf_. The sum is tested in 64 bits before the 32-bit counter is raised,
    // so the counter cannot wrap.
    int account(EntryFacts& f, size_t n) {
        if (f.unpacked + uint64_t{n} > 0xFFFFFFFFull) return ACE_WRITE_TOO_LARGE;
        f.unpacked += static_cast<uint32_t>(n);
        f.crc = crc32_update(f.crc, buf_.data(), n);
        return ACE_WRITE_OK;
    }

    // Moves what the encoder has produced so far into the sink. The output is cleared afterwards;
    // otherwise the next call would write and count the same bytes again.
    int drain(EntryFacts& f) {
        auto& out = encoder_->output();
        if (f.packed + uint64_t{out.size()} > 0xFFFFFFFFull) return ACE_WRITE_TOO_LARGE;
        if (!out.empty() && !sink_.write(out.data(), out.size())) return ACE_WRITE_WRITE_ERROR;
        f.packed += static_cast<uint32_t>(out.size());
        out.clear();
        return ACE_WRITE_OK;
    }

    void progress(size_t n) {
        done_ += n;
        if (o_.progress) o_.progress(done_, total_, o_.progress_data);
    }

    // Reads the source piece by piece into buf_, counting and checksumming each piece
    // before `use` takes it.
    template <class Use>
    int each_piece(Source& src, EntryFacts& f, Use use) {
        bool failed = false;
        for (;;) {
            size_t n = src.next(buf_.data(), buf_.size(), failed);
            if (failed) return ACE_WRITE_READ_ERROR;
            if (n == 0) return ACE_WRITE_OK;
            // ACE_WRITE_OK is 0, so any other result from either step stops the reading and is
            // passed up.
            if (int r = account(f, n)) return r;
            if (int r = use(n)) return r;
        }
    }

    int packed(Source& src, EntryFacts& f) {
        encoder_->begin_entry(o_.solid);
        int r = each_piece(src, f, [&](size_t n) -> int {
            encoder_->feed(buf_.data(), n);
            if (int d = drain(f)) return d;
            progress(n);
            return ACE_WRITE_OK;
        });
        if (r != ACE_WRITE_OK) return r;
        // Finishing can leave more output in the encoder, so it is drained once more before the
        // packed size is final.
        encoder_->finish_entry();
        return drain(f);
    }

    // `first_pass` is false when a packed entry is rewritten as stored: its bytes are
    // already in the encoder's history then.
    int stored(Source& src, EntryFacts& f, bool first_pass) {
        f.method = ACE_METHOD_STORED;
        return each_piece(src, f, [&](size_t n) -> int {
            if (!sink_.write(buf_.data(), n)) return ACE_WRITE_WRITE_ERROR;
            // The piece has already been added to the unpacked count, and stored data has equal
            // sizes.
            f.packed = f.unpacked;
            if (first_pass && encoder_) encoder_->add_history(buf_.data(), n, o_.solid);
            // The second pass reads bytes that were already reported; counting them again would
            // push progress past the total.
            if (first_pass) progress(n);
            return ACE_WRITE_OK;
        });
    }

    Sink& sink_;
    const AceWriterOptions& o_;
    std::unique_ptr<AceEncoder> encoder_;
    std::vector<unsigned char> buf_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
};

}  // namespace

int ace_write_archive_stream(FILE* out, const std::vector<AceWriterEntry>& entries,
                             const AceWriterOptions& options) {
    if (!out) return ACE_WRITE_WRITE_ERROR;
    FileSink sink(out, false);
    int r = ArchiveWriter(sink, options).run(entries);
    // Buffered bytes may fail to reach the disk only now, so the flush decides whether success can
    // be reported.
    if (r == ACE_WRITE_OK && fflush(out) != 0) r = ACE_WRITE_WRITE_ERROR;
    return r;
}

int ace_write_archive_file(const char* path, const std::vector<AceWriterEntry>& entries,
                           const AceWriterOptions& options) {
    FILE* f = fopen(path, "w+b");
    if (!f) return ACE_WRITE_WRITE_ERROR;
    int r;
    {
        FileSink sink(f, true);
        r = ArchiveWriter(sink, options).run(entries);
    }
    // Closing also flushes, so a write error can first show here. An earlier error code is kept in
    // preference to this one.
    if (fclose(f) != 0 && r == ACE_WRITE_OK) r = ACE_WRITE_WRITE_ERROR;
    return r;
}

int ace_write_archive_memory(std::vector<unsigned char>& out, const std::vector<AceWriterEntry>& entries,
                             const AceWriterOptions& options) {
    // The sink empties the vector on construction, so old contents are gone even when the run then
    // rejects an entry.
    MemorySink sink(out);
    return ArchiveWriter(sink, options).run(entries);
}

const char* ace_write_result_text(int result) {
    switch (result) {
    case ACE_WRITE_OK: return "success";
    case ACE_WRITE_BAD_ENTRY: return "invalid entry name or method";
    case ACE_WRITE_READ_ERROR: return "cannot read an input file";
    case ACE_WRITE_WRITE_ERROR: return "cannot write the archive";
    case ACE_WRITE_TOO_LARGE: return "entry too large for an ACE archive";
    default: return "unknown error";
    }
}

uint32_t ace_dos_time_from_unix(int64_t unix_time) {
    time_t t = static_cast<time_t>(unix_time);
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
    // The year field has 7 bits counted from 1980 and tm_year counts from 1900, so 207 means 2107,
    // the last year that fits. Later times become 2107-12-31 23:59:58.
    if (tm.tm_year > 207) return ((127u << 9) | (12u << 5) | 31u) << 16 | (23u << 11) | (59u << 5) | 29u;
    // For 2024-03-15 13:45:30 the date is 44, 3 and 15, giving 0x586F, and the time is 13, 45 and
    // 15, giving 0x6DAF. Seconds are kept in steps of two.
    uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    uint32_t tod = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return date << 16 | tod;
}
