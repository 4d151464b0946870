#pragma once
// Textures of the project's 3D scene. A texture is a project entity owned by the project database.
//
// A file texture's picture comes from an image file, loaded when first asked for, or from an image
// handed to it in memory. It becomes an OpenGL texture through a port's texture cache at its first
// bind and stays there until it is released or marked dirty. The material whose colour carries the
// texture is its owner: a texture going away leaves that colour textured without a texture.
//
// An extracted file texture was made from shots of the project and remembers them.
#include <cstdint>
#include <memory>
#include <set>

#include "core/CtbCollection.h"
#include "core/CtbString.h"
#include "database/CtbEntity.h"

class CoglPort;
class CsgDrawContext;
class CsgTexturableColorMaterial;
class CtbImage;
class CtbShot;

class CsgTexture : public CtbEntity {
 public:
  ~CsgTexture() override = 0;

 protected:
  CsgTexture() = default;
};

class CsgFileTexture : public CsgTexture {
 public:
  CsgFileTexture() = default;
  CsgFileTexture(const CsgFileTexture&) = delete;
  CsgFileTexture& operator=(const CsgFileTexture&) = delete;
  // Leaves the owner's colour textured without texture, then releases image and OpenGL texture.
  ~CsgFileTexture() override;

  CsgTexturableColorMaterial* GetOwner() const { return owner_; }
  void SetOwner(CsgTexturableColorMaterial* owner) { owner_ = owner; }

  // The picture, loaded from the file first when none is held and the file name is not empty; null
  // when there is none.
  CtbImage* GetImage();
  // Releases the current image and OpenGL texture, then keeps the image (ownership passes).
  void SetImage(CtbImage* image);
  CtbString GetFileName() const { return fileName_; }
  // Replaces the file name only: nothing is reloaded or released.
  void SetFileName(const CtbString& fileName) { fileName_ = fileName; }
  // Name and extension of the file, without its folders.
  CtbString GetFileTitle() const;
  // Releases image and OpenGL texture and reads the file; only an image of 8-bit blue, green, red
  // pixels is kept. True when an image is kept.
  bool Load();
  // Writes the picture to the file name as PNG; false without picture or file name.
  bool SaveImage();
  // Releases the OpenGL texture from the port it was bound through, then drops the image.
  void Release();

  // Binds the texture in the context's port (acquiring it first when it is dirty or not in the
  // port's cache) with the modulate environment and the wrap mode and filter given; the context's
  // port must be current. Answers the port, or null when the context has no port.
  CoglPort* Bind(CsgDrawContext& context, int wrapMode, int filter);
  // Drops every reference the context's port holds for the texture's id.
  void ReleaseFromContext(CsgDrawContext& context);
  // Makes the port current and drops every reference it holds for the texture's id; the texture
  // forgets its port and id in all cases.
  void ReleaseFromPort(CoglPort* port);
  void MarkDirty() { dirty_ = true; }

  bool IsDirty() const { return dirty_; }
  uint32_t GetTextureId() const { return textureId_; }
  CoglPort* GetPort() const { return port_; }

 private:
  static void ReleaseAllReferences(CoglPort* port, uint32_t id);

  CsgTexturableColorMaterial* owner_ = nullptr;
  std::unique_ptr<CtbImage> image_;
  CtbString fileName_;
  CoglPort* port_ = nullptr;
  bool dirty_ = true;
  uint32_t textureId_ = 0;
};

class CsgFileTextureExtracted : public CsgFileTexture {
 public:
  CsgFileTextureExtracted() = default;
  ~CsgFileTextureExtracted() override = default;

  // A copy, cursor included.
  CtbCollection<CtbShot*> GetShots() const { return shots_; }
  // Replaces the elements and the cursor.
  void SetShots(CtbCollection<CtbShot*> shots) { shots_ = std::move(shots); }
  // The element ids of the shots; walks the shot list with its cursor and leaves it at the end.
  std::set<int32_t> GetShotIds();

  // Values kept for whoever extracts the picture; nothing here reads them.
  bool GetFlag1() const { return flag1_; }
  void SetFlag1(bool value) { flag1_ = value; }
  bool GetFlag2() const { return flag2_; }
  void SetFlag2(bool value) { flag2_ = value; }
  int GetNumber1() const { return number1_; }
  void SetNumber1(int value) { number1_ = value; }
  int GetNumber2() const { return number2_; }
  void SetNumber2(int value) { number2_ = value; }

 private:
  CtbCollection<CtbShot*> shots_;
  bool flag1_ = false;
  bool flag2_ = false;
  int number1_ = 0;
  int number2_ = 0;
};
