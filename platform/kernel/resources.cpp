// The program's resources found by number and type.
//
// Each handle is a small record in static storage that says where the bytes are: the
// found one is filled when the resource is found, the loaded one when it is loaded,
// so a handle stays valid while a test swaps the bytes underneath for later calls.
#include "platform/kernel/resources.h"

#include "platform/kernel/module.h"
#include "resources/config_slot.h"

namespace win {

struct FoundResource {
  const BYTE* bytes = nullptr;
  DWORD size = 0;
};

struct LoadedResource {
  const BYTE* bytes = nullptr;
};

namespace {

FoundResource foundConfig;
LoadedResource loadedConfig;

bool overridden = false;
const BYTE* overrideBytes = nullptr;
DWORD overrideSize = 0;

FoundResource ConfigAsShipped() {
  if (overridden) return {overrideBytes, overrideSize};
  return {resources::ConfigResource(), static_cast<DWORD>(resources::ConfigResourceSize())};
}

bool IsProgram(HINSTANCE instance) { return instance != nullptr && instance == ProgramInstance(); }

}  // namespace

HRSRC FindResource(HINSTANCE instance, UINT number, UINT type) {
  if (!IsProgram(instance) || number != kConfigResourceNumber || type != RT_RCDATA) return nullptr;
  const FoundResource config = ConfigAsShipped();
  if (config.bytes == nullptr || config.size == 0) return nullptr;
  foundConfig = config;
  return &foundConfig;
}

HRSRCDATA LoadResource(HINSTANCE instance, HRSRC resource) {
  if (!IsProgram(instance) || resource != &foundConfig) return nullptr;
  loadedConfig.bytes = resource->bytes;
  return &loadedConfig;
}

const void* LockResource(HRSRCDATA resource) {
  return resource == &loadedConfig ? resource->bytes : nullptr;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
  if (!IsProgram(instance) || resource != &foundConfig) return 0;
  return resource->size;
}

void SetConfigResourceOverride(const BYTE* bytes, DWORD size) {
  overridden = true;
  overrideBytes = bytes;
  overrideSize = size;
}

void ClearConfigResourceOverride() {
  overridden = false;
  overrideBytes = nullptr;
  overrideSize = 0;
}

}  // namespace win
