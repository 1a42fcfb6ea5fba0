// The program's resources found by number and type: the configuration, RCDATA 50.
//
// The dialogs, the icon and the strings reach their callers through their own calls;
// what is found here is the configuration that the builder writes into the stub's
// slot (resources/config_slot.h). An empty slot is a stub without configuration.
#pragma once

#include "platform/kernel/types.h"
#include "resources/ids.h"

namespace win {

inline constexpr UINT RT_RCDATA = 10;
inline constexpr UINT kConfigResourceNumber = kConfigResource;

// The resource with that number and type in the instance's module; null when it is
// absent. Resources are named by number only (the host form of MAKEINTRESOURCE).
// Only RCDATA 50 exists, and only while its slot holds at least one byte.
HRSRC FindResource(HINSTANCE instance, UINT number, UINT type);

// The found resource, loaded; null for a null handle or another instance.
HRSRCDATA LoadResource(HINSTANCE instance, HRSRC resource);

// The loaded resource's first byte, or null. The bytes stay where they are for the
// life of the process, so there is nothing to unlock or free.
const void* LockResource(HRSRCDATA resource);

// The found resource's size in bytes; 0 for a null handle or another instance.
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

// For tests: RCDATA 50 is these bytes instead of the slot's (null or size 0 makes it
// absent, as an empty slot does) until the override is cleared. The bytes must
// outlive their use.
void SetConfigResourceOverride(const BYTE* bytes, DWORD size);
void ClearConfigResourceOverride();

}  // namespace win
