#include "scene/CoglPort.h"

#include <cstring>

const GLenum CoglPort::kCachedCapabilities[kCachedCapabilityCount] = {
    GL_ALPHA_TEST, GL_BLEND,   GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST,         GL_TEXTURE_2D,
    GL_LIGHT0,     GL_LIGHT1,  GL_LIGHT2,         GL_LIGHT3,    GL_LIGHTING,           GL_POLYGON_OFFSET_FILL,
    GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_STIPPLE, GL_LINE_STIPPLE, GL_COLOR_LOGIC_OP};

CoglListSpace::~CoglListSpace() {
  for (auto& [id, entry] : textures) delete entry;
  textures.clear();
  // Each font entry is in both maps; it is freed once, through the map by key.
  for (auto& [key, entry] : fontsByKey) delete entry;
  fontsByKey.clear();
  fontsByList.clear();
}

CoglPort::~CoglPort() = default;

bool CoglPort::CreateFontLists(const CtbString&, int, int) { return false; }

bool CoglPort::CheckExtensions() {
  const bool found = GlHasExtension("GL_ARB_texture_border_clamp");
  if (found) hasBorderClamp_ = true;
  return found;
}

CoglListSpace* CoglPort::GetListSpace() {
  CoglContext* context = GetContext();
  return context != nullptr ? context->GetListSpace() : nullptr;
}

const CoglListSpace* CoglPort::GetListSpaceConst() const {
  const CoglContext* context = GetContext();
  return context != nullptr ? context->GetListSpace() : nullptr;
}

int CoglPort::CachedIndexOf(GLenum capability) {
  for (int i = 0; i < kCachedCapabilityCount; ++i) {
    if (kCachedCapabilities[i] == capability) return i;
  }
  return -1;
}

void CoglPort::ApplyEnableStates() {
  for (int i = 0; i < kCachedCapabilityCount; ++i) {
    if (capabilities_[i]) {
      glEnable(kCachedCapabilities[i]);
    } else {
      glDisable(kCachedCapabilities[i]);
    }
  }
}

void CoglPort::Enable(GLenum capability) {
  if (!enableStatesKnown_) {
    ApplyEnableStates();
    enableStatesKnown_ = true;
  }
  const int index = CachedIndexOf(capability);
  if (index < 0) {
    glEnable(capability);
    return;
  }
  if (!capabilities_[index]) {
    glEnable(capability);
    capabilities_[index] = true;
  }
}

void CoglPort::Disable(GLenum capability) {
  if (!enableStatesKnown_) {
    ApplyEnableStates();
    enableStatesKnown_ = true;
  }
  const int index = CachedIndexOf(capability);
  if (index < 0) {
    glDisable(capability);
    return;
  }
  if (capabilities_[index]) {
    glDisable(capability);
    capabilities_[index] = false;
  }
}

bool CoglPort::IsEnabledCached(GLenum capability) const {
  const int index = CachedIndexOf(capability);
  return index >= 0 && capabilities_[index];
}

void CoglPort::SetTextureScale(float s, float t) {
  if (s == textureScaleS_ && t == textureScaleT_) return;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(s, t, 1.0f);
  textureScaleS_ = s;
  textureScaleT_ = t;
  glMatrixMode(GL_MODELVIEW);
}

void CoglPort::ResetTextureScale() {
  if (textureScaleS_ == 1.0f && textureScaleT_ == 1.0f) return;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  textureScaleS_ = 1.0f;
  textureScaleT_ = 1.0f;
  glMatrixMode(GL_MODELVIEW);
}

void CoglPort::SetFrustum(double left, double right, double bottom, double top, double nearPlane, double farPlane) {
  const double values[6] = {left, right, bottom, top, nearPlane, farPlane};
  bool same = true;
  for (int i = 0; i < 6; ++i) same = same && values[i] == frustum_[i];
  if (same) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(left, right, bottom, top, nearPlane, farPlane);
  for (int i = 0; i < 6; ++i) frustum_[i] = values[i];
  glMatrixMode(GL_MODELVIEW);
}

void CoglPort::LoadModelView(const double matrix[16]) {
  // Every element takes part: a matrix that differs only in its rotation terms must still be loaded.
  if (modelViewKnown_ && std::memcmp(matrix, modelView_, sizeof modelView_) == 0) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(matrix);
  std::memcpy(modelView_, matrix, sizeof modelView_);
  modelViewKnown_ = true;
  modelViewIsIdentity_ = false;
}

void CoglPort::LoadIdentityModelView() {
  if (modelViewIsIdentity_) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  modelViewIsIdentity_ = true;
  modelViewKnown_ = false;
}

bool GlHasExtension(const char* name) {
  if (name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr) return false;
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}
