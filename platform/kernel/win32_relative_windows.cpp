// Names opened relative to a directory handle, through ntdll's NtCreateFile.
//
// The few records ntdll takes are declared here as the calls lay them out on x86-64:
// a counted UTF-16 name, where an object is (that name relative to a root handle), and
// the outcome of a call. ntdll is in every process before the program starts, so its
// calls are looked up once in the loaded module and never fail to be found on Windows;
// should one be missing, every call reports kNotImplemented and nothing is made.
#include "platform/kernel/win32_relative.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/kernel/directories.h"

namespace win::win32 {
namespace {

// A UTF-16 name with its length in bytes, not zero-terminated.
struct CountedName {
  USHORT bytes;
  USHORT capacity;
  const wchar_t* text;
};

// An object to open: a name, looked up in root when root is not null.
struct ObjectPlace {
  ULONG size;
  HANDLE root;
  const CountedName* name;
  ULONG flags;
  void* security;
  void* qualityOfService;
};

// What a file call did; the status is also its result.
struct CallOutcome {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};

// A file's new name, given in the same directory handle's terms; the name follows the record.
struct RenameRequest {
  BOOLEAN replace;
  HANDLE root;
  ULONG nameBytes;
  wchar_t name[1];
};

constexpr ULONG kCaseInsensitive = 0x40;  // as Win32 looks names up
constexpr ULONG kSynchronousIo = 0x20;
constexpr ULONG kOpenReparsePoint = 0x200000;
constexpr int kRenameInformation = 10;
constexpr ::DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kLongestName = 255;  // characters in one component, on every file system Windows has

using CreateFileCall = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, const ObjectPlace*, CallOutcome*, LARGE_INTEGER*, ULONG,
                                     ULONG, ULONG, ULONG, void*, ULONG);
using SetInformationCall = LONG(WINAPI*)(HANDLE, CallOutcome*, void*, ULONG, int);
using ErrorOfStatusCall = ULONG(WINAPI*)(LONG);

struct Ntdll {
  CreateFileCall createFile = nullptr;
  SetInformationCall setInformation = nullptr;
  ErrorOfStatusCall errorOfStatus = nullptr;
};

template <typename Call>
Call Found(::HMODULE module, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const Ntdll& TheNtdll() {
  static const Ntdll calls = [] {
    Ntdll found;
    const ::HMODULE module = ::GetModuleHandleW(L"ntdll.dll");
    if (module == nullptr) return found;
    found.createFile = Found<CreateFileCall>(module, "NtCreateFile");
    found.setInformation = Found<SetInformationCall>(module, "NtSetInformationFile");
    found.errorOfStatus = Found<ErrorOfStatusCall>(module, "RtlNtStatusToDosError");
    return found;
  }();
  return calls;
}

// The status, with the thread's last error set to what Win32 would report for it.
NtStatus Reported(NtStatus status) {
  const Ntdll& nt = TheNtdll();
  if (status < 0) ::SetLastError(nt.errorOfStatus != nullptr ? nt.errorOfStatus(status) : ERROR_INVALID_FUNCTION);
  return status;
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// The digits Win32 takes after COM and LPT: 0 to 9, and the superscripts 1, 2 and 3 of Latin-1.
bool IsDeviceDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3; }

// Whether the part before the first dot, spaces at its end left out, names a device.
bool IsDeviceName(const std::wstring& name) {
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = UpperAscii(c);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (base == device) return true;
  }
  const bool numbered = base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0;
  return numbered && base.size() == 4 && IsDeviceDigit(base[3]);
}

}  // namespace

const char* WindowsNameProblem(const std::wstring& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kLongestName) return "the name is longer than Windows keeps one";
  for (const wchar_t c : name) {
    if (c < 0x20) return "the name has a control character";
    if (c == L'\\' || c == L'/') return "the name has a slash or backslash";
    if (c == L':') return "Windows takes a colon for the start of a stream's name";
    if (std::wcschr(L"*?\"<>|", c) != nullptr) {
      return "the name has a character Windows allows in no name (< > \" | ? *)";
    }
  }
  if (name.back() == L'.' || name.back() == L' ') return "Windows drops the dot or space it ends with";
  if (IsDeviceName(name)) return "Windows takes the name for a device's";
  return nullptr;
}

NtStatus OpenIn(HANDLE directory, const std::wstring& name, ::DWORD access, Disposition disposition, Kind kind,
                HANDLE& opened) {
  if (!IsOneWindowsName(name)) return Reported(kNameInvalid);
  const Ntdll& nt = TheNtdll();
  if (nt.createFile == nullptr) return Reported(kNotImplemented);
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  const CountedName counted{bytes, bytes, name.c_str()};
  const ObjectPlace place{sizeof place, directory, &counted, kCaseInsensitive, nullptr, nullptr};
  CallOutcome outcome{};
  HANDLE handle = nullptr;
  const NtStatus status = nt.createFile(&handle, access | SYNCHRONIZE, &place, &outcome, nullptr,
                                        FILE_ATTRIBUTE_NORMAL, kShareAll, static_cast<ULONG>(disposition),
                                        static_cast<ULONG>(kind) | kSynchronousIo | kOpenReparsePoint, nullptr, 0);
  if (status >= 0) opened = handle;
  return Reported(status);
}

bool IsEntryItself(HANDLE directory, HANDLE opened, const std::wstring& name) {
  // A reparse point that stands for another name (a symbolic link, junction or mount
  // point) leads elsewhere; others (a file kept in the cloud, say) are what they are.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &tag, sizeof tag) ||
      ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag))) {
    return false;
  }
  // A file system that cannot name its files (a few network ones) leaves the reparse
  // point's word alone to go by, which on Windows itself says all.
  std::wstring expected = FinalPathOf(directory);
  const std::wstring found = FinalPathOf(opened);
  if (expected.empty() || found.empty()) return true;
  if (expected.back() != L'\\') expected.push_back(L'\\');
  expected += name;
  return ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), found.c_str(),
                                static_cast<int>(found.size()), TRUE) == CSTR_EQUAL;
}

NtStatus RenameTo(HANDLE file, HANDLE directory, const std::wstring& name) {
  if (!IsOneWindowsName(name)) return Reported(kNameInvalid);
  const Ntdll& nt = TheNtdll();
  if (nt.setInformation == nullptr) return Reported(kNotImplemented);
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  // The system takes no record shorter than the whole structure, whose own room for one
  // character and padding a name of one character does not fill.
  const std::size_t size = std::max(sizeof(RenameRequest), offsetof(RenameRequest, name) + nameBytes);
  std::vector<std::uint64_t> storage(size / sizeof(std::uint64_t) + 1);  // aligned as the record must be
  auto* request = reinterpret_cast<RenameRequest*>(storage.data());
  request->replace = TRUE;
  request->root = directory;
  request->nameBytes = static_cast<ULONG>(nameBytes);
  std::memcpy(request->name, name.data(), nameBytes);
  CallOutcome outcome{};
  return Reported(nt.setInformation(file, &outcome, request, static_cast<ULONG>(size), kRenameInformation));
}

DirectoryHandle::DirectoryHandle(HDIR directory) {
  if (directory != kCurrentDirectory) {
    handle_ = HandleOfHeld(directory);
    return;
  }
  const HANDLE current = ::CreateFileW(L".", FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (current == INVALID_HANDLE_VALUE) return;
  handle_ = current;
  owned_ = true;
}

DirectoryHandle::~DirectoryHandle() {
  if (owned_) ::CloseHandle(handle_);
}

}  // namespace win::win32
