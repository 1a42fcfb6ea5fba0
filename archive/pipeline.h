// Stacking the pipeline's layers over an entry's payload according to its flags.
#pragma once

#include <cstdint>
#include <string>

#include "archive/byte_source.h"
#include "archive/records.h"

// Builds the pipeline for one entry: the file source, then the decrypting layer while
// a cipher kind remains in params.flags, then the inflating layer while the
// compression bit remains; decryption therefore always sits below inflation. On
// success top is the layer to read the content from. On failure what had been built
// is closed, top is not written and the status says why (86 for a wrong password).
// One pipeline exists at a time: the previous one must be closed first.
// A strong entry (params.payloadKey set) has the strong layer in the decrypting layer's place.
StatusCode BuildPipeline(PipelineParams& params, ByteSource*& top);

// The parameters for the entry that a walk hands its visitor: the file positioned at
// the payload, the entry's flags and key length, and the password (which only an
// encrypted entry reads). The payload is not bounded yet.
PipelineParams EntryPipelineParams(win::HFILE file, const EntryHeader& header, const char* password);

// The pipeline over the payload of the entry that a walk hands its visitor, bounded by
// the ArchiveRecord behind it; top as BuildPipeline leaves it. A stored entry's payload
// has a length known to the byte: the content alone, or when encrypted the key-check
// block and the content padded to whole blocks by fewer than 8 bytes, or to the
// shortest payload the builder makes. Any other length is damage, found before a byte
// of content is read: 38, with the pipeline closed. A compressed entry's payload is
// left to the zlib stream's own end and Adler-32. A password that is wrong as typed
// (86, whichever way the key check found it) is tried once more in its other form
// (OtherPasswordForm). Every front opens a single entry here, so all judge alike.
StatusCode OpenEntryContent(win::HFILE file, const EntryHeader& header, const char* password, ByteSource*& top);

// The pipeline over a payload of size bytes that starts at the file's byte position,
// read there whatever the file position (an entry of a tree): as OpenEntryContent, the
// stored payload's length checked, under this one password, with no second form tried.
StatusCode OpenPayloadAt(win::HFILE file, const EntryHeader& header, const char* password, std::uint64_t position,
                         std::uint64_t size, ByteSource*& top);

// The pipeline over a strong archive's sealed payload of size bytes at position, opened
// under payloadKey (32 bytes, copied) instead of a password. A stored entry's size was
// held to the sealed stream's by the catalogue's check already.
StatusCode OpenSealedPayloadAt(win::HFILE file, const EntryHeader& header, const std::uint8_t* payloadKey,
                               std::uint64_t position, std::uint64_t size, ByteSource*& top);

// The password's other form, as an archive made on Windows digested it (its characters
// as Windows-1252 bytes), when it has one that differs from the typed one.
bool OtherPasswordForm(const char* password, std::string& legacy);
