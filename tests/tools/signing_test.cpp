// Signed archives as their makers and receivers meet them: keys of ours and of minisign,
// the record checked by a trusted stub and the detached signature by minisign, and every
// forgery refused with its reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "archive/signature_record.h"
#include "cipher/signature_keys.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

using Args = std::vector<std::string>;

// Where minisign is, when installed (scripts/setup.sh installs it); empty otherwise.
std::string Minisign() {
  for (const char* path : {"/usr/bin/minisign", "/usr/local/bin/minisign"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

std::string FileText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The key id as a public key file's comment shows it.
std::string KeyIdOf(const std::string& publicKey) {
  const std::string text = FileText(publicKey);
  const std::string prefix = "minisign public key ";
  const std::size_t at = text.find(prefix);
  return at == std::string::npos ? "" : text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
}

enum class KeyMaker { Ours, Minisign };
enum class KeyPassword { None, Given };

class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(scratch.File("password"), Bytes{'o', 'p', 'e', 'n', '\n'});
    WriteFileBytes(scratch.File("key-password"), Bytes{'k', 'e', 'y', ' ', 'p', 'w', '\n'});
    ::mkdir(scratch.File("src").c_str(), 0755);
    ::mkdir(scratch.File("src/docs").c_str(), 0755);
    WriteFileBytes(scratch.File("src/docs/a.txt"), SampleContent(70000, 3));
    WriteFileBytes(scratch.File("src/setup.sh"), SampleContent(3000, 4));
    ::mkdir(scratch.File("config").c_str(), 0755);
    ::mkdir(scratch.File("config/varkstone").c_str(), 0755);
  }
  ProgramRun Build(const Args& args) { return RunProgram(ProgramDirectory() + "/varkstone-build", args); }
  // The installed stub, which the receiver trusts; its trusted keys file is config/varkstone/trusted.pub.
  ProgramRun Trusted(const Args& args) {
    return RunProgram(ProgramDirectory() + "/varkstone-stub", args, {"XDG_CONFIG_HOME=" + scratch.File("config")});
  }
  void Trust(const std::vector<std::string>& publicKeys) {
    std::string text;
    for (const std::string& key : publicKeys) text += FileText(key);
    WriteFileBytes(scratch.File("config/varkstone/trusted.pub"), Bytes(text.begin(), text.end()));
  }

  // A key pair NAME.key and NAME.pub; the secret key's password, when it has one, is key-password's.
  void MakeKey(const std::string& name, KeyMaker maker, KeyPassword password) {
    const std::string secret = scratch.File(name + ".key");
    if (maker == KeyMaker::Ours) {
      Args args = {"--new-key", secret};
      if (password == KeyPassword::None) args.push_back("--no-key-password");
      if (password == KeyPassword::Given) args.insert(args.end(), {"--key-password-file", scratch.File("key-password")});
      const ProgramRun run = Build(args);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      return;
    }
    // minisign reads its password from standard input when that is no terminal.
    const std::string command = std::string(password == KeyPassword::Given ? "printf 'key pw\\nkey pw\\n' | " : "") +
                                Minisign() + " -G -p " + scratch.File(name + ".pub") + " -s " + secret +
                                (password == KeyPassword::None ? " -W </dev/null" : "");
    const ProgramRun run = RunProgram("/bin/sh", {"-c", command});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  // Builds out from the PATHs, signed with NAME.key (its password from key-password).
  ProgramRun BuildSigned(const std::string& name, Args options, const Args& paths, const std::string& out) {
    options.insert(options.end(), {"-q", "--sign", scratch.File(name + ".key"), "--key-password-file",
                                   scratch.File("key-password"), "-o", scratch.File(out)});
    for (const std::string& path : paths) options.push_back(scratch.File(path));
    return Build(options);
  }

  ScratchDirectory scratch;
};

// --- Round trips -----------------------------------------------------------------

struct RoundTrip {
  const char* what;
  KeyMaker maker;
  KeyPassword password;
  Args options;  // the archive's kind
  Args paths;
  const char* check;  // what --check says first
};

class SigningRoundTripTest : public SigningTest, public ::testing::WithParamInterface<RoundTrip> {};

// A signed archive is checked by the trusted stub against the key and against the
// trusted keys file, by minisign through the detached signature, and reads as ever.
TEST_P(SigningRoundTripTest, TheTrustedStubAndMinisignAcceptIt) {
  if (GetParam().maker == KeyMaker::Minisign && Minisign().empty()) GTEST_SKIP() << "minisign is not installed";
  MakeKey("signer", GetParam().maker, GetParam().password);
  const std::string keyId = KeyIdOf(scratch.File("signer.pub"));
  ASSERT_FALSE(keyId.empty());
  Args options = GetParam().options;
  std::replace(options.begin(), options.end(), std::string(), scratch.File("password"));
  options.push_back("--detached");
  const ProgramRun build = BuildSigned("signer", options, GetParam().paths, "a.run");
  ASSERT_EQ(build.exitCode, 0) << build.err;

  const ProgramRun verify = Trusted({"--verify", "--key", scratch.File("signer.pub"), scratch.File("a.run")});
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(verify.out.rfind(scratch.File("a.run") + ": signed by key " + keyId + " (minisign public key " + keyId + ")\n"
                             "Trusted comment: timestamp:", 0), 0u) << verify.out;
  EXPECT_NE(verify.out.find("\tfile:a.run\thashed\n"), std::string::npos) << verify.out;
  Trust({scratch.File("signer.pub")});
  EXPECT_EQ(Trusted({"--verify", scratch.File("a.run")}).exitCode, 0) << "the trusted keys file";
  const ProgramRun byBuilder = Build({"--verify", scratch.File("a.run"), "--key", scratch.File("signer.pub")});
  EXPECT_EQ(byBuilder.exitCode, 0) << byBuilder.err;
  EXPECT_EQ(byBuilder.out, verify.out) << "the installed builder checks as the stub does";

  const ProgramRun check = RunProgram(scratch.File("a.run"), {"--check", "--password-file", scratch.File("password")});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out.rfind(GetParam().check, 0), 0u) << check.out;
  const ProgramRun info = RunProgram(scratch.File("a.run"), {"--info"});
  EXPECT_NE(info.out.find("Signature: claims key " + keyId + "; only a claim until checked with a key you trust"),
            std::string::npos) << info.out;

  if (Minisign().empty()) return;
  const ProgramRun minisign =
      RunProgram(Minisign(), {"-V", "-m", scratch.File("a.run"), "-p", scratch.File("signer.pub")});
  EXPECT_EQ(minisign.exitCode, 0) << minisign.err << minisign.out;
  EXPECT_NE(minisign.out.find("Signature and comment signature verified"), std::string::npos) << minisign.out;
  // And minisign signs with our keys as with its own.
  const std::string sign = std::string(GetParam().password == KeyPassword::Given ? "printf 'key pw\\n' | " : "") +
                           Minisign() + " -S -s " + scratch.File("signer.key") + " -m " + scratch.File("password") +
                           (GetParam().password == KeyPassword::None ? " </dev/null" : "");
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", sign}).exitCode, 0);
  EXPECT_EQ(RunProgram(Minisign(), {"-V", "-m", scratch.File("password"), "-p", scratch.File("signer.pub")}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SigningRoundTripTest,
    ::testing::Values(
        RoundTrip{"our key without a password, a single entry", KeyMaker::Ours, KeyPassword::None,
                  {"--legacy", "--password-file", ""},
                  {"src/setup.sh"}, "setup.sh: OK"},
        RoundTrip{"our key under a password, a strong tree", KeyMaker::Ours, KeyPassword::Given, {"--strong", "--password-file", ""},
                  {"src"}, "2 files: OK"},
        RoundTrip{"minisign's key without a password, a tree", KeyMaker::Minisign, KeyPassword::None, {"--no-encrypt"},
                  {"src/docs", "src/setup.sh"}, "2 files: OK"},
        RoundTrip{"minisign's key under a password, a single entry", KeyMaker::Minisign, KeyPassword::Given,
                  {"--no-encrypt"}, {"src/setup.sh"}, "setup.sh: OK"}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- What signing adds, and nothing else ------------------------------------------

// The record is only inserted where the stub's image ends: the signed archive less its
// record is the unsigned one, byte for byte, so every reader that predates signing reads
// it as before (it takes the record for the end of the stub's image).
TEST_F(SigningTest, ASignedArchiveIsTheUnsignedOneWithTheRecordInFrontOfIt) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  const std::size_t stubSize = ReadFileBytes(ProgramDirectory() + "/varkstone-stub").size();
  for (const Args& paths : {Args{"src/setup.sh"}, Args{"src"}}) {
    Args unsignedBuild = {"-q", "--no-encrypt", "-o", scratch.File("plain.run")};
    for (const std::string& path : paths) unsignedBuild.push_back(scratch.File(path));
    ASSERT_EQ(Build(unsignedBuild).exitCode, 0);
    ASSERT_EQ(BuildSigned("signer", {"--no-encrypt"}, paths, "signed.run").exitCode, 0);
    const Bytes plain = ReadFileBytes(scratch.File("plain.run"));
    const Bytes signedBytes = ReadFileBytes(scratch.File("signed.run"));
    ASSERT_GT(signedBytes.size(), plain.size());
    const std::size_t record = signedBytes.size() - plain.size();
    EXPECT_EQ(std::string(signedBytes.begin() + static_cast<long>(stubSize), signedBytes.begin() + static_cast<long>(stubSize) + 4), "vsig");
    Bytes stripped(signedBytes.begin(), signedBytes.begin() + static_cast<long>(stubSize));
    stripped.insert(stripped.end(), signedBytes.begin() + static_cast<long>(stubSize + record), signedBytes.end());
    EXPECT_TRUE(stripped == plain) << paths[0];
    const ProgramRun info = RunProgram(scratch.File("plain.run"), {"--info"});
    EXPECT_EQ(info.out.find("Signature"), std::string::npos) << info.out;
    const ProgramRun list = RunProgram(scratch.File("signed.run"), {"--list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, RunProgram(scratch.File("plain.run"), {"--list"}).out);
  }
  // A signed archive given as the stub leaves no old record in front of the new archive.
  ASSERT_EQ(BuildSigned("signer", {"--no-encrypt", "--stub", scratch.File("signed.run")}, {"src/setup.sh"}, "again.run").exitCode, 0);
  EXPECT_EQ(Trusted({"--verify", "--key", scratch.File("signer.pub"), scratch.File("again.run")}).exitCode, 0);
  ASSERT_EQ(Build({"-q", "--no-encrypt", "--stub", scratch.File("signed.run"), "-o", scratch.File("bare.run"),
                   scratch.File("src/setup.sh")}).exitCode, 0);
  const ProgramRun bare = Trusted({"--verify", "--key", scratch.File("signer.pub"), scratch.File("bare.run")});
  EXPECT_EQ(bare.err, "varkstone-stub: " + scratch.File("bare.run") + " is refused: it is not signed\n");
}

// --- Forgeries ---------------------------------------------------------------------

// Where the archive's parts lie, for the forgeries to aim at.
struct Layout {
  std::size_t stubSize = 0;
  std::size_t recordSize = 0;
  std::size_t configAt = 0;  // a byte of the stub's title
};

struct Forgery {
  const char* what;
  std::function<void(Bytes&, const Layout&, const Bytes& other)> forge;
  const char* reason;  // the end of the refusal's line
  // For a tree, when its catalogue's own check refuses it first (the record is found
  // from the catalogue): the archive is refused before its signature is looked at.
  const char* treeReason = nullptr;
  const char* singleReason = nullptr;  // likewise for a single entry, whose trailer leads to it
};

void Flip(Bytes& bytes, std::size_t at) { bytes.at(at) ^= 0x20; }

const char* const kChanged = "its signature does not hold for key KEY: the archive was changed after it was signed, or that key did not sign it\n";

const std::vector<Forgery> kForgeries = {
    {"a byte of the stub", [](Bytes& b, const Layout&, const Bytes&) { Flip(b, 200); }, kChanged},
    {"a byte of the configuration", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.configAt); }, kChanged},
    {"a byte of the first payload", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + l.recordSize + 60); }, kChanged},
    {"the entry header's magic", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + l.recordSize + 1); }, kChanged,
     nullptr, "it holds no archive that can be read\n"},
    {"a byte of the last payload", [](Bytes& b, const Layout&, const Bytes&) { Flip(b, b.size() - 1000); }, kChanged},
    {"a byte of the catalogue or record", [](Bytes& b, const Layout&, const Bytes&) { Flip(b, b.size() - 30); }, kChanged,
     "it holds no readable archive: the catalogue is damaged (its CRC-32 differs)\n"},
    {"a byte of the trailer", [](Bytes& b, const Layout&, const Bytes&) { Flip(b, b.size() - 2); }, kChanged,
     "it holds no readable archive: the trailer is not one of an archive of many entries\n",
     "it holds no archive that can be read\n"},
    {"a byte appended", [](Bytes& b, const Layout&, const Bytes&) { b.push_back(0); },
     "it holds no archive that can be read\n"},
    {"a byte of the signature", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + 20); }, kChanged},
    {"a byte of the trusted comment", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + 150); },
     "its signature's trusted comment was changed after it was signed\n"},
    {"a byte of the global signature", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + 90); },
     "its signature's trusted comment was changed after it was signed\n"},
    {"the record's version", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + 4); },
     "its signature record is damaged\n"},
    {"the record cut in half", [](Bytes& b, const Layout& l, const Bytes&) {
       b.erase(b.begin() + static_cast<long>(l.stubSize), b.begin() + static_cast<long>(l.stubSize + l.recordSize / 2)); },
     "its signature record is damaged\n"},
    {"the record cut", [](Bytes& b, const Layout& l, const Bytes&) {
       b.erase(b.begin() + static_cast<long>(l.stubSize), b.begin() + static_cast<long>(l.stubSize + l.recordSize)); },
     "it is not signed\n"},
    {"the key id swapped for an unknown one", [](Bytes& b, const Layout& l, const Bytes&) { Flip(b, l.stubSize + 8); },
     "which is none of the trusted keys\n"},
    {"the key id swapped for another trusted key's", [](Bytes& b, const Layout& l, const Bytes& other) {
       std::copy_n(other.begin() + static_cast<long>(l.stubSize + 8), 8, b.begin() + static_cast<long>(l.stubSize + 8)); },
     "its signature does not hold for key OTHER: the archive was changed after it was signed, or that key did not sign it\n"},
    {"the signature of another archive", [](Bytes& b, const Layout& l, const Bytes& other) {
       std::copy_n(other.begin() + static_cast<long>(l.stubSize), l.recordSize, b.begin() + static_cast<long>(l.stubSize)); },
     "its signature does not hold for key OTHER: the archive was changed after it was signed, or that key did not sign it\n"},
};

struct ForgeryRow {
  const char* what;
  const Forgery* forgery;
  Args options;
  Args paths;
};

class SigningForgeryTest : public SigningTest, public ::testing::WithParamInterface<ForgeryRow> {};

// The forged archive is refused, with its reason, by --verify and by --require-signature
// before anything is asked or made; the untouched one passes both.
TEST_P(SigningForgeryTest, IsRefusedWithItsReason) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  MakeKey("other", KeyMaker::Ours, KeyPassword::None);
  Trust({scratch.File("signer.pub"), scratch.File("other.pub")});
  Args options = GetParam().options;
  std::replace(options.begin(), options.end(), std::string(), scratch.File("password"));
  // Another archive of the same layout, but other bytes, signed by the other key.
  Args otherOptions = options;
  otherOptions.insert(otherOptions.end(), {"--title", "Another Test Title"});
  options.insert(options.end(), {"--title", "Forgery Test Title"});
  ASSERT_EQ(BuildSigned("signer", options, GetParam().paths, "a.run").exitCode, 0);
  ASSERT_EQ(BuildSigned("other", otherOptions, GetParam().paths, "b.run").exitCode, 0);
  const Bytes original = ReadFileBytes(scratch.File("a.run"));
  const Bytes other = ReadFileBytes(scratch.File("b.run"));
  ASSERT_EQ(original.size(), other.size()) << "the same layout, so that parts can be swapped";

  Layout layout;
  layout.stubSize = ReadFileBytes(ProgramDirectory() + "/varkstone-stub").size();
  // 148 bytes, the trusted comment (its length at 144), the 8 of the footer.
  layout.recordSize = 156u + original.at(layout.stubSize + 144) + 256u * original.at(layout.stubSize + 145);
  const std::string title = "Forgery Test Title";
  layout.configAt = static_cast<std::size_t>(std::search(original.begin(), original.end(), title.begin(), title.end()) -
                                             original.begin()) + 3;
  ASSERT_LT(layout.configAt, layout.stubSize);
  ASSERT_EQ(std::string(original.begin() + static_cast<long>(layout.stubSize + layout.recordSize - 4),
                        original.begin() + static_cast<long>(layout.stubSize + layout.recordSize)), "vsig");

  const Args verify = {"--verify", scratch.File("a.run")};
  ASSERT_EQ(Trusted(verify).exitCode, 0) << Trusted(verify).err;
  Bytes forged = original;
  GetParam().forgery->forge(forged, layout, other);
  WriteFileBytes(scratch.File("a.run"), forged);

  const ProgramRun run = Trusted(verify);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  const bool tree = GetParam().paths.front() == "src";
  const Forgery& forgery = *GetParam().forgery;
  const char* special = tree ? forgery.treeReason : forgery.singleReason;
  std::string reason = special != nullptr ? special : forgery.reason;
  const auto put = [&](const std::string& name, const std::string& id) {
    if (const std::size_t at = reason.find(name); at != std::string::npos) reason.replace(at, name.size(), id);
  };
  put("OTHER", KeyIdOf(scratch.File("other.pub")));
  put("KEY", KeyIdOf(scratch.File("signer.pub")));
  EXPECT_EQ(run.err.rfind("varkstone-stub: " + scratch.File("a.run") + " is refused: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  const ProgramRun builder = RunProgram(ProgramDirectory() + "/varkstone-build", {"--verify", scratch.File("a.run")},
                                        {"XDG_CONFIG_HOME=" + scratch.File("config")});
  EXPECT_EQ(builder.exitCode, 1);
  EXPECT_EQ("varkstone-stub" + builder.err.substr(std::strlen("varkstone-build")), run.err);

  const ProgramRun extract = Trusted({"--require-signature", "--target", scratch.File("out"), "--password-file",
                                      scratch.File("password"), scratch.File("a.run")});
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_EQ(extract.err, run.err);
  EXPECT_FALSE(FileExists(scratch.File("out"))) << "nothing made";
}

std::vector<ForgeryRow> ForgeryRows() {
  std::vector<ForgeryRow> rows;
  for (const Forgery& forgery : kForgeries) {
    rows.push_back({forgery.what, &forgery, {"--no-encrypt"}, {"src/setup.sh"}});
    rows.push_back({forgery.what, &forgery, {"--strong", "--password-file", ""}, {"src"}});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Forgeries, SigningForgeryTest, ::testing::ValuesIn(ForgeryRows()), [](const auto& info) {
  return CaseName(std::string(info.param.what) + (info.param.paths.front() == "src" ? " strong tree" : " single entry"));
});

// Every byte of the archive after the stub, and 64 bytes spread over the stub, changed
// in turn: none of the changed files passes, and the untouched one does.
TEST_F(SigningTest, NoChangedByteAnywherePasses) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  WriteFileBytes(scratch.File("tiny.txt"), SampleContent(100, 5));
  ASSERT_EQ(BuildSigned("signer", {"--no-encrypt", "--level", "0"}, {"tiny.txt"}, "a.run").exitCode, 0);
  std::vector<SigningPublicKey> keys;
  std::string problem;
  ASSERT_TRUE(ParsePublicKeys(FileText(scratch.File("signer.pub")), keys, problem)) << problem;
  const Bytes original = ReadFileBytes(scratch.File("a.run"));
  const std::size_t stubSize = ReadFileBytes(ProgramDirectory() + "/varkstone-stub").size();
  ASSERT_EQ(CheckSignatureOfFile(scratch.File("a.run").c_str(), keys).verdict, SignatureVerdict::Good);
  // One copy, each byte changed in place and put back.
  WriteFileBytes(scratch.File("forged.run"), original);
  const int file = ::open(scratch.File("forged.run").c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  std::size_t changed = 0;
  const std::size_t stride = stubSize / 64 + 1;
  for (std::size_t at = 0; at < original.size(); at = at < stubSize ? std::min(at + stride, stubSize) : at + 1) {
    const std::uint8_t flipped = original[at] ^ 0x01;
    ASSERT_EQ(::pwrite(file, &flipped, 1, static_cast<off_t>(at)), 1);
    const SignatureCheck check = CheckSignatureOfFile(scratch.File("forged.run").c_str(), keys);
    EXPECT_NE(check.verdict, SignatureVerdict::Good) << "byte " << at << " changed";
    EXPECT_FALSE(check.reason.empty()) << "byte " << at;
    ASSERT_EQ(::pwrite(file, &original[at], 1, static_cast<off_t>(at)), 1);
    ++changed;
  }
  ::close(file);
  EXPECT_EQ(changed, original.size() - stubSize + (stubSize + stride - 1) / stride);
  EXPECT_EQ(CheckSignatureOfFile(scratch.File("forged.run").c_str(), keys).verdict, SignatureVerdict::Good);
}

// --- Checking where it counts -----------------------------------------------------

TEST_F(SigningTest, RequireSignatureLetsATrustedArchiveThroughAndRefusesAnUnsignedOne) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  ASSERT_EQ(BuildSigned("signer", {"--no-encrypt"}, {"src"}, "signed.run").exitCode, 0);
  ASSERT_EQ(Build({"-q", "--no-encrypt", "-o", scratch.File("plain.run"), scratch.File("src")}).exitCode, 0);

  const ProgramRun noKeys = Trusted({"--require-signature", "--list", scratch.File("signed.run")});
  EXPECT_EQ(noKeys.exitCode, 1);
  EXPECT_EQ(noKeys.err, "varkstone-stub: cannot read the trusted keys file " + scratch.File("config/varkstone/trusted.pub") +
                            " (No such file or directory); give the signer's public key with --key KEY.pub\n");
  const ProgramRun byKey = Trusted({"--require-signature=" + scratch.File("signer.pub"), "--target", scratch.File("out"),
                                    scratch.File("signed.run")});
  EXPECT_EQ(byKey.exitCode, 0) << byKey.err;
  EXPECT_TRUE(FileExists(scratch.File("out/src/setup.sh")));

  Trust({scratch.File("signer.pub")});
  const ProgramRun plain = Trusted({"--require-signature", "--target", scratch.File("out2"), scratch.File("plain.run")});
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_EQ(plain.err, "varkstone-stub: " + scratch.File("plain.run") + " is refused: it is not signed\n");
  EXPECT_FALSE(FileExists(scratch.File("out2")));
  EXPECT_EQ(Trusted({"--require-signature", "--list", scratch.File("signed.run")}).exitCode, 0);

  // An archive that checks itself is told that this proves nothing.
  const ProgramRun itself = RunProgram(scratch.File("signed.run"), {"--verify", "--key", scratch.File("signer.pub")});
  EXPECT_EQ(itself.exitCode, 0) << itself.err;
  EXPECT_NE(itself.err.find("an archive that checks itself proves nothing"), std::string::npos) << itself.err;
}

struct BadKeyCase {
  const char* what;
  const char* text;  // the public key file given to --verify
  const char* said;  // the end of the line
};

class SigningBadKeyTest : public SigningTest, public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(SigningBadKeyTest, IsSaidNotTakenForARefusal) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  ASSERT_EQ(BuildSigned("signer", {"--no-encrypt"}, {"src/setup.sh"}, "a.run").exitCode, 0);
  const std::string text = GetParam().text;
  WriteFileBytes(scratch.File("bad.pub"), Bytes(text.begin(), text.end()));
  const ProgramRun run = Trusted({"--verify", "--key", scratch.File("bad.pub"), scratch.File("a.run")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "varkstone-stub: the public key " + scratch.File("bad.pub") + ": " + GetParam().said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SigningBadKeyTest,
    ::testing::Values(BadKeyCase{"empty", "", "it holds no key"},
                      BadKeyCase{"comment only", "untrusted comment: minisign public key 0\n", "it holds no key"},
                      BadKeyCase{"not base64", "untrusted comment: x\nnot*base64\n", "line 2 is not a minisign public key"},
                      BadKeyCase{"a secret key's length", "RWQAAEIyAAAAAAAAAAAAAAAAAAAAAAAA\n", "line 1 is not a minisign public key"},
                      BadKeyCase{"another algorithm", "RWVZeYFPzIx17X8ibiYXxH1M2/R6L0zyHgO3tYa8OYgMipT6mAfV5cuo\n",
                                 "line 1 is not a minisign public key"}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Keys --------------------------------------------------------------------------

TEST_F(SigningTest, NewKeyWritesTheSecretKeyForItsOwnerAloneAndNeverReplacesOne) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::Given);
  struct stat status {};
  ASSERT_EQ(::stat(scratch.File("signer.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string secret = FileText(scratch.File("signer.key"));
  EXPECT_EQ(secret.rfind("untrusted comment: minisign encrypted secret key\nRWRTY0Iy", 0), 0u) << "Ed, Sc, B2";
  EXPECT_EQ(secret.find("key pw"), std::string::npos);

  const ProgramRun again = Build({"--new-key", scratch.File("signer.key"), "--no-key-password"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "varkstone-build: " + scratch.File("signer.key") + " exists; a key file is never replaced\n");
  EXPECT_EQ(FileText(scratch.File("signer.key")), secret);

  WriteFileBytes(scratch.File("wrong"), Bytes{'n', 'o', '\n'});
  const ProgramRun wrong = Build({"-q", "--no-encrypt", "--sign", scratch.File("signer.key"), "--key-password-file",
                                  scratch.File("wrong"), "-o", scratch.File("a.run"), scratch.File("src/setup.sh")});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err, "varkstone-build: cannot sign with " + scratch.File("signer.key") + ": wrong password for the key\n");
  EXPECT_FALSE(FileExists(scratch.File("a.run")));

  const ProgramRun noPassword = Build({"-q", "--no-encrypt", "--sign", scratch.File("signer.key"), "-o",
                                       scratch.File("a.run"), scratch.File("src/setup.sh")});
  EXPECT_EQ(noPassword.exitCode, 1);
  EXPECT_EQ(noPassword.err, "varkstone-build: cannot sign with " + scratch.File("signer.key") +
                                ": no key password: use --key-password-file, or run on a terminal\n");
}

struct UsageCase {
  const char* what;
  Args args;
  const char* said;
};

class SigningUsageTest : public SigningTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SigningUsageTest, IsAUsageError) {
  const bool stub = GetParam().args.front() == "stub";
  Args args(GetParam().args.begin() + 1, GetParam().args.end());
  const ProgramRun run = stub ? Trusted(args) : Build(args);
  EXPECT_EQ(run.exitCode, 64);
  EXPECT_EQ(run.err, std::string(stub ? "varkstone-stub: " : "varkstone-build: ") + GetParam().said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, SigningUsageTest,
    ::testing::Values(
        UsageCase{"new key with an archive", {"build", "--new-key", "k", "-o", "a", "f"},
                  "--new-key makes a key and nothing else; sign with --sign KEYFILE afterwards (see --help)"},
        UsageCase{"detached without sign", {"build", "--detached", "-o", "a", "f"}, "--detached goes with --sign (see --help)"},
        UsageCase{"no key password without new key", {"build", "--no-key-password", "-o", "a", "f"},
                  "--no-key-password goes with --new-key (see --help)"},
        UsageCase{"verify with a key file", {"stub", "--verify", "--key-file", "k", "a"},
                  "--verify takes the public key with --key KEY.pub, not --key-file (see --help)"}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Every stub ----------------------------------------------------------------------

class SigningStubTest : public SigningTest, public ::testing::WithParamInterface<const StubRunner*> {};

// Every stub says whether its archive claims a signer; those with libsodium check it, and
// the Windows stub, which has none, says that it cannot.
TEST_P(SigningStubTest, SaysTheClaimAndChecksWhereItCan) {
  const StubRunner& runner = *GetParam();
  if (!runner.Missing().empty()) GTEST_SKIP() << runner.Missing();
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  Args options = runner.ForSystem();
  options.push_back("--no-encrypt");
  ASSERT_EQ(BuildSigned("signer", options, {"src/setup.sh"}, "a.exe").exitCode, 0);
  const std::string keyId = KeyIdOf(scratch.File("signer.pub"));
  const ProgramRun info = runner.Run(scratch.File("a.exe"), {"--info"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Signature: claims key " + keyId + "; only a claim"), std::string::npos) << info.out;
  const ProgramRun verify = runner.Run(scratch.File("a.exe"), {"--verify", "--key", runner.HostPath(scratch.File("signer.pub"))});
  if (runner.IsWindows()) {
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find("this stub cannot check signatures (it is built without libsodium)"), std::string::npos)
        << verify.err;
  } else {
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
  }
  // Whatever the stub, the trusted one checks the archive made for it.
  EXPECT_EQ(Trusted({"--verify", "--key", scratch.File("signer.pub"), scratch.File("a.exe")}).exitCode, 0);
}

VARKSTONE_RUN_BY_EVERY_STUB(SigningStubTest);

// The Contents dialog names the key a signed archive claims, and calls it unchecked; an
// unsigned archive's dialog reads as it always has.
TEST_F(SigningTest, TheContentsDialogSaysTheClaimIsUnchecked) {
  MakeKey("signer", KeyMaker::Ours, KeyPassword::None);
  ASSERT_EQ(BuildSigned("signer", {"--no-encrypt", "--show-contents"}, {"src/setup.sh"}, "a.run").exitCode, 0);
  ASSERT_EQ(Build({"-q", "--no-encrypt", "--show-contents", "-o", scratch.File("plain.run"), scratch.File("src/setup.sh")})
                .exitCode, 0);
  const std::string open = "wait dialog 101\nclick 31\nwait dialog 103\nexpect text 65535 ";
  const std::string close = "\nexpect item 60 0 setup.sh\t2.9 Kb\nclick 1\nwait dialog 101\nclick 2\n";
  const std::string signedScript = open + "Claims signer " + KeyIdOf(scratch.File("signer.pub")) +
                                   " (unchecked; verify with a trusted key):" + close;
  WriteFileBytes(scratch.File("signed.script"), Bytes(signedScript.begin(), signedScript.end()));
  const std::string plainScript = open + "This archive contains the following files:" + close;
  WriteFileBytes(scratch.File("plain.script"), Bytes(plainScript.begin(), plainScript.end()));
  const ProgramRun run = RunProgram(scratch.File("a.run"), {}, {"VARKSTONE_SCRIPT=" + scratch.File("signed.script")});
  EXPECT_EQ(run.exitCode, 125) << run.err << run.out;  // the main dialog's Cancel
  const ProgramRun plain = RunProgram(scratch.File("plain.run"), {}, {"VARKSTONE_SCRIPT=" + scratch.File("plain.script")});
  EXPECT_EQ(plain.exitCode, 125) << plain.err << plain.out;
}

}  // namespace
