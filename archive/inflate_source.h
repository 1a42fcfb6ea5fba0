// The inflating layer: the top of a compressed entry's pipeline, reading a zlib stream from below.
#pragma once

#include <zlib.h>

#include "archive/byte_source.h"

struct InflateSource : ByteSource {
  std::uint16_t streamEnded = 0;         // non-zero once inflate reported the stream's end
  bool endsPayload = false;              // the stream must end exactly where lower's data does
  StatusCode failure = Ok;               // bytes after such a stream's end: every later read answers it
  std::uint8_t* inputBuffer = nullptr;   // 32768 bytes of compressed input from lower
  z_stream stream{};                     // input points into inputBuffer, output into the caller's
};

// Re-initialises the one inflating layer over params.source and clears the compression
// flag. 8 when the input buffer cannot be had (params.source unchanged); otherwise the
// layer becomes params.source and the inflater's initialisation result is returned
// (-4 when out of memory), which the builder answers by closing the pipeline.
// Reads then pass the inflater's errors up, but for a stream that asks for a preset
// dictionary: that is damaged data (-3) too, since no archive has one to give. When
// params.streamEndsPayload is set (a sealed payload), meeting the stream's end reads
// lower on to its end: a byte there is damaged data (-3), a failure below (38 for a
// chunk that does not open) passes up, and either answers every later read.
StatusCode CreateInflateSource(PipelineParams& params);

// Whether source is an inflating layer that has met the end of its zlib stream, with
// the stream's check value verified (and nothing after it, where it must end the
// payload); false for any other kind of layer.
bool InflateStreamEnded(const ByteSource* source);
