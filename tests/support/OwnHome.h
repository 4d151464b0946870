#pragma once
// Every test program runs in a home of its own, and every test in a fresh one. HOME, the XDG
// folders under it (settings, data, cache, state) and VELQUIN_CONFIG_DIR point into a temporary
// folder made when the test starts and removed when it ends (TMPDIR into a second one beside it,
// so that no test counts another's temporary files), so that neither the test nor any
// program it starts reads or writes the user's own files, and no test sees what an earlier one
// saved (a frame's placement, the recent documents). The folder starts empty, as on a machine
// that never ran the program: the settings folder itself is not there until something makes it.
//
// Every test program links tests/support/OwnHome.cpp (tests/CMakeLists.txt); there is nothing to
// call. A test may still point one of the variables elsewhere for its own needs, as ConfigFolder
// does; it is put back when the test ends.
#include <string>

namespace testsupport {

// The home of the running test; outside a test, the test program's own.
std::string OwnHome();

// The user's real home as the password database has it (empty when it has none), for the checks
// that nothing reaches it.
std::string RealHome();

}  // namespace testsupport
