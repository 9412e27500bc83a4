// Stands in for the extraction library in these tests only: reads the named entry of
// archive 0 with the archive reader and appends it to the caller's text.
#include "ace/ace.h"
#include "ace/extract.h"
#include "installer/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

char* extract_file_to_memory(const char* name, char* text, std::size_t* length) {
    locate_archive(0);
    ace_select_archive(own_file, archive_start, archive_length);
    extract_error = 0;
    std::string data;
    bool found = false;
    if (ace_engine_start() && archive_open()) {
        while (!found && read_next_header()) {
            if (ace_header.header_type != ACE_FILE_HEADER) continue;
            // A solid archive's entries build on the ones before: decode each on the way.
            bool wanted = ::strcasecmp(ace_header.entry_name, name) == 0;
            start_entry();
            for (std::size_t n; (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0;)
                if (wanted) data.append(reinterpret_cast<char*>(ace_buffers.output), n);
            found = wanted && ace_entry_crc() == ace_header.file_crc;
        }
        ace_stream_close();
    }
    ace_engine_end();
    if (!found) return text;
    char* grown = static_cast<char*>(std::realloc(text, *length + data.size() + 1));
    if (!grown) return text;
    std::memcpy(grown + *length, data.data(), data.size());
    *length += data.size();
    grown[*length] = '\0';
    return grown;
}
