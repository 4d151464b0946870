#include "image/io/CtbImageSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

ReplacingFile::ReplacingFile(const std::string& path) : m_path(path) {
  if (path.empty() || path.back() == '/') return;
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return;
  m_temporaryPath = name.data();
  // mkstemp makes the file private; give it the target's mode, or the mode a new file would have.
  struct stat st;
  mode_t mode;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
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
  bool ok = writesSucceeded && fflush(m_stream) == 0 && !ferror(m_stream);
  ok = fclose(m_stream) == 0 && ok;
  m_stream = nullptr;
  if (!ok) return false;
  if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) return false;
  m_committed = true;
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
