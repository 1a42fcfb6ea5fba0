// Decryption running ahead: while the layers above inflate one run of the payload, a
// worker thread decrypts the next, so a serial reading costs no more than its inflation.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "cipher/cbc_bulk.h"
#include "platform/kernel/threads.h"

inline constexpr std::uint32_t kDecryptAheadRun = 256 * 1024;

// One run of the payload as the layer below delivered it: whole blocks decrypted once
// decrypted is set, then at most 7 bytes of a cut block, and how the data went on.
struct AheadRun {
  std::uint8_t* bytes = nullptr;  // kDecryptAheadRun bytes
  std::uint32_t size = 0;         // bytes the layer below delivered
  std::uint32_t served = 0;       // of them given to the layer above
  StatusCode status = Ok;         // what the layer below said after them
  bool ended = false;             // it delivered less than asked: the payload ends in this run
  std::uint8_t chain[8] = {};     // the ciphertext block before the run
  bool decrypted = false;         // the worker is done with it (under the layer's lock)
};

// Stands where the decrypting layer stood, once the key check is through: it reads the
// layer below on the main thread, exactly the bytes the decrypting layer would, and
// answers every read as it would (the same bytes, 38 for a read that reaches a cut block,
// the layer below's status for one that reaches where it failed).
struct DecryptAheadLayer : ByteSource {
  AheadRun runs[2];
  int current = 0;               // the run being served; the other one is ahead
  bool started = false;          // the first run has been read
  std::uint8_t nextChain[8] = {};  // the last ciphertext block read from below so far
  BulkKey key;
  win::ThreadLock lock;
  win::ThreadSignal changed;
  AheadRun* pending = nullptr;   // handed to the worker, under lock
  bool stopping = false;
  win::WorkerThread worker;
};

// Puts the layer under the block buffer that OpenDecryptingLayer made (blockBuffer), in
// place of its decrypting layer, continuing the chain where the key check left it, when
// win::WorkerThreadCount() allows a second thread. 8 when its runs cannot be had (the
// pipeline is then to be closed, as after any failure of its building); 0 otherwise,
// the pipeline left as it was when no thread could be started. Closing the layer stops
// the worker, wipes and frees its runs and closes the layer below.
StatusCode DecryptAheadUnder(ByteSource* blockBuffer);
