// Filling in the configuration in the builder's copy of the stub.
#include "tools/config_writer.h"

#include <string_view>
#include <utility>

#include "archive/strong_config.h"
#include "resources/config_slot.h"
#include "shell/stub_config.h"

namespace {

std::string SlotProblem(resources::SlotSearch result) {
  switch (result) {
    case resources::SlotSearch::Missing: return "the stub has no configuration slot; is it a varkstone-stub?";
    case resources::SlotSearch::Repeated:
      return "the stub holds more than one configuration slot marker, so it is unclear which one it reads";
    case resources::SlotSearch::Damaged: return "the stub's configuration slot is damaged";
    case resources::SlotSearch::Found: break;
  }
  return "";
}

std::string ZeroByteProblem(const StubConfigContent& content) {
  for (const auto& [what, text] : {std::pair{"title", content.title}, std::pair{"message", content.message},
                                   std::pair{"command", content.command}}) {
    if (text.find('\0') != std::string_view::npos) {
      return std::string("the ") + what + " contains a zero byte, which ends a text in the configuration";
    }
  }
  return "";
}

StubFlags ChangedFlags(StubFlags stored, const ConfigChanges& changes) {
  const StubFlags base = changes.flags.value_or(stored);
  return static_cast<StubFlags>((base | changes.setFlags) & ~changes.clearFlags);
}

std::string_view Chosen(const std::optional<std::string>& changed, const char* kept) {
  return changed ? std::string_view(*changed) : std::string_view(kept);
}

}  // namespace

std::string ConfigureStub(std::vector<std::uint8_t>& stub, const ConfigChanges& changes) {
  const resources::SlotPlace place = resources::FindConfigSlot(stub.data(), stub.size());
  if (place.result != resources::SlotSearch::Found) return SlotProblem(place.result);
  std::uint8_t* const slot = stub.data() + place.offset;

  const std::uint8_t* resource = nullptr;
  std::size_t size = 0;
  StubConfig current;
  if (!resources::SlotResource(slot, stub.size() - place.offset, resource, size) ||
      DecodeStubConfig(resource, size, current) != Ok) {
    return "the stub's configuration is damaged";
  }

  // Stored flags keep their meaningless bits too: the builder changes only what it is told.
  const StubConfigContent content = {ChangedFlags(current.storedFlags, changes), Chosen(changes.title, current.title),
                                     Chosen(changes.message, current.message), Chosen(changes.command, current.command),
                                   static_cast<InstallerFlags>((current.installer | changes.setInstaller) & ~changes.clearInstaller)};
  if (std::string problem = ZeroByteProblem(content); !problem.empty()) return problem;
  if ((content.installer & RunAsInstaller) && content.command.empty()) {
    return "the installer runs a command, but it has none; give --installer COMMAND";
  }
  if ((content.flags & RunCommand) && content.command.empty()) {
    return "the archive would start a command after extracting, but it has none; give --command";
  }
  const std::size_t needed = EncodedStubConfigSize(content);
  if (needed > resources::kConfigSlotCapacity) {
    return "the configuration needs " + std::to_string(needed) + " bytes, more than the stub's slot holds (" +
           std::to_string(resources::kConfigSlotCapacity) + "); shorten the title, message or command";
  }

  // The new texts are built aside: the current ones point into the slot being replaced.
  std::vector<std::uint8_t> encoded(resources::kConfigSlotCapacity);
  if (EncodeStubConfig(content, encoded.data(), encoded.size(), size) != Ok) return "the configuration cannot be stored";
  resources::WriteSlotResource(slot, encoded.data(), size);
  return "";
}

bool DigestStubConfiguration(const std::vector<std::uint8_t>& stub, std::uint8_t digest[32]) {
  const resources::SlotPlace place = resources::FindConfigSlot(stub.data(), stub.size());
  const std::uint8_t* resource = nullptr;
  std::size_t size = 0;
  StubConfig config;
  if (place.result != resources::SlotSearch::Found ||
      !resources::SlotResource(stub.data() + place.offset, stub.size() - place.offset, resource, size) ||
      DecodeStubConfig(resource, size, config) != Ok) {
    return false;
  }
  DigestStubConfig(config, digest);
  return true;
}
