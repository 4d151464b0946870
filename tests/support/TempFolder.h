#pragma once
// A fresh folder under the temporary folder (made with mkdtemp), removed with its contents when the
// fixture ends. Tests that write files use it so that runs never see each other's files.
#include <string>

// What the commands RunCommand runs print is read through these helpers, line by line.
#include "tests/support/ProgramOutput.h"

namespace testsupport {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing '/'.
  const std::string& Path() const { return path_; }
  // Path of a file or folder inside it.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to a file inside the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Runs a shell command and returns its standard output; the exit status goes to *status. A
// sanitizer report in a program it runs ends that program with status 98 (AddressSanitizer) or 99
// (undefined behaviour), never with the 1 our tools give for their own failures.
std::string RunCommand(const std::string& command, int* status = nullptr);

// The start of a command line that runs what follows on a virtual X server of its own (1024 x 768,
// 24 bits) and ends with a space: tests/support/on-virtual-display, which starts what follows only
// once a client can open the display (else its status is 97, with the servers' messages).
std::string XvfbRun();

// True when a program of that name is on the PATH.
bool HaveProgram(const std::string& name);

// Makes another folder the current one for its lifetime, then goes back (a failed change of folder
// fails the test).
class InFolder {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string previous_;
};

}  // namespace testsupport
