// The stub configuration's digest, and its comparison with a strong archive's key record.
#include "archive/strong_config.h"

#include "archive/extraction_client.h"
#include "archive/fields.h"
#include "platform/kernel/secrets.h"

namespace {

void AddText(Blake2bStream& stream, std::string_view text) {
  std::uint8_t length[4];
  LittleEndianWriter(length).U32(static_cast<std::uint32_t>(text.size()));
  stream.Add(length, sizeof length);
  stream.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

void DigestConfiguration(const ConfigurationFields& fields, std::uint8_t digest[kBlake2bSize]) {
  Blake2bStream stream;
  std::uint8_t flags[2];
  LittleEndianWriter(flags).U16(fields.storedFlags);
  stream.Add(flags, sizeof flags);
  AddText(stream, fields.title);
  AddText(stream, fields.message);
  AddText(stream, fields.command);
  // Only an installer's configuration has the word, so every other digest stays as it was.
  if (fields.installer != 0) {
    std::uint8_t installer[2];
    LittleEndianWriter(installer).U16(fields.installer);
    stream.Add(installer, sizeof installer);
  }
  stream.Finish(digest);
}

StatusCode CheckConfigurationInUse(const KeyRecord& record, std::string& problem) {
  std::uint8_t inUse[kBlake2bSize];
  if (!TheExtractionClient().DigestConfiguration(inUse)) {
    problem = "no configuration is at hand to compare with the one the archive authenticates";
    return BadArchive;
  }
  if (!SameSecretBytes(inUse, record.configDigest, kBlake2bSize)) {
    problem = "the stub's configuration (its command, flags, title or message) is not the one the archive was "
              "made with: someone put another in front of it";
    return BadArchive;
  }
  return Ok;
}

bool ConfigurationMatchesRecord(const ConfigurationFields& fields, const KeyRecord& record) {
  std::uint8_t digest[kBlake2bSize];
  DigestConfiguration(fields, digest);
  return SameSecretBytes(digest, record.configDigest, kBlake2bSize);
}
