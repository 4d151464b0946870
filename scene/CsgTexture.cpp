#include "scene/CsgTexture.h"

#include <GL/gl.h>

#include "core/CtbPath.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbPngSaver.h"
#include "scene/CoglPort.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgMaterial.h"

CsgTexture::~CsgTexture() = default;

CsgFileTexture::~CsgFileTexture() {
  if (owner_ != nullptr) owner_->GetTexturableColor().SetTexture(nullptr);
  Release();
}

CtbImage* CsgFileTexture::GetImage() {
  if (!image_ && !fileName_.IsEmpty()) Load();
  return image_.get();
}

void CsgFileTexture::SetImage(CtbImage* image) {
  Release();
  image_.reset(image);
}

CtbString CsgFileTexture::GetFileTitle() const { return CtbPath::GetFileName(fileName_); }

bool CsgFileTexture::Load() {
  CtbImageLoaderRegistry registry;
  Release();
  std::unique_ptr<CtbImage> loaded(registry.Load(fileName_.ToStdString().c_str()));
  if (loaded && dynamic_cast<CtbImageT<CtbColor>*>(loaded.get()) != nullptr) image_ = std::move(loaded);
  return image_ != nullptr;
}

bool CsgFileTexture::SaveImage() {
  CtbImage* image = GetImage();
  if (image == nullptr || fileName_.IsEmpty()) return false;
  CtbPNGSaver saver(6, false);
  return saver.Save(image, fileName_.ToStdString());
}

void CsgFileTexture::Release() {
  if (port_ != nullptr) ReleaseFromPort(port_);
  image_.reset();
}

void CsgFileTexture::ReleaseAllReferences(CoglPort* port, uint32_t id) {
  while (port->IsTextureResident(id)) {
    if (!port->ReleaseTexture(id)) break;
  }
}

CoglPort* CsgFileTexture::Bind(CsgDrawContext& context, int wrapMode, int filter) {
  CoglPort* port = context.GetPort();
  if (port == nullptr) return nullptr;
  if (!dirty_ && port->IsTextureResident(textureId_)) {
    port->BindTexture(textureId_, GL_MODULATE, wrapMode, filter);
    port_ = port;
    return port;
  }
  if (port->IsTextureResident(textureId_)) ReleaseFromContext(context);
  if (fileName_.IsEmpty()) {
    if (image_) textureId_ = port->AcquireImageTexture(image_.get(), textureId_, true);
  } else {
    textureId_ = port->AcquireFileTexture(fileName_, textureId_, true);
  }
  dirty_ = false;
  port->BindTexture(textureId_, GL_MODULATE, wrapMode, filter);
  port_ = port;
  return port;
}

void CsgFileTexture::ReleaseFromContext(CsgDrawContext& context) {
  CoglPort* port = context.GetPort();
  if (port == nullptr || port_ == nullptr) return;
  ReleaseAllReferences(port, textureId_);
  port_ = nullptr;
  textureId_ = 0;
}

void CsgFileTexture::ReleaseFromPort(CoglPort* port) {
  if (port != nullptr) {
    port->MakeCurrent();
    ReleaseAllReferences(port, textureId_);
  }
  port_ = nullptr;
  textureId_ = 0;
}

std::set<int32_t> CsgFileTextureExtracted::GetShotIds() {
  std::set<int32_t> ids;
  for (shots_.SetCursor(0); shots_.IsValid(); shots_.Next()) {
    const CtbShot* shot = *shots_.Current();
    if (shot != nullptr) ids.insert(shot->id);
  }
  return ids;
}
