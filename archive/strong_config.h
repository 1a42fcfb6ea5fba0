// The stub configuration as a strong archive authenticates it: one digest of what the stub acts on.
//
// The configuration lives in the stub's image, in front of the archive, where anyone can
// put another: another command, other flags, another title or message. A strong
// archive's key record holds the digest of the configuration it was made with, and the
// catalogue's tag covers the key record, so once the password has given the key and the
// tag holds, the configuration a front is about to act on is compared with it: a
// configuration of anyone else's is refused before anything is made or started.
// The digest covers every field the stub reads, the stored flags word whole (its
// meaningless bits included), so that no two configurations that act differently share
// one; how the resource lays the fields out (offsets, padding) is not part of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/strong_records.h"
#include "cipher/keyed_digest.h"
#include "common/status.h"

// The fields of a configuration, as read.
struct ConfigurationFields {
  std::uint16_t storedFlags = 0;
  std::string_view title;
  std::string_view message;
  std::string_view command;
  std::uint16_t installer = 0;  // the installer's word (shell/stub_config.h), 0 for none
};

// BLAKE2b-256 of the flags word (2 bytes, little-endian), then of the title, the message
// and the command, each as its length (4 bytes, little-endian) and its bytes, then, for
// an installer only, its word (2 bytes, little-endian).
void DigestConfiguration(const ConfigurationFields& fields, std::uint8_t digest[kBlake2bSize]);

// Once the catalogue's tag has held: 0 when the front's configuration (extraction_client.h)
// is the one the key record authenticates; otherwise 126, with why in problem.
StatusCode CheckConfigurationInUse(const KeyRecord& record, std::string& problem);

// Without the password: whether the configuration of these fields is the one the key
// record names. The record is not authenticated until the tag is checked, so a match
// says nothing for sure; a difference says the configuration is not the archive's,
// unless the record itself was damaged.
bool ConfigurationMatchesRecord(const ConfigurationFields& fields, const KeyRecord& record);
