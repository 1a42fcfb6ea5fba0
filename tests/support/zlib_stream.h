// zlib streams for tests: whole, with a preset dictionary, and the sizes inside them.
#pragma once

#include "tests/support/scratch.h"

// The zlib stream (header, deflate data, Adler-32) of content at the given level.
Bytes Deflated(const Bytes& content, int level = 9);

// A stream that asks the inflater for a preset dictionary before its data.
Bytes DeflatedWithDictionary(const Bytes& content, const Bytes& dictionary);
