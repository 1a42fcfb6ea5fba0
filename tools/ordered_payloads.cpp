// The payloads of a tree's small files made on several threads, in batches.
#include "tools/ordered_payloads.h"

#include <algorithm>
#include <cstring>

#include "cipher/password_key.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"
#include "tools/parallel_deflate.h"

namespace build {

// A file or a step, in the caller's order.
struct OrderedPayloads::Item {
  ~Item() {
    win::WipeSecret(payloadKey);
    win::WipeSecret(indexKey);
  }
  bool isFile = false;
  bool sealed = false;  // a strong archive's file, under these keys
  std::uint8_t payloadKey[kArchiveKeySize] = {};
  std::uint8_t indexKey[kArchiveKeySize] = {};
  std::vector<std::uint8_t> content;
  Fetch fetch;  // when set, reads content on the thread that makes the payload
  std::uint32_t fileSize = 0;
  PayloadTaker take;
  Step step;
  std::vector<std::uint8_t> payload;  // the payload, then its piece index when it has one
  WrittenSizes sizes;
  std::string problem;       // WritePayload's
  std::string fetchProblem;  // fetch's: the work ends with it as it is
};

// Items made together by one worker. Its items belong to the caller while it fills
// the batch, to the worker that took it until it is done, then to the caller again.
struct OrderedPayloads::Job {
  std::vector<std::unique_ptr<Item>> items;
  std::size_t files = 0;
  std::size_t bytes = 0;
  bool started = false;
  bool done = false;
};

namespace {

// Batches held per worker: one being made, one made and waiting for its turn, and one
// the caller has handed on ahead, so that no worker waits while an earlier batch is slow.
constexpr std::size_t kHeldPerWorker = 3;

}  // namespace

OrderedPayloads::OrderedPayloads(const EntryOptions& options, RandomFill random)
    : options_(options), random_(std::move(random)) {
  const unsigned threads = options.threads != 0 ? options.threads : win::UsableProcessors();
  // Each payload is made whole on one worker: its own deflating needs no more threads.
  options_.threads = 1;
  if (threads <= 1) return;
  limit_ = kHeldPerWorker * threads;
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

OrderedPayloads::~OrderedPayloads() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OrderedPayloads::Make(Item& item) const {
  if (item.fetch) {
    item.fetchProblem = item.fetch(item.content);
    item.fetch = nullptr;  // what it holds goes with the work
    if (!item.fetchProblem.empty()) {
      item.content = {};
      win::WipeSecret(item.payloadKey);
      win::WipeSecret(item.indexKey);
      return;
    }
  }
  std::size_t readAt = 0;
  const ContentReader read = [&](std::uint8_t* buffer, std::size_t size) {
    const std::size_t n = std::min(size, item.content.size() - readAt);
    if (n > 0) std::memcpy(buffer, item.content.data() + readAt, n);
    readAt += n;
    return static_cast<long>(n);
  };
  const OutputWriter write = [&](const std::uint8_t* bytes, std::size_t size) {
    item.payload.insert(item.payload.end(), bytes, bytes + size);
    return true;
  };
  item.problem = item.sealed ? WriteSealedPayload(options_, SealingKeys{item.payloadKey, item.indexKey},
                                                  item.fileSize, read, write, item.sizes)
                             : WritePayload(options_, item.fileSize, read, write, random_, item.sizes);
  item.content = {};
  win::WipeSecret(item.payloadKey);
  win::WipeSecret(item.indexKey);
}

void OrderedPayloads::MakeAll(Job& job) const {
  for (const std::unique_ptr<Item>& item : job.items) {
    if (!item->isFile) continue;
    Make(*item);
    // Nothing after a file that ends the work is wanted.
    if (!item->fetchProblem.empty()) return;
  }
}

void OrderedPayloads::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    if (stopping_) return;  // what is still queued is not wanted any more
    const auto next = std::find_if(queue_.begin(), queue_.end(), [](const auto& job) { return !job->started; });
    if (next == queue_.end()) {
      work_.wait(hold);
      continue;
    }
    Job& job = **next;
    job.started = true;
    hold.unlock();
    MakeAll(job);
    hold.lock();
    job.done = true;
    done_.notify_one();  // only the caller waits for a batch
  }
}


std::string OrderedPayloads::Add(std::unique_ptr<Item> item) {
  if (workers_.empty()) {  // alone: made and taken back in its turn, as the serial writer would
    if (!item->isFile) return item->step();
    Make(*item);
    if (!item->fetchProblem.empty()) return item->fetchProblem;
    return item->take(item->payload, item->sizes, item->problem);
  }
  if (filling_ == nullptr) filling_ = std::make_unique<Job>();
  Job& job = *filling_;
  if (item->isFile) {
    ++job.files;
    job.bytes += item->fileSize;
  }
  job.items.push_back(std::move(item));
  if (job.files >= kBatchFiles || job.bytes >= kBatchBytes) Hand();
  return TakeBack(false);
}

// Hands the batch being filled to the workers.
void OrderedPayloads::Hand() {
  if (filling_ == nullptr) return;
  std::unique_ptr<Job> job = std::move(filling_);
  const bool toMake = job->files > 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!toMake) job->started = job->done = true;  // steps alone: nothing to make
    queue_.push_back(std::move(job));
    ++held_;
  }
  if (toMake) work_.notify_one();
}

std::unique_ptr<OrderedPayloads::Item> OrderedPayloads::FileItem(std::uint32_t fileSize, PayloadTaker take,
                                                                const SealingKeys* keys) {
  auto item = std::make_unique<Item>();
  item->isFile = true;
  if (keys != nullptr) {
    item->sealed = true;
    std::memcpy(item->payloadKey, keys->payload, kArchiveKeySize);
    std::memcpy(item->indexKey, keys->index, kArchiveKeySize);
  }
  item->fileSize = fileSize;
  item->take = std::move(take);
  return item;
}

std::string OrderedPayloads::AddFile(std::vector<std::uint8_t> content, std::uint32_t fileSize, PayloadTaker take,
                                     const SealingKeys* keys) {
  auto item = FileItem(fileSize, std::move(take), keys);
  item->content = std::move(content);
  return Add(std::move(item));
}

std::string OrderedPayloads::AddFetchedFile(Fetch fetch, std::uint32_t fileSize, PayloadTaker take,
                                            const SealingKeys* keys) {
  auto item = FileItem(fileSize, std::move(take), keys);
  item->fetch = std::move(fetch);
  return Add(std::move(item));
}

std::string OrderedPayloads::AddStep(Step step) {
  auto item = std::make_unique<Item>();
  item->step = std::move(step);
  return Add(std::move(item));
}

std::string OrderedPayloads::Drain() { return TakeBack(true); }

// Takes back the batches at the head that are done, each item in order; waits for the
// head while too many batches are held (or for every batch when asked to, the one
// being filled handed on first).
std::string OrderedPayloads::TakeBack(bool waitForAll) {
  if (waitForAll) Hand();
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (queue_.empty()) return "";
      const bool mustWait = waitForAll || held_ >= limit_;
      if (!queue_.front()->done && !mustWait) return "";
      done_.wait(hold, [&] { return queue_.front()->done; });
      job = std::move(queue_.front());
      queue_.pop_front();
      --held_;
    }
    for (const std::unique_ptr<Item>& item : job->items) {
      std::string problem;
      if (!item->isFile) {
        problem = item->step();
      } else if (!item->fetchProblem.empty()) {
        problem = item->fetchProblem;
      } else {
        problem = item->take(item->payload, item->sizes, item->problem);
      }
      if (!problem.empty()) return problem;
    }
  }
}

}  // namespace build
