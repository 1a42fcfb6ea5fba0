// The payloads of a tree's small files made on several threads.
#include "tools/ordered_payloads.h"

#include <algorithm>
#include <cstring>

#include "cipher/password_key.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"
#include "tools/parallel_deflate.h"

namespace build {

struct OrderedPayloads::Job {
  ~Job() {
    win::WipeSecret(payloadKey);
    win::WipeSecret(indexKey);
  }
  bool isFile = false;
  bool sealed = false;  // a strong archive's file, under these keys
  std::uint8_t payloadKey[kArchiveKeySize] = {};
  std::uint8_t indexKey[kArchiveKeySize] = {};
  std::vector<std::uint8_t> content;
  std::uint32_t fileSize = 0;
  PayloadTaker take;
  Step step;
  bool started = false;
  bool done = false;
  std::vector<std::uint8_t> payload;  // the payload, then its piece index when it has one
  WrittenSizes sizes;
  std::string problem;
};

namespace {

// Files held per worker: enough that none waits while the caller reads the next.
constexpr std::size_t kHeldPerWorker = 4;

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
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OrderedPayloads::Make(Job& job) const {
  std::size_t readAt = 0;
  const ContentReader read = [&](std::uint8_t* buffer, std::size_t size) {
    const std::size_t n = std::min(size, job.content.size() - readAt);
    if (n > 0) std::memcpy(buffer, job.content.data() + readAt, n);
    readAt += n;
    return static_cast<long>(n);
  };
  const OutputWriter write = [&](const std::uint8_t* bytes, std::size_t size) {
    job.payload.insert(job.payload.end(), bytes, bytes + size);
    return true;
  };
  job.problem = job.sealed ? WriteSealedPayload(options_, SealingKeys{job.payloadKey, job.indexKey}, job.fileSize,
                                                read, write, job.sizes)
                           : WritePayload(options_, job.fileSize, read, write, random_, job.sizes);
  job.content = {};
  win::WipeSecret(job.payloadKey);
  win::WipeSecret(job.indexKey);
}

void OrderedPayloads::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    if (stopping_) return;  // what is still queued is not wanted any more
    const auto next = std::find_if(queue_.begin(), queue_.end(), [](const auto& job) { return !job->started; });
    if (next == queue_.end()) {
      changed_.wait(hold);
      continue;
    }
    Job& job = **next;
    job.started = true;
    hold.unlock();
    Make(job);
    hold.lock();
    job.done = true;
    changed_.notify_all();
  }
}

std::string OrderedPayloads::Queue(std::unique_ptr<Job> job) {
  const bool isFile = job->isFile;
  if (isFile && workers_.empty()) {
    Make(*job);  // alone: made in its turn, as the serial writer would
    job->done = true;
  }
  if (!isFile) job->started = job->done = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(job));
    if (isFile) ++held_;
  }
  changed_.notify_all();
  return TakeBack(false);
}

std::string OrderedPayloads::AddFile(std::vector<std::uint8_t> content, std::uint32_t fileSize, PayloadTaker take,
                                     const SealingKeys* keys) {
  auto job = std::make_unique<Job>();
  job->isFile = true;
  if (keys != nullptr) {
    job->sealed = true;
    std::memcpy(job->payloadKey, keys->payload, kArchiveKeySize);
    std::memcpy(job->indexKey, keys->index, kArchiveKeySize);
  }
  job->content = std::move(content);
  job->fileSize = fileSize;
  job->take = std::move(take);
  return Queue(std::move(job));
}

std::string OrderedPayloads::AddStep(Step step) {
  auto job = std::make_unique<Job>();
  job->step = std::move(step);
  return Queue(std::move(job));
}

std::string OrderedPayloads::Drain() { return TakeBack(true); }

// Takes back the jobs at the head that are done, in order; waits for the head while
// too many files are held (or for every job when asked to).
std::string OrderedPayloads::TakeBack(bool waitForAll) {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (queue_.empty()) return "";
      const bool mustWait = waitForAll || held_ >= limit_;
      if (!queue_.front()->done && !mustWait) return "";
      changed_.wait(hold, [&] { return queue_.front()->done; });
      job = std::move(queue_.front());
      queue_.pop_front();
      if (job->isFile) --held_;
    }
    const std::string problem = job->isFile ? job->take(job->payload, job->sizes, job->problem) : job->step();
    if (!problem.empty()) return problem;
  }
}

}  // namespace build
