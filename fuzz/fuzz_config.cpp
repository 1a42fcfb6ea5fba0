// Fuzz target: the configuration reader over an arbitrary slot. The input is the
// slot's bytes from its marker on; the resource the slot names is decoded as the stub
// decodes its own. Nothing outside the input may be read (AddressSanitizer sees every
// byte past it), and every text handed out lies inside the resource with its zero byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/config_slot.h"
#include "shell/stub_config.h"

namespace {

void RequireInside(const char* text, const std::uint8_t* resource, std::size_t size) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(text);
  if (at < resource || at >= resource + size) std::abort();
  if (std::memchr(at, 0, static_cast<std::size_t>(resource + size - at)) == nullptr) std::abort();
}

void Decode(const std::uint8_t* resource, std::size_t size) {
  StubConfig config;
  if (DecodeStubConfig(resource, size, config) != Ok) return;
  for (const char* text : {config.title, config.message, config.command}) RequireInside(text, resource, size);
  if ((config.flags & ~kMeaningfulStubFlags) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copies of exactly the input's size, so that a read past them is a report.
  const std::vector<std::uint8_t> slot(data, data + size);
  const std::uint8_t* resource = nullptr;
  std::size_t resourceSize = 0;
  if (resources::SlotResource(slot.data(), slot.size(), resource, resourceSize)) {
    if (resourceSize > resources::kConfigSlotCapacity) std::abort();
    const std::vector<std::uint8_t> exact(resource, resource + resourceSize);
    Decode(exact.data(), exact.size());
  }
  // The resource alone, as a damaged slot's length would present it.
  Decode(slot.data(), slot.size());
  return 0;
}
