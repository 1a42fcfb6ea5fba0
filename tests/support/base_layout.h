// Single-entry archives of the base layout as other builders of the format write them.
//
// Our builder pads a short encrypted payload to 280 bytes, which holds the longest
// key-check block there can be. Other builders do not: their key-check block is as long
// as its skipCount makes it, its filler random, and a short content is padded to the
// next whole block only. This writer puts such an entry together field by field, so
// that tests can hold the reader to every skipCount and every short payload.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/fixture_archive.h"

struct BaseLayoutEntry {
  std::string name = "setup.exe";
  Bytes content;                 // as extracted
  bool compress = false;         // the payload then holds content's zlib stream
  std::uint8_t cipherKind = 2;   // 0: not encrypted, and nothing below is used
  std::uint16_t keyBits = 40;    // 40 lengthens the key-check block by 8 bytes
  std::string password;          // the bytes digested: a Windows maker's are Windows-1252
  std::uint8_t skipCount = 0;
  std::uint32_t seed = 1;        // for the filler and the padding
};

// The entry's payload: when encrypted, the key-check block, the content and random
// padding to the next whole block, in one DES-CBC chain from a zero initial value.
Bytes BaseLayoutPayload(const BaseLayoutEntry& entry);

// The entry after stub, with records that match it.
Bytes BaseLayoutArchive(const BaseLayoutEntry& entry, const Bytes& stub = FixtureStub());
