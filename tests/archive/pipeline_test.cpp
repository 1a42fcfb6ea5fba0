// The pipeline over a payload: which layers it stacks, and how they read, end and fail.
#include "archive/pipeline.h"

#include <gtest/gtest.h>

#include "archive/inflate_source.h"
#include "archive/records.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "tests/support/scratch.h"
#include "tests/support/zlib_stream.h"

namespace {

using win::faults::Call;

// A pipeline built straight over a file that holds the payload from its first byte.
class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  // Closing a pipeline leaves the file open, so it is closed here. Each test must close its own
  // top, or the block count below is not zero.
  void TearDown() override {
    if (file_ != win::HFILE_ERROR) win::_lclose(file_);
    win::faults::Reset();
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << "a layer kept a block";
  }

  // Overwrites file_ without closing it, so a test that builds twice closes the first file itself.
  // The password in the params is left at its default, which is enough for flags without a cipher.
  StatusCode Build(const Bytes& payload, std::uint16_t flags, ByteSource*& top) {
    WriteFileBytes(scratch_.File("payload"), payload);
    file_ = win::_lopen(scratch_.File("payload").c_str(), win::OF_READ);
    PipelineParams params;
    params.file = file_;
    params.flags = flags;
    return BuildPipeline(params, top);
  }

  // Reads n bytes in one request; the status, with what was delivered in out.
  static StatusCode ReadOnce(ByteSource* top, std::uint16_t n, Bytes& out) {
    // The buffer is cut to the delivered count, and to nothing on failure, so a test never
    // compares the zeros it was filled with.
    out.assign(n, 0);
    std::uint16_t count = n;
    const StatusCode status = top->Read(top, out.data(), count);
    out.resize(status == Ok ? count : 0);
    return status;
  }

  ScratchDirectory scratch_;
  win::HFILE file_ = win::HFILE_ERROR;
};

TEST_F(PipelineTest, NoFlagsReadsTheFileItself) {
  const Bytes payload = SampleContent(1000);
  ByteSource* top = nullptr;
  // 0x7F00 sets exactly bits 8 to 14. The compressed flag, 0x8000, and the cipher kind in the low
  // bits stay clear, so no layer is put over the file.
  ASSERT_EQ(Build(payload, 0x7F00, top), Ok) << "bits 8 to 14 are never tested";
  Bytes out;
  EXPECT_EQ(ReadOnce(top, 1000, out), Ok);
  EXPECT_EQ(out, payload);
  EXPECT_EQ(top->Close(top), Ok);
}

TEST_F(PipelineTest, CompressedOnlyInflatesWithoutPassword) {
  const Bytes content = SampleContent(100000);
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(Deflated(content), kCompressedFlag, top), Ok);
  Bytes first, second;
  EXPECT_EQ(ReadOnce(top, 32768, first), Ok);
  EXPECT_EQ(ReadOnce(top, 32768, second), Ok);
  // The second read must go on exactly where the first stopped: 2 * 32768 = 65536 bytes in
  // sequence. The stream holds 100000, so the pipeline is also closed with content still unread.
  EXPECT_EQ(Bytes(content.begin(), content.begin() + 65536), [&] {
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    return both;
  }());
  EXPECT_EQ(top->Close(top), Ok);
}

TEST_F(PipelineTest, ZeroByteReadOfFreshInflaterReadsNothingBelow) {
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(Deflated(SampleContent(100)), kCompressedFlag, top), Ok);
  // Taken after Build, so that reads made while building do not count.
  const unsigned readsBefore = win::faults::CallCount(Call::Read);
  Bytes out;
  EXPECT_EQ(ReadOnce(top, 0, out), Ok);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(win::faults::CallCount(Call::Read), readsBefore);
  top->Close(top);
}

TEST_F(PipelineTest, StreamEndingEarlyDeliversRestThenNothing) {
  const Bytes content = SampleContent(100);
  Bytes payload = Deflated(content);
  // 28 bytes are a record of 20 and a trailer of 8. The inflater must stop at its own end mark and
  // not take them for input, so a request for 150 yields 100.
  payload.resize(payload.size() + 28, 0xEE);  // the records that follow a real payload
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(payload, kCompressedFlag, top), Ok);
  Bytes out;
  EXPECT_EQ(ReadOnce(top, 150, out), Ok);
  EXPECT_EQ(out, content);
  EXPECT_TRUE(InflateStreamEnded(top));
  EXPECT_EQ(ReadOnce(top, 150, out), Ok);
  EXPECT_TRUE(out.empty());
  top->Close(top);
}

TEST_F(PipelineTest, DataCutShortDeliversWhatWasProducedThenNothing) {
  const Bytes content = SampleContent(200000);
  Bytes payload = Deflated(content, 1);
  payload.resize(payload.size() / 2);
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(payload, kCompressedFlag, top), Ok);
  std::size_t total = 0;
  Bytes out;
  // A read shorter than 32768 ends the loop, since it means the input ran out. A cut is no error
  // at this level: the status stays Ok, and only InflateStreamEnded tells it from a finished
  // stream. The caller has to notice the missing bytes.
  do {
    ASSERT_EQ(ReadOnce(top, 32768, out), Ok);
    ASSERT_TRUE(std::equal(out.begin(), out.end(), content.begin() + static_cast<long>(total)));
    total += out.size();
  } while (out.size() == 32768);
  EXPECT_GT(total, 0u);
  EXPECT_LT(total, content.size());
  EXPECT_FALSE(InflateStreamEnded(top));
  EXPECT_EQ(ReadOnce(top, 32768, out), Ok);
  EXPECT_TRUE(out.empty());
  top->Close(top);
}

struct InflaterErrorCase {
  const char* what;
  Bytes payload;
  StatusCode expected;
};

class InflaterErrorTest : public PipelineTest, public ::testing::WithParamInterface<InflaterErrorCase> {};

TEST_P(InflaterErrorTest, ReadPassesInflaterResultUp) {
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(GetParam().payload, kCompressedFlag, top), Ok);
  Bytes out;
  StatusCode status = Ok;
  // Several reads are allowed because the error need not come with the first. The limit of ten
  // ends the loop if no error comes at all, as a finished stream keeps returning Ok with zero
  // bytes.
  for (int i = 0; i < 10 && status == Ok; ++i) status = ReadOnce(top, 32768, out);
  EXPECT_EQ(status, GetParam().expected);
  top->Close(top);
}

// Takes the bytes by value, so the caller's stream stays as it was. Flipping all eight bits
// guarantees a different byte.
Bytes WithByteChanged(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0xFF;
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, InflaterErrorTest,
    ::testing::Values(
        InflaterErrorCase{"bad header", WithByteChanged(Deflated(SampleContent(5000)), 0), StatusFromInflater(Z_DATA_ERROR)},
        InflaterErrorCase{"bad check value", [] {
                            Bytes stream = Deflated(SampleContent(5000));
                            return WithByteChanged(stream, stream.size() - 1);
                          }(),
                          StatusFromInflater(Z_DATA_ERROR)},
        // No archive has a dictionary to give: asking for one is damage like any other.
        InflaterErrorCase{"preset dictionary", DeflatedWithDictionary(SampleContent(5000), SampleContent(300, 9)),
                          StatusFromInflater(Z_DATA_ERROR)}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(PipelineTest, FailingReadBelowIsDiskFull) {
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(Deflated(SampleContent(5000)), kCompressedFlag, top), Ok);
  // Set after Build, so the failure hits the read that fetches input for the request below.
  win::faults::FailNthCall(Call::Read, 1);
  Bytes out;
  EXPECT_EQ(ReadOnce(top, 100, out), DiskFull);
  top->Close(top);
}

TEST_F(PipelineTest, NoMemoryForInputBufferClosesAndFrees) {
  // With the first allocation refused there is no inflater yet. TearDown's block count confirms
  // that nothing stays behind.
  win::faults::FailNthCall(Call::Allocation, 1);
  ByteSource* top = nullptr;
  EXPECT_EQ(Build(Deflated(SampleContent(100)), kCompressedFlag, top), NoMemory);
  EXPECT_EQ(top, nullptr) << "top is not written on failure";
}

TEST_F(PipelineTest, InflaterOutOfMemoryClosesWholePipeline) {
  // The first allocation succeeds, so the input buffer is already held when the inflater fails.
  // Build has to release it, because the caller gets no top to close.
  win::faults::FailNthCall(Call::Allocation, 2);  // the inflater's own state
  ByteSource* top = nullptr;
  EXPECT_EQ(Build(Deflated(SampleContent(100)), kCompressedFlag, top), StatusFromInflater(Z_MEM_ERROR));
  EXPECT_EQ(top, nullptr);
}

TEST_F(PipelineTest, SecondPipelineStartsFresh) {
  const Bytes content = SampleContent(300);
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(Deflated(content), kCompressedFlag, top), Ok);
  Bytes out;
  // Asking for 1000 of 300 bytes drives the inflater past its end, which sets the state that must
  // not carry over into the next pipeline.
  ReadOnce(top, 1000, out);
  ASSERT_TRUE(InflateStreamEnded(top));
  top->Close(top);
  // Needed before the second Build, which overwrites file_; TearDown closes only the last one.
  win::_lclose(file_);

  ASSERT_EQ(Build(Deflated(content), kCompressedFlag, top), Ok);
  EXPECT_FALSE(InflateStreamEnded(top));
  EXPECT_EQ(ReadOnce(top, 1000, out), Ok);
  EXPECT_EQ(out, content);
  top->Close(top);
}

}  // namespace
