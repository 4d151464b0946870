#pragma once
// Published when a load of image files was cancelled: the shots that the load had added and the
// cancellation took out again.
#include <cstdint>
#include <set>

#include "core/CtbNotifier.h"

class CqlkLoadAbortedNotifier : public CtbNotifier {
 public:
  static constexpr int32_t kDomain = 6000000;

  CqlkLoadAbortedNotifier() : CtbNotifier(kDomain, 0) {}
  explicit CqlkLoadAbortedNotifier(std::set<int32_t> ids) : CtbNotifier(kDomain, 0), shotIds(std::move(ids)) {}

  std::set<int32_t> shotIds;
};
