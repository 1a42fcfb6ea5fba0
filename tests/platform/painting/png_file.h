// Test helper: a surface written as a PNG picture, for a person to look at what a test saw.
#pragma once

#include <string>

#include "platform/gdi/surface.h"

namespace painting {

// Writes the surface as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const win::gdi::Surface& surface, const std::string& path);

}  // namespace painting
