// The stub's bare image: a stub given to the builder may be an archive already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of stub before an archive appended to it (trailer, record and entry header
// all found with their magic, as the stub's walk finds them), or its whole size when
// it carries none.
std::size_t BareImageSize(const std::vector<std::uint8_t>& stub);

// Whether the bytes begin as a program does: an ELF image, or a Windows one (IsWindowsImage).
bool IsProgramImage(const std::vector<std::uint8_t>& stub);

// Whether the bytes are a Windows program: an MZ header that leads to a PE signature.
bool IsWindowsImage(const std::vector<std::uint8_t>& stub);
