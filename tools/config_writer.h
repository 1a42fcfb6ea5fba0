// Filling in the configuration (title, message, command, flags) in the builder's copy of the stub.
//
// The copy is the stub's whole file in memory. The slot is found by its marker, as
// the stub's --info finds it, and read with the stub's own bounded reader, so what
// is kept and what is changed are exactly what the stub will see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the builder's options ask to change; everything unset stays as the stub has it.
struct ConfigChanges {
  std::optional<std::uint16_t> flags;  // the whole word (--flags)
  std::uint16_t setFlags = 0;          // bits to set, then
  std::uint16_t clearFlags = 0;        // bits to clear (the individual flag options)
  std::optional<std::string> title;
  std::optional<std::string> message;
  std::optional<std::string> command;
  std::uint16_t setInstaller = 0;    // bits of the installer's word to set (--installer, --keep),
  std::uint16_t clearInstaller = 0;  // and to clear
};

// Rewrites the configuration slot in stub. Returns an empty text on success,
// otherwise a one-line reason, with stub unchanged: no slot or more than one, a
// damaged slot or configuration, a text holding a zero byte, RunCommand without a
// command, or a configuration larger than the slot.
std::string ConfigureStub(std::vector<std::uint8_t>& stub, const ConfigChanges& changes);

// The digest (archive/strong_config.h) of the configuration in stub's one slot, as the
// stub will read it: what a strong archive's key record holds. False, digest unset,
// when the slot or the configuration cannot be read.
bool DigestStubConfiguration(const std::vector<std::uint8_t>& stub, std::uint8_t digest[32]);
