// The payloads of a tree's small files made on several threads, taken back in tree order.
//
// One small file's deflating cannot be shared among threads (a piece of
// parallel_deflate.h is larger than most files of a tree), so a tree shares out its
// files instead. The caller's thread reads each small file whole and queues it; the
// workers make its payload (deflated, encrypted, as WritePayload writes it) in memory,
// in any order (a strong archive's sealed under the keys the caller gives with each file);
// the caller takes the payloads back in the order they were queued, along
// with the steps queued between them (a directory's record, a large file written by
// the caller), so the archive is the same whatever the number of threads.
//
// Files and steps are handed to the workers in batches of up to kBatchFiles files or
// kBatchBytes of content, a batch made whole by one worker: a hand-off for each tiny
// file cost more in waking threads than the file's payload. A file may also be queued
// with a fetch instead of its content, which reads it on the worker (opening, reading
// and checking a file take longer than its payload's making when it is tiny, and
// would keep the caller's thread from queueing more). At most a few batches per worker
// are held at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/archive_writer.h"

namespace build {

// Files up to this size are made on the workers; a larger one is written by the caller
// (and deflated in pieces on every core itself).
inline constexpr std::uint32_t kSmallFileLimit = 1u << 20;

// A batch is handed to the workers once it holds this many files, or this much content.
inline constexpr std::size_t kBatchFiles = 128;
inline constexpr std::size_t kBatchBytes = std::size_t{1} << 18;

class OrderedPayloads {
 public:
  // What the caller does with a payload once its turn comes: bytes are the payload and
  // its piece index as sizes tell, problem is WritePayload's (empty on success). Its own
  // empty text, or the problem that ends the work.
  using PayloadTaker = std::function<std::string(const std::vector<std::uint8_t>& bytes, const WrittenSizes& sizes,
                                                 const std::string& problem)>;
  // A step with no payload, run on the caller's thread in its turn.
  using Step = std::function<std::string()>;
  // Reads a file's content whole into content, on whichever thread makes its payload
  // (one at a time for any one file): its own empty text, or the problem that ends the
  // work, told in its turn as it says it.
  using Fetch = std::function<std::string(std::vector<std::uint8_t>& content)>;

  // Payloads as options describe them (threads: the workers; 0, every core; 1 makes
  // every payload on the caller's thread in its turn).
  // random must serve several threads at once.
  OrderedPayloads(const EntryOptions& options, RandomFill random);
  ~OrderedPayloads();
  OrderedPayloads(const OrderedPayloads&) = delete;
  OrderedPayloads& operator=(const OrderedPayloads&) = delete;

  // Queues a file's content, read whole (fileSize is what the file said it holds; the
  // payload's making finds out if content differs); with keys (copied, and wiped once the
  // payload is made), sealed as a strong archive's file (WriteSealedPayload) instead.
  // Takes back what is done meanwhile, waiting for the oldest when too many are held.
  // The first problem, or an empty text.
  std::string AddFile(std::vector<std::uint8_t> content, std::uint32_t fileSize, PayloadTaker take,
                      const SealingKeys* keys = nullptr);
  // The same for a file whose content fetch reads when its payload is made.
  std::string AddFetchedFile(Fetch fetch, std::uint32_t fileSize, PayloadTaker take, const SealingKeys* keys = nullptr);
  // Queues a step; it runs once everything queued before it was taken back.
  std::string AddStep(Step step);
  // Takes back everything queued, in order. The first problem, or an empty text.
  std::string Drain();

 private:
  struct Item;
  // A file's item, its content still to be given: sealed under keys when there are some.
  static std::unique_ptr<Item> FileItem(std::uint32_t fileSize, PayloadTaker take, const SealingKeys* keys);
  struct Job;
  std::string Add(std::unique_ptr<Item> item);
  void Hand();
  std::string TakeBack(bool waitForAll);
  void Work();
  void Make(Item& item) const;
  void MakeAll(Job& job) const;

  EntryOptions options_;
  RandomFill random_;
  std::unique_ptr<Job> filling_;  // the batch being filled, the caller's alone
  std::mutex lock_;
  std::condition_variable work_;    // a batch to make, or stopping
  std::condition_variable done_;    // a batch made
  std::deque<std::unique_ptr<Job>> queue_;  // in the caller's order; workers take the first not started
  std::size_t held_ = 0;                    // batches queued and not yet taken back
  std::size_t limit_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace build
