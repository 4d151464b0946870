// The thread-checked build's options for every test program and every program a test starts: the
// suppressions in tests/support/tsan-suppressions.txt. A test program reads them through the
// runtime's default options (ThreadSanitizer starts before any of our code runs); the programs it
// starts find them in TSAN_OPTIONS, set here before main while the program has one thread. Options
// of the caller's own in TSAN_OPTIONS are kept, and a suppressions file named there wins.
#if defined(__SANITIZE_THREAD__)
#include <cstdlib>
#include <string>

// Quoted, for a source folder whose path holds a space or a colon.
#define VELQUIN_TSAN_SUPPRESSIONS "suppressions='" VELQUIN_SOURCE_DIR "/tests/support/tsan-suppressions.txt'"

extern "C" const char* __tsan_default_options() { return VELQUIN_TSAN_SUPPRESSIONS; }

namespace {

[[maybe_unused]] const bool passedOn = [] {
  const char* old = std::getenv("TSAN_OPTIONS");
  const std::string options = old ? old : "";
  if (options.find("suppressions=") != std::string::npos) return false;
  // Options later in the variable win, so the caller's come after ours.
  setenv("TSAN_OPTIONS", (options.empty() ? std::string(VELQUIN_TSAN_SUPPRESSIONS)
                                          : VELQUIN_TSAN_SUPPRESSIONS ":" + options).c_str(), 1);
  return true;
}();

}  // namespace
#endif
