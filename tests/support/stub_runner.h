// The stub under test, for each system it is built for: this machine's, the Windows one
// under Wine and the 64-bit ARM one under qemu-user. The end-to-end tables take a runner
// as a parameter, so one table runs against every stub the machine can start.
#pragma once

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

class StubRunner {
 public:
  static const StubRunner& Native();
  static const StubRunner& Wine();
  static const StubRunner& Qemu();

  const char* name() const { return name_; }
  bool IsWindows() const { return kind_ == Kind::Wine; }
  bool IsNative() const { return kind_ == Kind::Native; }

  // Why this runner cannot start its stub here; empty when it can.
  std::string Missing() const;
  // The stub as built, without an archive.
  std::string Stub() const;
  // The builder's options that pick this runner's stub.
  std::vector<std::string> ForSystem() const;
  // A path of this machine as the stub names it: Z:\... under Wine, Wine's drive for the root.
  std::string HostPath(const std::string& path) const;

  // The command line that starts program (the stub or an archive) with args on this
  // runner: the program itself, or Wine or qemu-user with it.
  std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args) const;

  // Runs program (the stub or an archive) with args, as RunProgram does.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {},
                 Descendants descendants = Descendants::Ignored) const;

  // Why a row that needs what only the Linux stubs have (a terminal, signals, file
  // modes, ...: what, null for nothing) does not run here; empty when it does.
  std::string OnlyOnLinux(const char* what) const;

  friend void PrintTo(const StubRunner* runner, std::ostream* out) { *out << runner->name(); }

 private:
  enum class Kind { Native, Wine, Qemu };
  StubRunner(const char* name, Kind kind) : name_(name), kind_(kind) {}
  const char* name_;
  Kind kind_;
};

// A row of a table that every stub runs: the runner first, then the row itself.
template <typename Row>
using StubRow = std::tuple<const StubRunner*, Row>;

// A table's fixture over Fixture, whose virtual runner() names the stub its tests run:
// here the row's runner.
template <typename Fixture, typename Row>
class EveryStubTable : public Fixture, public ::testing::WithParamInterface<StubRow<Row>> {
 protected:
  const StubRunner& runner() const override { return *std::get<0>(this->GetParam()); }
  const Row& row() const { return std::get<1>(this->GetParam()); }
};

// A row's name, after its description (its field what).
inline constexpr auto kRowName = [](const auto& info) { return CaseName(std::get<1>(info.param).what); };

// The table's rows for each runner, under its own prefix (Native/, Wine/, Qemu/), so
// that CTest can run the Wine ones one at a time.
#define VARKSTONE_FOR_EVERY_STUB(suite, rows, name)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Native, suite, ::testing::Combine(::testing::Values(&StubRunner::Native()), rows), name); \
  INSTANTIATE_TEST_SUITE_P(Wine, suite, ::testing::Combine(::testing::Values(&StubRunner::Wine()), rows), name);     \
  INSTANTIATE_TEST_SUITE_P(Qemu, suite, ::testing::Combine(::testing::Values(&StubRunner::Qemu()), rows), name)

// A suite whose parameter is the runner alone, instantiated likewise.
#define VARKSTONE_RUN_BY_EVERY_STUB(suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Native, suite, ::testing::Values(&StubRunner::Native()), kRunnerName); \
  INSTANTIATE_TEST_SUITE_P(Wine, suite, ::testing::Values(&StubRunner::Wine()), kRunnerName);     \
  INSTANTIATE_TEST_SUITE_P(Qemu, suite, ::testing::Values(&StubRunner::Qemu()), kRunnerName)

inline constexpr auto kRunnerName = [](const auto& info) { return std::string(info.param->name()); };
