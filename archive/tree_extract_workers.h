// A tree's small files opened, inflated and checked on worker threads, many at a time,
// their content handed back in tree order to the main thread.
//
// The main thread gathers the files of a round as the walk meets them (each one's
// payload read into the round's input, neighbouring payloads in one read), then the
// workers take them a handful at a time: each opens a strong file's chunks under its
// own subkey, or decrypts a legacy file under the run's key and checks its key-check
// block, inflates the stream with libdeflate into the round's content, and checks the
// content's length and the stream's Adler-32 (and a strong stream's end). The main thread waits for the
// whole round and then goes through its files in order. A file the workers could not
// make whole is only marked so: the main thread reads it again through the serial
// pipeline, which says exactly what is wrong with it, so the workers never decide a
// status. Workers touch nothing but the round's buffers and the key; every platform
// call is the main thread's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/byte_source.h"
#include "archive/strong_key.h"
#include "cipher/cbc_bulk.h"
#include "archive/tree_records.h"
#include "common/status.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/types.h"

// A file's content in memory as the bottom of a pipeline of its own: it delivers the
// bytes it was given, then ends. Closing it does nothing; the bytes stay the owner's.
struct MemorySource : ByteSource {
  const std::uint8_t* bytes = nullptr;
  std::uint64_t remaining = 0;
};
ByteSource* OpenMemorySource(MemorySource& source, const std::uint8_t* bytes, std::uint64_t size);

// One entry of a round: where the walk found it, and what the workers made of it when
// it is a file they take (worked).
struct RoundFile {
  TreeEntry entry;
  std::string name;
  std::string extra;
  std::uint64_t payloadStart = 0;
  std::uint32_t index = 0;
  std::uint64_t inputAt = 0;      // its payload's place in the round's input
  std::uint64_t contentAt = 0;    // its content's room in the round's content
  bool worked = false;
  const std::uint8_t* content = nullptr;  // set with good: entry.contentSize bytes
  bool good = false;
};

class TreeWorkers {
 public:
  TreeWorkers() = default;
  TreeWorkers(const TreeWorkers&) = delete;
  TreeWorkers& operator=(const TreeWorkers&) = delete;
  ~TreeWorkers() { Stop(); }

  // Starts the workers that win::WorkerThreadCount tells for a strong archive's files,
  // opened under key (copied), or for a legacy archive's of that header, decrypted under
  // the password's key: false, with nothing running, for a single thread, without
  // libdeflate, memory or threads; the caller then reads every file serially.
  bool Start(const StrongKey& key);
  bool Start(const CatalogueHeader& header, const std::string& password);
  bool running() const { return count_ > 0; }

  // Whether the workers take this file at all: one with no piece index and no holes,
  // small enough for a round; of a legacy archive, a compressed one of whole blocks.
  // Others are read serially.
  bool Takes(const TreeEntry& entry) const;
  // Whether the entry fits in the round gathered so far; an empty round takes any.
  bool Fits(const TreeEntry& entry) const;
  // Adds the entry to the round, in tree order, to be worked when the workers take it;
  // its payload is then read with the round.
  void Add(const TreeEntry& entry, std::string_view name, std::string_view extra, std::uint64_t payloadStart,
           std::uint32_t index);
  bool empty() const { return rounds_[gathering_].files.empty(); }

  // Reads the payloads of the gathered round's worked files and works them; a round
  // whose payloads cannot be read is left unworked (its files not good). The entries are
  // then the round's, in tree order, until Clear.
  void Work(win::HFILE file);
  std::vector<RoundFile>& files() { return rounds_[handed_].files; }
  void Clear();

  // The same in steps, so that one round is gathered and read while the workers work the
  // one before: ReadGathered reads the gathered round's payloads; HandGathered (once the
  // round handed before is cleared) gives it to the workers, and gathering starts again
  // in the other buffers; Await waits for the handed round, whose entries are then
  // files() until Clear.
  void ReadGathered(win::HFILE file);
  void HandGathered();
  void Await();
  bool handed() const { return handedOut_; }

  void Stop();

 private:
  struct Worker;
  static void Run(void* context);
  struct Round {
    std::uint8_t* input = nullptr;
    std::uint8_t* content = nullptr;
    std::vector<RoundFile> files;
    std::uint64_t inputUsed = 0;
    std::uint64_t contentUsed = 0;
    bool readable = false;  // its payloads are in input
  };
  void WorkOn(Worker& worker, Round& round, RoundFile& file);
  static bool ZstdFileGood(Worker& worker, const std::uint8_t* stream, std::uint64_t size, std::uint8_t* content,
                           std::uint64_t contentSize);
  StatusCode Read(win::HFILE file, Round& round);

  bool StartWorkers();

  enum class Kind { Strong, Legacy, Plain };
  Kind kind_ = Kind::Strong;
  StrongKey key_;
  BulkKey legacyKey_;  // copied by each worker
  std::uint8_t checkValue_[4] = {};  // a legacy payload's key-check value
  std::uint16_t keyBits_ = 0;
  Worker* workers_ = nullptr;
  unsigned count_ = 0;      // workers started
  unsigned allocated_ = 0;  // workers given their state
  // Two rounds' buffers: one gathered while the other is worked. The main thread alone
  // changes which is which.
  Round rounds_[2];
  unsigned gathering_ = 0;
  unsigned handed_ = 1;
  bool handedOut_ = false;  // rounds_[handed_] is the workers' until Await, the caller's until Clear
  // Under lock_: the round being worked, its files handed out and finished, and whether to end.
  win::ThreadLock lock_;
  win::ThreadSignal changed_;
  Round* working_ = nullptr;
  std::size_t round_ = 0;  // files in the round being worked
  std::size_t claimed_ = 0;
  std::size_t finished_ = 0;
  bool stopping_ = false;
};
