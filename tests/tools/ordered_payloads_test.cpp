// The payloads of small files made on several threads: taken back in the order queued,
// steps between them included, each as the serial writer makes it; the first problem
// in that order ends the work.
#include "tools/ordered_payloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "cipher/password_key.h"
#include "tests/support/fixture_archive.h"

namespace {

EntryOptions Unencrypted(unsigned threads) {
  EntryOptions options;
  options.cipherKind = 0;  // no random filler: a payload is the same on any thread
  options.level = 6;
  options.threads = threads;
  return options;
}

bool NoRandom(std::uint8_t*, std::size_t) { return false; }

Bytes SerialPayload(const Bytes& content) {
  Bytes payload;
  WrittenSizes written;
  const std::string problem = WritePayload(Unencrypted(1), static_cast<std::uint32_t>(content.size()),
                                           ReaderOf(content), AppenderTo(payload), NoRandom, written);
  EXPECT_EQ(problem, "");
  return payload;
}

// Files of every size, tiny ones by the hundred so that they fill several batches,
// some handed over read and some fetched on the worker, with steps between them.
TEST(OrderedPayloadsTest, TakenBackInTheOrderQueuedOnAnyNumberOfThreads) {
  std::vector<Bytes> contents;
  for (int i = 0; i < 100; ++i) contents.push_back(SampleContent(37 * i * i, i));
  for (int i = 0; i < 600; ++i) contents.push_back(SampleContent(2 + i % 5, i));
  std::vector<Bytes> serial;
  for (const Bytes& content : contents) serial.push_back(SerialPayload(content));
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::string> taken;
    build::OrderedPayloads payloads(Unencrypted(threads), NoRandom);
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const std::string file = "file " + std::to_string(i);
      const auto take = [&, i, file](const Bytes& payload, const WrittenSizes&, const std::string& problem) {
        EXPECT_EQ(problem, "");
        EXPECT_TRUE(payload == serial[i]) << file;
        taken.push_back(file);
        return std::string();
      };
      const auto size = static_cast<std::uint32_t>(contents[i].size());
      if (i % 3 == 0) {
        ASSERT_EQ(payloads.AddFile(contents[i], size, take), "");
      } else {
        ASSERT_EQ(payloads.AddFetchedFile(
                      [&, i](Bytes& content) {
                        content = contents[i];
                        return std::string();
                      },
                      size, take),
                  "");
      }
      if (i % 10 == 0) {
        const std::string step = "step " + std::to_string(i);
        ASSERT_EQ(payloads.AddStep([&, step] {
                    taken.push_back(step);
                    return std::string();
                  }),
                  "");
      }
    }
    ASSERT_EQ(payloads.Drain(), "");
    std::vector<std::string> wanted;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      wanted.push_back("file " + std::to_string(i));
      if (i % 10 == 0) wanted.push_back("step " + std::to_string(i));
    }
    EXPECT_EQ(taken, wanted);
  }
}

// A strong archive's files, each under keys of its own number: sealed on any thread as
// the serial writer seals them, the keys no longer needed by the caller once queued.
TEST(OrderedPayloadsTest, SealedFilesComeBackAsTheSerialWriterSealsThem) {
  std::vector<Bytes> contents;
  for (int i = 0; i < 40; ++i) contents.push_back(SampleContent(1000 + 997 * i, i));
  const auto keyOf = [](int i, std::uint8_t salt, std::uint8_t key[kArchiveKeySize]) {
    for (std::size_t b = 0; b < kArchiveKeySize; ++b) key[b] = static_cast<std::uint8_t>(i * 31 + b + salt);
  };
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    unsigned taken = 0;
    build::OrderedPayloads payloads(Unencrypted(threads), NoRandom);
    for (int i = 0; i < static_cast<int>(contents.size()); ++i) {
      std::uint8_t payloadKey[kArchiveKeySize];
      std::uint8_t indexKey[kArchiveKeySize];
      keyOf(i, 0, payloadKey);
      keyOf(i, 100, indexKey);
      Bytes serial;
      WrittenSizes serialSizes;
      ASSERT_EQ(WriteSealedPayload(Unencrypted(1), SealingKeys{payloadKey, indexKey},
                                   static_cast<std::uint32_t>(contents[i].size()), ReaderOf(contents[i]),
                                   AppenderTo(serial), serialSizes),
                "");
      const SealingKeys keys{payloadKey, indexKey};
      ASSERT_EQ(payloads.AddFile(contents[i], static_cast<std::uint32_t>(contents[i].size()),
                                 [&, serial, i](const Bytes& payload, const WrittenSizes& sizes,
                                                const std::string& problem) {
                                   EXPECT_EQ(problem, "");
                                   EXPECT_TRUE(payload == serial) << "file " << i;
                                   EXPECT_EQ(sizes.payloadSize, payload.size());
                                   ++taken;
                                   return std::string();
                                 },
                                 &keys),
                "");
      std::fill(payloadKey, payloadKey + kArchiveKeySize, 0);
      std::fill(indexKey, indexKey + kArchiveKeySize, 0);
    }
    ASSERT_EQ(payloads.Drain(), "");
    EXPECT_EQ(taken, contents.size());
  }
}

// A file that held less than it said: its problem comes in its turn, after the files
// before it are taken back, and nothing after it is taken.
TEST(OrderedPayloadsTest, TheFirstProblemInOrderEndsTheWork) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<int> taken;
    std::string problem;
    {
      build::OrderedPayloads payloads(Unencrypted(threads), NoRandom);
      for (int i = 0; i < 30 && problem.empty(); ++i) {
        const Bytes content = SampleContent(5000, i);
        const auto said = static_cast<std::uint32_t>(content.size() + (i == 12 ? 1 : 0));
        problem = payloads.AddFile(content, said, [&, i](const Bytes&, const WrittenSizes&, const std::string& made) {
          if (!made.empty()) return made + " (file " + std::to_string(i) + ")";
          taken.push_back(i);
          return std::string();
        });
      }
      if (problem.empty()) problem = payloads.Drain();
    }  // the workers stop with files still queued
    EXPECT_EQ(problem, "the file changed while it was being read (file 12)");
    ASSERT_EQ(taken.size(), 12u);
    EXPECT_EQ(taken.back(), 11);
  }
}

// A fetch that fails on a worker, in the middle of a batch of tiny files: its problem
// as it says it comes in its turn, after every file before it, and no later fetch of
// that batch is made.
TEST(OrderedPayloadsTest, AFailedFetchEndsTheWorkInItsTurn) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<int> taken;
    std::mutex fetchedLock;
    std::vector<int> fetched;
    std::string problem;
    {
      build::OrderedPayloads payloads(Unencrypted(threads), NoRandom);
      for (int i = 0; i < 1000 && problem.empty(); ++i) {
        problem = payloads.AddFetchedFile(
            [&, i](Bytes& content) {
              {
                std::lock_guard<std::mutex> hold(fetchedLock);
                fetched.push_back(i);
              }
              if (i == 300) return std::string("cannot read the file f300 (Permission denied)");
              content = SampleContent(3, i);
              return std::string();
            },
            3,
            [&, i](const Bytes&, const WrittenSizes&, const std::string& made) {
              EXPECT_EQ(made, "");
              taken.push_back(i);
              return std::string();
            });
      }
      if (problem.empty()) problem = payloads.Drain();
    }
    EXPECT_EQ(problem, "cannot read the file f300 (Permission denied)");
    ASSERT_EQ(taken.size(), 300u);
    EXPECT_EQ(taken.back(), 299);
    static_assert(300 / build::kBatchFiles == 301 / build::kBatchFiles, "file 301 is in file 300's batch");
    EXPECT_TRUE(std::find(fetched.begin(), fetched.end(), 301) == fetched.end()) << "fetched after the failure";
  }
}

}  // namespace
