// Freed memory, searched for a secret: the heap blocks a test frees while a watch lives.
//
// Linking this replaces the program's operator new and delete (the allocation goes to
// malloc as before); only a program that uses a watch pulls it in.
#pragma once

#include <string_view>

class FreedMemoryWatch {
 public:
  // From now on every block freed through operator delete is searched for any run of
  // four consecutive bytes of secret (which must outlive the watch).
  explicit FreedMemoryWatch(std::string_view secret);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

  // How many freed blocks held part of the secret so far.
  int BlocksHoldingTheSecret() const;
};
