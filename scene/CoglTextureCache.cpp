#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "scene/CoglPort.h"

namespace {

constexpr uint32_t kFirstOwnTextureId = 0xFF000000u;
constexpr uint32_t kLastTextureId = 0xFFFFFFFFu;

// The smallest power of two not below n (1 for 0 and 1).
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

void DeleteTextureName(GLuint name) { glDeleteTextures(1, &name); }

}  // namespace

CoglTextureEntry* CoglPort::FindTexture(uint32_t id) {
  CoglListSpace* space = GetListSpace();
  if (space == nullptr) return nullptr;
  const auto found = space->textures.find(id);
  return found != space->textures.end() ? found->second : nullptr;
}

bool CoglPort::IsTextureResident(uint32_t id) { return FindTexture(id) != nullptr; }

uint32_t CoglPort::NewTextureId() {
  CoglListSpace* space = GetListSpace();
  if (space == nullptr || space->textures.empty()) return kFirstOwnTextureId;
  const uint32_t largest = space->textures.rbegin()->first;
  if (largest < kFirstOwnTextureId) return kFirstOwnTextureId;
  if (largest < kLastTextureId) return largest + 1;
  // The top id is taken: the first free id of the range, walking up from its start.
  uint32_t candidate = kFirstOwnTextureId;
  for (auto it = space->textures.lower_bound(kFirstOwnTextureId); it != space->textures.end(); ++it) {
    if (it->first != candidate) return candidate;
    if (candidate == kLastTextureId) return 0;
    ++candidate;
  }
  return candidate;
}

uint32_t CoglPort::AcquireTexture(uint32_t id, const CtbImage* image, const CtbString* fileName, bool flag) {
  CoglListSpace* space = GetListSpace();
  if (space == nullptr) return 0;
  if (id == 0) {
    id = NewTextureId();
    if (id == 0) return 0;
  }
  const auto found = space->textures.find(id);
  if (found != space->textures.end()) {
    ++found->second->referenceCount;
    return id;
  }
  auto entry = std::make_unique<CoglTextureEntry>();
  if (fileName != nullptr && !fileName->IsEmpty()) {
    entry->fileName = *fileName;
  } else if (image == nullptr || !UploadTexture(entry.get(), image, 0)) {
    return 0;
  }
  entry->flagged = flag;
  entry->referenceCount = 1;
  space->textures.emplace(id, entry.release());
  return id;
}

uint32_t CoglPort::AcquireImageTexture(const CtbImage* image, uint32_t id, bool flag) {
  return AcquireTexture(id, image, nullptr, flag);
}

uint32_t CoglPort::AcquireFileTexture(const CtbString& fileName, uint32_t id, bool flag) {
  return AcquireTexture(id, nullptr, &fileName, flag);
}

bool CoglPort::UploadTexture(CoglTextureEntry* entry, const CtbImage* image, unsigned limit) {
  if (entry == nullptr || image == nullptr) return false;
  const int channels = image->GetChannelCount();
  GLenum format;
  switch (channels) {
    case 1:
      format = GL_LUMINANCE;
      break;
    case 3:
      format = GL_BGR_EXT;
      break;
    case 4:
      format = GL_BGRA_EXT;
      break;
    default:
      return false;
  }
  GLenum type;
  switch (image->GetBitsPerChannel()) {
    case 8:
      type = GL_UNSIGNED_BYTE;
      break;
    case 16:
      type = GL_UNSIGNED_SHORT;
      break;
    default:
      return false;
  }
  const CoglListSpace* space = GetListSpaceConst();
  const int maxSize = space != nullptr ? space->maxTextureSize : INT_MAX;
  int w = image->GetWidth();
  int h = image->GetHeight();
  if (w <= 0 || h <= 0) return false;
  if (w >= maxSize) w = maxSize;
  if (h >= maxSize) h = maxSize;
  GLint glMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
  if (glMax <= 0) return false;
  int tw = PowerOfTwoAtLeast(w);
  int th = PowerOfTwoAtLeast(h);
  if (tw > glMax) tw = glMax;
  if (th > glMax) th = glMax;
  entry->fullSize = tw > th ? tw : th;
  if (limit > 0) {
    if (limit >= static_cast<unsigned>(entry->fullSize)) {
      limit = 0;
    } else {
      if (static_cast<unsigned>(tw) > limit) tw = static_cast<int>(limit);
      if (static_cast<unsigned>(th) > limit) th = static_cast<int>(limit);
    }
  }
  entry->sizeLimit = limit;
  const int wanted = w < tw ? w : tw;
  const int wantedH = h < th ? h : th;

  // The size closest to the image among the full and the halved sides; a side never halves to 0.
  const int candidates[4][2] = {{tw, th}, {tw / 2, th / 2}, {tw, th / 2}, {tw / 2, th}};
  int chosenW = tw;
  int chosenH = th;
  long long best = -1;
  for (const auto& c : candidates) {
    if (c[0] < 1 || c[1] < 1) continue;
    long long cost = static_cast<long long>(c[1] - wantedH) + (c[0] - wanted);
    if (cost < 0) cost = -cost;
    if (best < 0 || cost < best) {
      best = cost;
      chosenW = c[0];
      chosenH = c[1];
    }
  }

  std::unique_ptr<CtbImage> resampled(image->Resample(chosenW, chosenH));
  if (!resampled || resampled->GetWidth() != chosenW || resampled->GetHeight() != chosenH) return false;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Rows are stored bottom-up and padded to four bytes, as OpenGL unpacks them by default.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, channels, chosenW, chosenH, 0, format, type, resampled->GetBits());
  glFinish();
  entry->byteSize = chosenW * chosenH * channels;
  textureBytes_ += entry->byteSize;
  entry->textureName = name;
  entry->scaleS = 1.0;
  entry->scaleT = 1.0;
  entry->wrapMode = -1;
  entry->filter = -1;
  return true;
}

bool CoglPort::BindTextureLimited(uint32_t id, unsigned requestedLimit, int mode, int wrap, int filter) {
  if (wrap == GL_CLAMP && hasBorderClamp_) wrap = GL_CLAMP_TO_BORDER_ARB;
  CoglTextureEntry* entry = FindTexture(id);
  if (entry == nullptr) return false;
  unsigned limit = 0;
  if (requestedLimit > 0 && !entry->fileName.IsEmpty()) {
    limit = static_cast<unsigned>(PowerOfTwoAtLeast(static_cast<int>(requestedLimit > (1u << 30) ? (1u << 30) : requestedLimit)));
    if (entry->fullSize != 0 && limit >= static_cast<unsigned>(entry->fullSize)) limit = 0;
  }
  return BindTextureEntry(entry, limit, mode, wrap, filter);
}

bool CoglPort::BindTexture(uint32_t id, int mode, int wrap, int filter) {
  return BindTextureLimited(id, 0, mode, wrap, filter);
}

bool CoglPort::BindTextureEntry(CoglTextureEntry* entry, unsigned limit, int mode, int wrap, int filter) {
  lastBoundTexture_ = entry->textureName;
  if (entry->textureName != 0 && entry->sizeLimit != limit) {
    DeleteTextureName(entry->textureName);
    entry->textureName = 0;
    textureBytes_ -= entry->byteSize;
  }
  if (entry->textureName == 0) {
    if (entry->fileName.IsEmpty()) return false;
    CtbImageLoaderRegistry registry;
    std::unique_ptr<CtbImage> loaded(registry.Load(entry->fileName.ToStdString().c_str()));
    if (!loaded || !UploadTexture(entry, loaded.get(), limit)) return false;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, entry->textureName);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(mode));
  entry->environmentMode = mode;
  if (wrap != entry->wrapMode) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    entry->wrapMode = wrap;
  }
  if (filter != entry->filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    entry->filter = filter;
  }
  SetTextureScale(static_cast<float>(entry->scaleS), static_cast<float>(entry->scaleT));
  glMatrixMode(GL_MODELVIEW);
  return true;
}

void CoglPort::FreeTextureEntry(CoglListSpace* space, std::map<uint32_t, CoglTextureEntry*>::iterator it) {
  CoglTextureEntry* entry = it->second;
  if (entry->textureName != 0) {
    DeleteTextureName(entry->textureName);
    textureBytes_ -= entry->byteSize;
  }
  space->textures.erase(it);
  delete entry;
}

bool CoglPort::ReleaseTexture(uint32_t id) {
  MakeCurrent();
  CoglListSpace* space = GetListSpace();
  if (space == nullptr) return false;
  const auto found = space->textures.find(id);
  if (found == space->textures.end()) return false;
  if (--found->second->referenceCount > 0) return true;
  FreeTextureEntry(space, found);
  return true;
}

void CoglPort::PurgeFlaggedTextures() {
  MakeCurrent();
  CoglListSpace* space = GetListSpace();
  if (space == nullptr) return;
  for (auto it = space->textures.begin(); it != space->textures.end();) {
    if (it->second->flagged) {
      FreeTextureEntry(space, it);
      it = space->textures.begin();
    } else {
      ++it;
    }
  }
}

int CoglPort::GetMaxTextureSize() const {
  const CoglListSpace* space = GetListSpaceConst();
  return space != nullptr ? space->maxTextureSize : INT_MAX;
}

void CoglPort::SetMaxTextureSize(int size) {
  if (CoglListSpace* space = GetListSpace()) space->maxTextureSize = size;
}
