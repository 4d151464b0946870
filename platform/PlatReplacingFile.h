#pragma once
// Saving a file without ever losing the one it replaces. Every writer of a user's file goes through
// here: the new contents are written to a file beside the target (same folder, so the final rename
// is atomic), flushed and synced to the disk, given the mode the user expects (the replaced file's
// own, or for a new file the mode the process's file-creation mask gives), and only then renamed
// over the target. Any failure removes the new file, leaves the target as it was and says why.
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// The permission bits a new file gets under this process's file-creation mask (0666 & ~umask).
// Read without changing the mask, so other threads creating files meanwhile are not affected.
unsigned NewFileMode();

// The permission bits a file written to replace `path` ends with: those of the file `path` names
// (links followed) when it exists, else NewFileMode().
unsigned ReplacementMode(const std::string& path);

// A file written beside its target and renamed over it when complete. A target that is a symbolic
// link is written through: the file it points to is replaced and the link stays.
class ReplacingFile {
 public:
  // Creates the new file beside `path` (in the same folder, under a unique name).
  explicit ReplacingFile(const std::string& path);
  // Removes the new file unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return m_stream != nullptr; }
  // The stream to write to (null when the file could not be created).
  FILE* Stream() const { return m_stream; }
  // The new file's path and descriptor, for libraries that write by name or by descriptor.
  const std::string& TemporaryPath() const { return m_temporaryPath; }
  int Descriptor() const;
  // The file that is replaced (the path given, with symbolic links followed).
  const std::string& Target() const { return m_path; }

  // Flushes, syncs and closes the new file, checking each step, gives it its mode and renames it
  // over the target. `writesSucceeded` is the caller's verdict on its own writes; false removes the
  // new file.
  bool Commit(bool writesSucceeded = true);

  // Why the file could not be made or put in place ("cannot write /a/b.tbs: No space left on
  // device"); empty while nothing failed, and when the caller's own writes were what failed.
  const std::string& Error() const { return m_error; }

 private:
  void Fail(const char* step, int error);

  std::string m_path;
  std::string m_temporaryPath;
  std::string m_error;
  unsigned m_mode = 0;
  FILE* m_stream = nullptr;
  bool m_committed = false;
};

// Writes `data` as the whole new contents of `path` through a ReplacingFile. Empty on success,
// otherwise why; the old file is then as it was.
std::string ReplaceFileContents(const std::string& path, std::string_view data);

// Puts a complete file made in the target's folder (a staged output) in place of `target`: the
// file is synced, given the mode `target` has (a new file's mode when there is none) and renamed
// over it. The name itself is replaced (a link there is not followed), as the maker of a group of
// staged outputs expects when it puts earlier files back. Empty on success, otherwise why; the
// staged file is then left for its maker to remove.
std::string MoveFileOver(const std::string& staged, const std::string& target);

}  // namespace plat
