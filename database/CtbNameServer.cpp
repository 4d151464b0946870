#include "database/CtbNameServer.h"

#include <string>

CtbString CtbNameServer::MakeUnique(const CtbString& name) {
  CtbString unique = IsUsed(name) ? NextFreeName(name, 2) : name;
  names_.insert(unique);
  return unique;
}

CtbString CtbNameServer::NextFreeName(const CtbString& base, int start) const {
  const CtbString prefix = base + u'_';
  // Counting on in 64 bits: a server can never hold enough names to exhaust them.
  for (long long n = start;; ++n) {
    CtbString number;
    number = std::to_string(n);
    CtbString candidate = prefix + number;
    if (!IsUsed(candidate)) return candidate;
  }
}
