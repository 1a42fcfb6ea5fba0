// Wiping secrets with a store the compiler must keep.
#include "platform/kernel/secrets.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace win {

void WipeSecret(void* bytes, std::size_t size) {
#ifdef _WIN32
  if (bytes != nullptr) ::SecureZeroMemory(bytes, size);
#else
  if (bytes != nullptr) ::explicit_bzero(bytes, size);
#endif
}

void WipeSecret(std::string& text) {
  // Growing within the capacity never moves the storage; it only makes every byte
  // of it part of the text, so that it may be wiped.
  text.resize(text.capacity());
  WipeSecret(text.data(), text.size());
  text.clear();
}

void AppendSecret(std::string& secret, char c) {
  if (secret.size() == secret.capacity()) {
    std::string larger;
    larger.reserve(2 * secret.capacity() + 1);
    larger.assign(secret);
    WipeSecret(secret);
    secret.swap(larger);
  }
  secret.push_back(c);
}

}  // namespace win
