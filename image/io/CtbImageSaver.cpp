#include "image/io/CtbImageSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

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

// Makes a completed rename durable: the folder that holds the new entry is synced (best effort).
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path) : m_path(FinalTarget(path)) {
  if (path.empty() || path.back() == '/') return;
  std::string pattern = m_path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return;
  m_temporaryPath = name.data();
  // mkstemp makes the file private; give it the target's mode, or the mode a new file would have.
  struct stat st;
  mode_t mode;
  if (stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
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

bool ReplacingFile::Commit(bool writesSucceeded) {
  if (!m_stream) return false;
  // The data reaches the disk before the rename makes it the target: a crash in between leaves the
  // old file, never a renamed file whose blocks were not written yet.
  bool ok = writesSucceeded && fflush(m_stream) == 0 && !ferror(m_stream) && fsync(fileno(m_stream)) == 0;
  ok = fclose(m_stream) == 0 && ok;
  m_stream = nullptr;
  if (!ok) return false;
  if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) return false;
  m_committed = true;
  SyncFolderOf(m_path);
  return true;
}

bool WriteAll(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

SaverSource::SaverSource(const CtbImage& image, PixelTypeId type) {
  if (image.GetPixelType() == type) {
    m_image = &image;
    return;
  }
  m_copy.reset(imageio::ConvertedCopy(image, type));
  if (m_copy && m_copy->GetWidth() == image.GetWidth() && m_copy->GetHeight() == image.GetHeight())
    m_image = m_copy.get();
}

SaverSource::~SaverSource() = default;

PixelTypeId EightBitType(PixelTypeId type) {
  switch (type) {
    case kPixelGray16: return kPixelGray8;
    case kPixelColor16: return kPixelColor;
    case kPixelRGBA16: return kPixelRGBA;
    default: return type;
  }
}
