#include "platform/PlatReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// The file a path finally names: symbolic links are followed (a relative target from the link's
// folder), so that saving through a link replaces the file it points to and keeps the link. A link
// whose target does not exist yet names that target; a chain that never ends names the path itself.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return current;
    std::string next(target.data(), static_cast<size_t>(length));
    if (next[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Makes a completed rename durable: the folder that holds the new entry is synced (best effort).
void SyncFolderOf(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string Why(const std::string& path, const char* step, int error) {
  std::string text = "cannot write " + path;
  if (step != nullptr && *step != '\0') text += std::string(" (") + step + ")";
  return text + ": " + std::strerror(error);
}

}  // namespace

unsigned NewFileMode() {
  // The kernel reports the mask in /proc; changing it to read it would race with other threads.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return 0666u & ~mask;
  }
  const mode_t mask = umask(022);
  umask(mask);
  return 0666u & ~unsigned(mask);
}

unsigned ReplacementMode(const std::string& path) {
  struct stat st;
  if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return unsigned(st.st_mode & 07777);
  return NewFileMode();
}

ReplacingFile::ReplacingFile(const std::string& path) : m_path(FinalTarget(path)) {
  if (path.empty() || path.back() == '/') {
    m_error = "cannot write \"" + path + "\": it names no file";
    return;
  }
  struct stat st;
  if (stat(m_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    m_error = "cannot write " + m_path + ": it is a folder";
    return;
  }
  m_mode = ReplacementMode(m_path);
  std::string pattern = m_path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail("a new file beside it", errno);
    return;
  }
  m_temporaryPath = name.data();
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    Fail("a new file beside it", errno);
    close(fd);
    unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
  }
}

ReplacingFile::~ReplacingFile() {
  if (m_stream) fclose(m_stream);
  if (!m_committed && !m_temporaryPath.empty()) unlink(m_temporaryPath.c_str());
}

int ReplacingFile::Descriptor() const { return m_stream ? fileno(m_stream) : -1; }

void ReplacingFile::Fail(const char* step, int error) {
  if (m_error.empty()) m_error = Why(m_path, step, error);
}

bool ReplacingFile::Commit(bool writesSucceeded) {
  if (!m_stream) return false;
  // The data reaches the disk before the rename makes it the target: a crash in between leaves the
  // old file, never a renamed file whose blocks were not written yet.
  bool ok = writesSucceeded;
  auto step = [&](bool done, const char* what) {
    if (ok && !done) {
      Fail(what, errno);
      ok = false;
    }
  };
  step(fflush(m_stream) == 0 && !ferror(m_stream), nullptr);
  step(fsync(fileno(m_stream)) == 0, nullptr);
  // mkstemp made the file private: it takes the mode the target had, or a new file's.
  step(fchmod(fileno(m_stream), mode_t(m_mode)) == 0, "its mode");
  step(fclose(m_stream) == 0, nullptr);
  m_stream = nullptr;
  if (!ok) {
    unlink(m_temporaryPath.c_str());
    return false;
  }
  if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
    Fail("replacing it", errno);
    unlink(m_temporaryPath.c_str());
    return false;
  }
  m_committed = true;
  SyncFolderOf(m_path);
  return true;
}

std::string ReplaceFileContents(const std::string& path, std::string_view data) {
  ReplacingFile file(path);
  if (!file.IsOpen()) return file.Error();
  size_t written = 0;
  while (written < data.size()) {
    const size_t n = fwrite(data.data() + written, 1, data.size() - written, file.Stream());
    if (n == 0) break;
    written += n;
  }
  const int error = errno;
  if (written != data.size()) {
    file.Commit(false);
    return Why(file.Target(), nullptr, error);
  }
  if (!file.Commit()) return file.Error();
  return std::string();
}

std::string MoveFileOver(const std::string& staged, const std::string& target) {
  const std::string& final = target;
  const int fd = open(staged.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Why(final, nullptr, errno);
  const bool synced = fsync(fd) == 0 || (errno != EIO && errno != ENOSPC && errno != EDQUOT);
  const int syncError = errno;
  const bool moded = fchmod(fd, mode_t(ReplacementMode(final))) == 0;
  const int modeError = errno;
  close(fd);
  if (!synced) return Why(final, nullptr, syncError);
  if (!moded) return Why(final, "its mode", modeError);
  if (rename(staged.c_str(), final.c_str()) != 0) return Why(final, "replacing it", errno);
  SyncFolderOf(final);
  return std::string();
}

}  // namespace plat
