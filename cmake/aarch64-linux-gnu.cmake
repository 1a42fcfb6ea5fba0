# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler. The libraries that
# the stub links statically come from Debian's arm64 packages, which install into
# /usr/lib/aarch64-linux-gnu beside the host's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
