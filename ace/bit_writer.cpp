/*
 * Fills a partly used 32-bit word with zeros so put() emits it.
 */
#include "ace/bit_writer.h"

void AceBitWriter::flush_word() {
    if (count_ > 0) put(0, 32 - count_);
}
