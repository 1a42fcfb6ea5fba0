// Tests of the DES engine: known answers, the 40-bit key reduction, key slots and CBC chaining.
#include "cipher/des.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/faults.h"

namespace {

using Block = std::array<std::uint8_t, 8>;
using Bytes = std::vector<std::uint8_t>;

Block BlockOf(std::uint64_t value) {
  Block block{};
  for (int i = 7; i >= 0; --i, value >>= 8) block[i] = static_cast<std::uint8_t>(value);
  return block;
}

std::uint64_t ValueOf(const Block& block) {
  std::uint64_t value = 0;
  for (std::uint8_t byte : block) value = (value << 8) | byte;
  return value;
}

// Blocks compared as text, so a failure shows them as the standard's tables print them.
std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

void Install(std::uint64_t key, KeyDirection direction, int slot = 0) {
  Block material = BlockOf(key);
  InstallKey(material.data(), 8, direction, slot);
}

std::uint64_t Des(std::uint64_t input) {
  Block block = BlockOf(input);
  DesBlock(block.data());
  return ValueOf(block);
}

std::uint64_t CbcDecrypt(std::uint64_t input) {
  Block block = BlockOf(input);
  CbcDecryptStep(block.data());
  return ValueOf(block);
}

const KeySlot& Slot(int index) { return CurrentKeySlots()->slot[index]; }

bool SameSchedule(const KeySlot& a, const KeySlot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::uint64_t ChainingValue() {
  Block chaining{};
  std::memcpy(chaining.data(), CurrentKeySlots()->chainingValue, 8);
  return ValueOf(chaining);
}

// What the engine makes of any key: the high nibbles of bytes 1, 3, 5 and 7 cleared.
std::uint64_t Reduced(std::uint64_t key) { return key & 0xFF0FFF0FFF0FFF0FULL; }

// NIST SP 800-17, Table B.1 (variable plaintext known answer test): key 01 01 01 01 01 01
// 01 01, plaintext i has only bit i set (bit 1 the most significant). Read backwards it is
// Table B.2, the inverse permutation test.
constexpr std::uint64_t kVariablePlaintextAnswers[64] = {
    0x95F8A5E5DD31D900, 0xDD7F121CA5015619, 0x2E8653104F3834EA, 0x4BD388FF6CD81D4F,
    0x20B9E767B2FB1456, 0x55579380D77138EF, 0x6CC5DEFAAF04512F, 0x0D9F279BA5D87260,
    0xD9031B0271BD5A0A, 0x424250B37C3DD951, 0xB8061B7ECD9A21E5, 0xF15D0F286B65BD28,
    0xADD0CC8D6E5DEBA1, 0xE6D5F82752AD63D1, 0xECBFE3BD3F591A5E, 0xF356834379D165CD,
    0x2B9F982F20037FA9, 0x889DE068A16F0BE6, 0xE19E275D846A1298, 0x329A8ED523D71AEC,
    0xE7FCE22557D23C97, 0x12A9F5817FF2D65D, 0xA484C3AD38DC9C19, 0xFBE00A8A1EF8AD72,
    0x750D079407521363, 0x64FEED9C724C2FAF, 0xF02B263B328E2B60, 0x9D64555A9A10B852,
    0xD106FF0BED5255D7, 0xE1652C6B138C64A5, 0xE428581186EC8F46, 0xAEB5F5EDE22D1A36,
    0xE943D7568AEC0C5C, 0xDF98C8276F54B04B, 0xB160E4680F6C696F, 0xFA0752B07D9C4AB8,
    0xCA3A2B036DBC8502, 0x5E0905517BB59BCF, 0x814EEB3B91D90726, 0x4D49DB1532919C9F,
    0x25EB5FC3F8CF0621, 0xAB6A20C0620D1C6F, 0x79E90DBC98F92CCA, 0x866ECEDD8072BB0E,
    0x8B54536F2F3E64A8, 0xEA51D3975595B86B, 0xCAFFC6AC4542DE31, 0x8DD45A2DDF90796C,
    0x1029D55E880EC2D0, 0x5D86CB23639DBEA9, 0x1D1CA853AE7C0C5F, 0xCE332329248F3228,
    0x8405D1ABE24FB942, 0xE643D78090CA4207, 0x48221B9937748A23, 0xDD7C0BBD61FAFD54,
    0x2FBC291A570DB5C4, 0xE07C30D7E4E26E12, 0x0953E2258E8E90A1, 0x5B711BC4CEEBF2EE,
    0xCC083F1E6D9E85F6, 0xD2FD8867D50D2DFE, 0x06E7EA22CE92708F, 0x166B40B44ABA4BD6,
};

struct KeyAnswer {
  std::uint64_t key;
  std::uint64_t ciphertext;
};

// NIST SP 800-17, Table B.3 (variable key known answer test, plaintext zero): the entries
// whose key has no high bits in bytes 1, 3, 5 and 7, so the reduction leaves it alone.
constexpr KeyAnswer kVariableKeyAnswers[] = {
    {0x8001010101010101, 0x95A8D72813DAA94D}, {0x4001010101010101, 0x0EEC1487DD8C26D5},
    {0x2001010101010101, 0x7AD16FFB79C45926}, {0x1001010101010101, 0xD3746294CA6A6CF3},
    {0x0801010101010101, 0x809F5F873C1FD761}, {0x0401010101010101, 0xC02FAFFEC989D1FC},
    {0x0201010101010101, 0x4615AA1D33E72F10}, {0x0108010101010101, 0x178C83CE2B399D94},
    {0x0104010101010101, 0x50F636324A9B7F80}, {0x0102010101010101, 0xA8468EE3BC18F06D},
    {0x0101800101010101, 0xA2DC9E92FD3CDE92}, {0x0101400101010101, 0xCAC09F797D031287},
    {0x0101200101010101, 0x90BA680B22AEB525}, {0x0101100101010101, 0xCE7A24F350E280B6},
    {0x0101080101010101, 0x882BFF0AA01A0B87}, {0x0101040101010101, 0x25610288924511C2},
    {0x0101020101010101, 0xC71516C29C75D170}, {0x0101010801010101, 0x4F644C92E192DFED},
    {0x0101010401010101, 0x1AFA9A66A6DF92AE}, {0x0101010201010101, 0xB3C1CC715CB879D8},
    {0x0101010180010101, 0x19D032E64AB0BD8B}, {0x0101010140010101, 0x3CFAA7A7DC8720DC},
    {0x0101010120010101, 0xB7265F7F447AC6F3}, {0x0101010110010101, 0x9DB73B3C0D163F54},
    {0x0101010108010101, 0x8181B65BABF4A975}, {0x0101010104010101, 0x93C9B64042EAA240},
    {0x0101010102010101, 0x5570530829705592}, {0x0101010101080101, 0x5495C6ABF1E5DF51},
    {0x0101010101040101, 0xAE13DBD561488933}, {0x0101010101020101, 0x024D1FFA8904E389},
    {0x0101010101018001, 0xD1399712F99BF02E}, {0x0101010101014001, 0x14C1D7C1CFFEC79E},
    {0x0101010101012001, 0x1DE5279DAE3BED6F}, {0x0101010101011001, 0xE941A33F85501303},
    {0x0101010101010801, 0xDA99DBBC9A03F379}, {0x0101010101010401, 0xB7FC92F91D8E92E9},
    {0x0101010101010201, 0xAE8E5CAA3CA04E85}, {0x0101010101010108, 0x5A594528BEBEF1CC},
    {0x0101010101010104, 0xFCDB3291DE21F0C0}, {0x0101010101010102, 0x869EFD7F9F265A09},
};

TEST(DesBlockTest, PassesTheVariablePlaintextKnownAnswers) {
  for (int bit = 0; bit < 64; ++bit) {
    SCOPED_TRACE("plaintext bit " + std::to_string(bit + 1));
    std::uint64_t plaintext = std::uint64_t{1} << (63 - bit);
    Install(0x0101010101010101, EncryptionSchedule);
    EXPECT_EQ(Hex(Des(plaintext)), Hex(kVariablePlaintextAnswers[bit]));
    Install(0x0101010101010101, DecryptionSchedule);
    EXPECT_EQ(Hex(Des(kVariablePlaintextAnswers[bit])), Hex(plaintext));
  }
}

TEST(DesBlockTest, PassesTheVariableKeyKnownAnswers) {
  for (const KeyAnswer& answer : kVariableKeyAnswers) {
    SCOPED_TRACE("key " + Hex(answer.key));
    Install(answer.key, EncryptionSchedule);
    EXPECT_EQ(Hex(Des(0)), Hex(answer.ciphertext));
    Install(answer.key, DecryptionSchedule);
    EXPECT_EQ(Hex(Des(answer.ciphertext)), Hex(0));
  }
}

// The other entries of that table set one of the bits the reduction clears. Reduced,
// each is the all-01 key but for a parity bit, which DES ignores; that key encrypts
// zero to 8CA64DE9C1B123A7.
TEST(DesBlockTest, KeysWithClearedBitsActAsTheReducedKey) {
  const std::uint64_t reducedAway[] = {
      0x0180010101010101, 0x0140010101010101, 0x0120010101010101, 0x0110010101010101,
      0x0101018001010101, 0x0101014001010101, 0x0101012001010101, 0x0101011001010101,
      0x0101010101800101, 0x0101010101400101, 0x0101010101200101, 0x0101010101100101,
      0x0101010101010180, 0x0101010101010140, 0x0101010101010120, 0x0101010101010110,
  };
  for (std::uint64_t key : reducedAway) {
    SCOPED_TRACE("key " + Hex(key));
    Install(key, EncryptionSchedule);
    EXPECT_EQ(Hex(Des(0)), "8CA64DE9C1B123A7");
  }
}

TEST(InstallKeyTest, HighNibblesOfOddBytesNeverReachTheSchedule) {
  std::mt19937_64 random(46);
  for (int trial = 0; trial < 20; ++trial) {
    std::uint64_t key = random();
    std::uint64_t sibling = Reduced(key) | (random() & ~0xFF0FFF0FFF0FFF0FULL);
    SCOPED_TRACE("keys " + Hex(key) + " and " + Hex(sibling));
    std::uint64_t block = random();

    Install(key, EncryptionSchedule);
    const KeySlot schedule = Slot(0);
    std::uint64_t output = Des(block);
    Install(sibling, EncryptionSchedule);
    EXPECT_TRUE(SameSchedule(Slot(0), schedule));
    EXPECT_EQ(Hex(Des(block)), Hex(output));
  }
}

TEST(InstallKeyTest, TakesEightBytesCyclingOverTheMaterial) {
  struct Case {
    Bytes material;
    std::uint64_t key;
  };
  const Case cases[] = {
      {{0x3A, 0x05, 0xC7}, 0x3A05C73A05C73A05},
      {{0x52}, 0x5252525252525252},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0x0102030405060708},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("material of " + std::to_string(c.material.size()) + " bytes");
    Install(c.key, DecryptionSchedule);
    const KeySlot expected = Slot(0);
    Bytes material = c.material;
    InstallKey(material.data(), static_cast<std::uint16_t>(material.size()), DecryptionSchedule, 0);
    EXPECT_TRUE(SameSchedule(Slot(0), expected));
    EXPECT_EQ(material, c.material) << "the caller's bytes were changed";
  }
}

TEST(InstallKeyTest, EncryptionAndDecryptionSchedulesInvertEachOther) {
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 20; ++trial) {
    std::uint64_t key = random();
    std::uint64_t plaintext = random();
    SCOPED_TRACE("key " + Hex(key) + ", block " + Hex(plaintext));
    Install(key, EncryptionSchedule);
    std::uint64_t ciphertext = Des(plaintext);
    EXPECT_NE(ciphertext, plaintext);
    Install(key, DecryptionSchedule);
    EXPECT_EQ(Hex(Des(ciphertext)), Hex(plaintext));
  }
}

// Calls that break the contract (no material, an unknown slot or direction) must not
// disturb a key already in use.
TEST(InstallKeyTest, IgnoresInstallsItCannotHonour) {
  Install(0x0123456789ABCDEF, DecryptionSchedule);
  CbcDecrypt(0x1122334455667788);
  const KeySlots before = *CurrentKeySlots();
  const Block material = BlockOf(0xFEDCBA9876543210);

  InstallKey(material.data(), 0, DecryptionSchedule, 0);
  InstallKey(nullptr, 8, DecryptionSchedule, 0);
  InstallKey(material.data(), 8, DecryptionSchedule, 2);
  InstallKey(material.data(), 8, DecryptionSchedule, -1);
  InstallKey(material.data(), 8, static_cast<KeyDirection>(2), 0);

  EXPECT_EQ(std::memcmp(CurrentKeySlots(), &before, sizeof before), 0);
}

TEST(KeySlotsTest, InstallIntoSlotOneLeavesSlotZeroAndRestartsTheChain) {
  Install(0x0E329232EA6D0D73, DecryptionSchedule);
  const KeySlot slotZero = Slot(0);
  std::uint64_t output = Des(0x8787878787878787);
  CbcDecrypt(0x5A5A5A5A5A5A5A5A);
  ASSERT_NE(ChainingValue(), 0u);

  Install(0x133457799BBCDFF1, DecryptionSchedule, 1);
  EXPECT_TRUE(SameSchedule(Slot(0), slotZero));
  EXPECT_EQ(Hex(Des(0x8787878787878787)), Hex(output));
  EXPECT_EQ(ChainingValue(), 0u);

  // Slot 1 holds the second key's schedule, exactly as slot 0 would have it.
  const KeySlot slotOne = Slot(1);
  Install(0x133457799BBCDFF1, DecryptionSchedule, 0);
  EXPECT_TRUE(SameSchedule(slotOne, Slot(0)));
}

TEST(CbcDecryptStepTest, ChainsEachBlockOnThePreviousCiphertext) {
  const std::uint64_t c1 = 0x95F8A5E5DD31D900, c2 = 0x3A05C73A05C73A05, c3 = 0xFFFFFFFFFFFFFFFF;
  Install(0x0123456789ABCDEF, DecryptionSchedule);
  std::uint64_t d1 = Des(c1), d2 = Des(c2), d3 = Des(c3);

  // Install again: a new chain starts from a zero value.
  Install(0x0123456789ABCDEF, DecryptionSchedule);
  EXPECT_EQ(Hex(CbcDecrypt(c1)), Hex(d1));
  EXPECT_EQ(Hex(CbcDecrypt(c2)), Hex(d2 ^ c1));
  EXPECT_EQ(Hex(CbcDecrypt(c3)), Hex(d3 ^ c2));
  EXPECT_EQ(Hex(ChainingValue()), Hex(c3));
}

// ---- Whole streams against OpenSSL --------------------------------------------------

// DES lives in OpenSSL's legacy provider; the default one must then be named as well.
// Loaded for the whole run and unloaded at its end, so leak checkers stay quiet.
class OpensslDesProviders : public ::testing::Environment {
 public:
  void SetUp() override {
    legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
    default_ = OSSL_PROVIDER_load(nullptr, "default");
  }
  void TearDown() override {
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    legacy_ = default_ = nullptr;
  }
  static bool Loaded() { return legacy_ != nullptr && default_ != nullptr; }

 private:
  static inline OSSL_PROVIDER* legacy_ = nullptr;
  static inline OSSL_PROVIDER* default_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const opensslDesProviders =
    ::testing::AddGlobalTestEnvironment(new OpensslDesProviders);

// DES-CBC of a whole stream by OpenSSL: zero IV, no padding.
Bytes OpensslDesCbc(std::uint64_t key, const Bytes& input, bool encrypt) {
  const Block keyBytes = BlockOf(key);
  const Block iv{};
  Bytes output(input.size() + 8);
  int written = 0, finalWritten = 0;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  bool ok = context != nullptr &&
            EVP_CipherInit_ex(context, EVP_des_cbc(), nullptr, keyBytes.data(), iv.data(),
                              encrypt) == 1 &&
            EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
            EVP_CipherUpdate(context, output.data(), &written, input.data(),
                             static_cast<int>(input.size())) == 1 &&
            EVP_CipherFinal_ex(context, output.data() + written, &finalWritten) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) return {};
  output.resize(written + finalWritten);
  return output;
}

Bytes OursCbc(std::uint64_t key, Bytes data, KeyDirection direction) {
  Install(key, direction);
  for (std::size_t offset = 0; offset < data.size(); offset += 8) {
    if (direction == EncryptionSchedule) {
      CbcEncryptStep(data.data() + offset);
    } else {
      CbcDecryptStep(data.data() + offset);
    }
  }
  return data;
}

TEST(CbcStreamTest, AgreesWithOpensslUnderTheReducedKey) {
  ASSERT_TRUE(OpensslDesProviders::Loaded()) << "OpenSSL's legacy provider is missing";
  std::mt19937_64 random(1977);
  for (std::size_t length : {8, 24, 4096, 32768}) {
    for (int trial = 0; trial < 4; ++trial) {
      std::uint64_t key = random();
      SCOPED_TRACE("key " + Hex(key) + ", " + std::to_string(length) + " bytes");
      Bytes plaintext(length);
      for (std::uint8_t& byte : plaintext) byte = static_cast<std::uint8_t>(random());

      Bytes ciphertext = OursCbc(key, plaintext, EncryptionSchedule);
      Bytes expected = OpensslDesCbc(Reduced(key), plaintext, true);
      ASSERT_EQ(expected.size(), length) << "OpenSSL could not encrypt";
      EXPECT_EQ(ciphertext, expected);
      EXPECT_EQ(OursCbc(key, ciphertext, DecryptionSchedule), plaintext);
      EXPECT_EQ(OpensslDesCbc(Reduced(key), ciphertext, false), plaintext);
    }
  }
}

// ---- No memory for the key block ------------------------------------------------------

// Runs in a process of its own, where no key has been installed yet. Reports the first
// thing that went wrong on stderr and in the exit code.
[[noreturn]] void InstallWithoutMemoryAndExit() {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(1);
  };
  if (KeySlotsReady()) fail("a key was installed before the test");
  win::faults::Reset();
  win::faults::FailNthCall(win::faults::Call::Allocation, 1);
  Install(0x0101010101010101, EncryptionSchedule);
  if (KeySlotsReady() || CurrentKeySlots() != nullptr) {
    fail("key block exists after a refused allocation");
  }
  if (win::faults::LiveLocalBlocks() != 0) fail("a local block is held");
  Block block = BlockOf(0x8000000000000000);
  CbcEncryptStep(block.data());
  if (ValueOf(block) != 0) fail("a block encrypted without a key was not wiped");
  if (Des(0x8000000000000000) != 0 || CbcDecrypt(0x8000000000000000) != 0) {
    fail("a block decrypted without a key was not wiped");
  }

  Install(0x0101010101010101, EncryptionSchedule);
  if (!KeySlotsReady()) fail("the next install did not create the key block");
  if (Des(0x8000000000000000) != kVariablePlaintextAnswers[0]) {
    fail("the next install's key is wrong");
  }
  std::_Exit(0);
}

TEST(KeySlotsDeathTest, RefusedAllocationWritesNothingAndTheNextInstallRetries) {
  // "threadsafe" runs the child as a fresh process, so earlier tests' keys are not in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InstallWithoutMemoryAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
