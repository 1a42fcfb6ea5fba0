// Host forms of the integer and handle types that our Win16-style calls traffic in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

inline constexpr std::size_t kPathSize = 260;  // the longest path the file calls take: 259 characters and the zero

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = std::uint16_t;  // 16 bits, as the counts of the file calls are
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;

// A file handle is the host's descriptor; HFILE_ERROR is the one failure value.
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

// A directory held open (directories.h) is the host's descriptor of it as well.
using HDIR = int;
inline constexpr HDIR HDIR_ERROR = -1;

// The running program's instance. There is only one; its value is never looked into.
struct Instance;
using HINSTANCE = const Instance*;

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;
using HLOCAL = void*;

// The program's own module: a handle to its module database (module.h).
struct ModuleDatabase;
using HMODULE = ModuleDatabase*;

// A resource found in the program's image, and the same resource loaded (resources.h).
// Resources stay in the image, so neither handle owns memory; they are distinct types
// so that a resource handle can never reach the global heap's calls.
struct FoundResource;
using HRSRC = const FoundResource*;
struct LoadedResource;
using HRSRCDATA = const LoadedResource*;

}  // namespace win
