// The ACE archive engine: selected archive stream, header walk, decoder, errors.
#pragma once
#include "ace/crc32.h"
#include "ace/decoder.h"
#include "ace/engine.h"
#include "ace/reader.h"
#include "ace/stream.h"
