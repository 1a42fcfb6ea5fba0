// For the tests that run each bulk engine in turn: the list of them, and forcing one.
#pragma once

#include <string>

#include "cipher/cbc_bulk.h"

inline constexpr BulkEngine kEveryBulkEngine[] = {BulkEngine::Table, BulkEngine::Portable, BulkEngine::Sse2,
                                                  BulkEngine::Avx2, BulkEngine::Avx512};

// Uses engine while it lives, if this build and processor have it; then the engine before.
class ForcedBulkEngine {
 public:
  explicit ForcedBulkEngine(BulkEngine engine)
      : engine_(engine), before_(ActiveBulkEngine()), forced_(SelectBulkEngine(engine)) {}
  ~ForcedBulkEngine() { SelectBulkEngine(before_); }
  ForcedBulkEngine(const ForcedBulkEngine&) = delete;
  ForcedBulkEngine& operator=(const ForcedBulkEngine&) = delete;

  bool Forced() const { return forced_; }
  std::string WhyNot() const {
    return std::string("skipped: the ") + BulkEngineName(engine_) +
           " engine is not built for this target or this processor lacks its instructions";
  }

 private:
  BulkEngine engine_;
  BulkEngine before_;
  bool forced_;
};
