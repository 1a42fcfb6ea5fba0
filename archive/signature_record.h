// The signature record: who made an archive, in minisign's signature, just in front of it.
//
// The record sits where the stub's image ends and the archive begins (the base layout's
// entry header, a tree's first payload or its catalogue). Every reader finds an
// archive backwards from the file's end by distances, and takes whatever lies before
// its first byte for the stub's image, so readers that do not know the record read a
// signed archive exactly as the unsigned one. The signature covers every byte of the
// file but the record's own, in file order: the stub and its configuration, the
// payloads, the catalogue and the trailer, i.e. the archive as it was before signing.
//
// The archive run directly proves nothing by its own check (a forger replaces it
// whole); a check counts when a program the receiver trusts makes it with a key the
// receiver trusts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/signature.h"
#include "cipher/signature_keys.h"
#include "common/status.h"
#include "platform/kernel/types.h"

inline constexpr std::uint32_t kSignatureMagic = 0x67697376;  // "vsig"
inline constexpr std::uint16_t kSignatureVersion = 1;
inline constexpr std::size_t kSignatureHeadSize = 148;     // the fields before the trusted comment
inline constexpr std::size_t kSignatureFooterSize = 8;     // recordSize, then the magic again
inline constexpr std::size_t kLongestTrustedComment = 1024;

struct SignatureRecord {
  std::uint8_t keyId[kSignatureKeyIdSize] = {};
  std::uint8_t signature[kSignatureSize] = {};        // over the BLAKE2b-512 of the signed bytes
  std::uint8_t globalSignature[kSignatureSize] = {};  // over signature, then the trusted comment
  std::string trustedComment;                         // at most kLongestTrustedComment bytes
};

// The record's size with a trusted comment of that length.
constexpr std::size_t SignatureRecordSize(std::size_t commentLength) {
  return kSignatureHeadSize + commentLength + kSignatureFooterSize;
}

std::vector<std::uint8_t> EncodeSignatureRecord(const SignatureRecord& record);

// Where the archive proper begins in the open file: 0 with start set, or 126/38 with
// problem saying why there is no readable archive.
StatusCode FindArchiveStart(win::HFILE file, std::uint64_t& start, std::string& problem);

// What the file claims of its signer, unchecked.
struct SignatureClaim {
  bool present = false;     // a record's footer stands in front of the archive
  bool intact = false;      // and the record around it can be read
  std::uint64_t recordStart = 0;
  std::uint64_t recordSize = 0;
  SignatureRecord record;
};

// Reads the claim: 0 (an unsigned archive too), or FindArchiveStart's status and problem.
StatusCode ReadSignatureClaim(win::HFILE file, SignatureClaim& claim, std::string& problem);

// The claim of the program's own file (or the archive named in its place): the key id
// as KeyIdText shows it when the file holds an intact record, else empty.
std::string ProgramSignerClaim();

// The BLAKE2b-512 of the file's bytes outside [skipStart, skipStart + skipSize): 0, or
// 38 when a read fails or the file is shorter than its length said.
StatusCode PrehashFileExcept(win::HFILE file, std::uint64_t skipStart, std::uint64_t skipSize,
                             std::uint8_t digest[kPrehashSize]);

enum class SignatureVerdict {
  Good,         // signed by one of the trusted keys, every byte as it was signed
  Unsigned,     // no record
  Damaged,      // a record's footer, but no record that can be read around it
  UnknownKey,   // signed by a key id that none of the trusted keys has
  Forged,       // the signature or the global signature does not hold for that key
  Unavailable,  // this program cannot check signatures
  NoArchive,    // the file holds no readable archive
};

struct SignatureCheck {
  SignatureVerdict verdict = SignatureVerdict::Unsigned;
  std::string keyId;           // as KeyIdText shows it, when a record was read
  std::string keyComment;      // the trusted key's comment, when Good
  std::string trustedComment;  // the record's, when Good
  std::string reason;          // one line, for every verdict but Good
};

// Checks the open file's signature against the trusted keys.
SignatureCheck CheckSignature(win::HFILE file, const std::vector<SigningPublicKey>& trusted);
// The same for the file at path.
SignatureCheck CheckSignatureOfFile(const char* path, const std::vector<SigningPublicKey>& trusted);
