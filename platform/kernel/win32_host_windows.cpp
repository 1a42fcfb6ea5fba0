// UTF-16 and UTF-8 at the Win32 boundary, and the system's reasons.
#include "platform/kernel/win32_host.h"

namespace win::win32 {

// Text is converted in two calls to the system: the first, with no buffer, gives the size, and the
// second fills a string of exactly that size. The path queries start with room for MAX_PATH
// characters and ask again with a larger buffer when the answer does not fit. They return an empty
// string on failure, and FinalPathOf also strips the long-path prefix.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Null is caught here because a std::string cannot be built from a null pointer.
std::wstring Wide(const char* text) { return text == nullptr ? std::wstring() : Wide(std::string(text)); }

std::string Narrow(const wchar_t* text, std::size_t length) {
  // The system's call treats a size of 0 as an error, so empty text never reaches it.
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

std::string ReasonOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return "Permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
    case ERROR_DIR_NOT_EMPTY: return "Directory not empty";
    case ERROR_DIRECTORY: return "Not a directory";
    default: break;
  }
  wchar_t* message = nullptr;
  // The system allocates the message, which LocalFree must release. IGNORE_INSERTS leaves
  // placeholders such as %1 as they are, since no arguments are passed.
  const ::DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string reason = length > 0 ? Narrow(message, length) : "error " + std::to_string(error);
  if (message != nullptr) ::LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<::DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    // On success the length leaves out the closing zero; when the buffer is too small it includes
    // it. A path of 300 characters first gives 301, the buffer grows to 302, and the next call
    // gives 300, which fits.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<::DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return WithoutLongPrefix(path);
    }
    path.resize(length + 1);
  }
}

std::wstring WithoutLongPrefix(std::wstring path) {
  // Tested before the shorter prefix, which also matches and would leave "UNC\host\x". Position 7
  // is the backslash before the host, so one more in front gives "\\host\x".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace win::win32
