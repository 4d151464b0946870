#include "database/CtbNameServer.h"

#include <string>

namespace {

// The candidate base_n.
CtbString Numbered(const CtbString& base, long long n) {
  CtbString candidate = base + u'_';
  candidate += CtbString(std::to_string(n));
  return candidate;
}

}  // namespace

CtbString CtbNameServer::MakeUnique(const CtbString& name) {
  if (!IsUsed(name)) {
    names_.insert(name);
    return name;
  }
  // Every base_n below the hint is known to be in use, so the search starts there: repeated names
  // cost one step each instead of a walk over every number handed out before.
  long long& hint = firstCandidate_[name.Units()];
  long long n = hint < 2 ? 2 : hint;
  CtbString unique = Numbered(name, n);
  while (IsUsed(unique)) unique = Numbered(name, ++n);
  hint = n + 1;
  names_.insert(unique);
  return unique;
}

bool CtbNameServer::Release(const CtbString& name) {
  if (names_.erase(name) == 0) return false;
  // A released base_n frees a number below the base's hint: the hint comes back to it.
  const std::u16string& units = name.Units();
  const size_t separator = units.rfind(u'_');
  if (separator == std::u16string::npos || separator + 1 >= units.size() || units[separator + 1] == u'0' ||
      units.size() - separator - 1 > 18) {
    return true;
  }
  long long n = 0;
  for (size_t i = separator + 1; i < units.size(); ++i) {
    if (units[i] < u'0' || units[i] > u'9') return true;
    n = n * 10 + (units[i] - u'0');
  }
  const auto hint = firstCandidate_.find(units.substr(0, separator));
  if (hint != firstCandidate_.end() && n < hint->second) hint->second = n;
  return true;
}

void CtbNameServer::Clear() {
  names_.clear();
  firstCandidate_.clear();
}

CtbString CtbNameServer::NextFreeName(const CtbString& base, int start) const {
  // Counting on in 64 bits: a server can never hold enough names to exhaust them.
  for (long long n = start;; ++n) {
    CtbString candidate = Numbered(base, n);
    if (!IsUsed(candidate)) return candidate;
  }
}
