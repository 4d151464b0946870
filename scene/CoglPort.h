#pragma once
// The portable base of every OpenGL drawing surface: cached OpenGL state that lets drawing skip
// redundant state changes (17 capabilities, the texture scale, the frustum and the model-view matrix),
// the extension test, the objects owned with the port, and the way from a port to the display-list
// space it shares with other contexts.
//
// The port knows nothing about windows. The window layer (or a test's off-screen context) derives a
// port that owns a CoglContext and makes it current; contexts that share their display lists share
// one CoglListSpace, which holds the texture cache and the font display lists.
//
// The capability cache never reads OpenGL's state back: it is right only while every drawing through
// the port enables and disables the cached capabilities through Enable and Disable.
#include <GL/gl.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/CtbString.h"

class CoglListSpace;
class CoglStringCached;
class CtbImage;

// A texture of the list space's cache: one per texture id, shared by reference count.
struct CoglTextureEntry {
  int referenceCount = 0;
  // Image file loaded at the first bind; empty for a texture made from an image in memory.
  CtbString fileName;
  // Larger side of the texture without a caller's limit; 0 until known.
  int fullSize = 0;
  // Limit of the last upload; 0 for none.
  unsigned sizeLimit = 0;
  // OpenGL texture object; 0 while nothing is uploaded.
  GLuint textureName = 0;
  double scaleS = 0.0;
  double scaleT = 0.0;
  // Removed by a purge of flagged textures whatever its count.
  bool flagged = false;
  // Values last set on the texture object; -1 while unknown.
  int wrapMode = -1;
  int filter = -1;
  int environmentMode = -1;
  int byteSize = 0;
};

// A block of 255 font display lists (glyphs 0 to 254) of one face and point size.
struct CoglFontEntry {
  int referenceCount = 0;
  int pointSize = 0;
  GLuint firstList = 0;
  CtbString faceName;
};

// The shared name space of display lists and textures of a group of contexts. The derived class of
// the window layer counts its references; the base frees every entry it holds when it goes, without
// deleting OpenGL objects (the contexts that own them are going away).
class CoglListSpace {
 public:
  CoglListSpace() = default;
  CoglListSpace(const CoglListSpace&) = delete;
  CoglListSpace& operator=(const CoglListSpace&) = delete;
  virtual ~CoglListSpace() = 0;

  std::map<uint32_t, CoglTextureEntry*> textures;
  // Upper bound on either side of an uploaded image before it is rounded to a power of two.
  int maxTextureSize = INT_MAX;
  // One font entry, reachable through both maps.
  std::map<uint32_t, CoglFontEntry*> fontsByList;
  std::map<CtbString, CoglFontEntry*> fontsByKey;
};

// A rendering context as the port sees it.
class CoglContext {
 public:
  virtual ~CoglContext() = default;
  // A context handle and a list space exist.
  virtual bool IsValid() const = 0;
  // This context is the current rendering context of the calling thread.
  virtual bool IsCurrent() const = 0;
  virtual const CoglListSpace* GetListSpace() const = 0;
  virtual CoglListSpace* GetListSpace() = 0;
};

class CoglPort {
 public:
  // The cached capabilities, in the order their flags are kept and applied.
  static constexpr int kCachedCapabilityCount = 17;
  static const GLenum kCachedCapabilities[kCachedCapabilityCount];

  CoglPort() = default;
  CoglPort(const CoglPort&) = delete;
  CoglPort& operator=(const CoglPort&) = delete;
  // Deletes the auxiliary object and the cached strings (their display lists go with the context).
  virtual ~CoglPort() = 0;

  // Makes the port's context current; true when it is (or already was).
  virtual bool MakeCurrent() = 0;
  // The port's context is valid and current on the port's surface.
  virtual bool IsCurrent() const = 0;
  // The port has a context and it is the current rendering context.
  virtual bool IsContextCurrent() const = 0;
  virtual const CoglContext* GetContext() const = 0;
  virtual CoglContext* GetContext() = 0;
  // Fills 255 display lists from firstList with glyphs 0 to 254 of the face at the point size; the
  // base has no fonts and answers false.
  virtual bool CreateFontLists(const CtbString& faceName, int pointSize, int firstList);
  // Records whether border clamping is available (the context must be current); never clears it.
  virtual bool CheckExtensions();

  // The list space of the port's context; null before a context exists.
  CoglListSpace* GetListSpace();
  const CoglListSpace* GetListSpaceConst() const;

  // Capability cache. The first Enable or Disable sends all 17 cached flags (initially all off) to
  // OpenGL; afterwards a cached capability is sent only when its flag changes. Other capabilities go
  // straight to OpenGL.
  void ApplyEnableStates();
  void Enable(GLenum capability);
  void Disable(GLenum capability);
  bool IsEnabledCached(GLenum capability) const;

  // The texture matrix's scale, loaded only when it changes.
  void SetTextureScale(float s, float t);
  void ResetTextureScale();
  // The projection frustum, loaded only when one of its six values changes.
  void SetFrustum(double left, double right, double bottom, double top, double nearPlane, double farPlane);
  // The model-view matrix (column-major), loaded only when it differs from the last one loaded
  // through the port (all sixteen elements are compared) or after LoadIdentityModelView.
  void LoadModelView(const double matrix[16]);
  void LoadIdentityModelView();

  // Texture cache: textures of the list space under 32-bit ids, shared by reference count. Ids the
  // cache chooses start at 0xFF000000. A file texture is loaded at its first bind (and reloaded when
  // a bind asks for another size limit); an image texture is uploaded at once. Every upload is
  // resampled to power-of-two sides within OpenGL's and the list space's maximum. The context must
  // be current, except for release and purge, which make it current.
  CoglTextureEntry* FindTexture(uint32_t id);
  bool IsTextureResident(uint32_t id);
  // 0 when every id of the cache's range is taken.
  uint32_t NewTextureId();
  // Id 0 chooses a new id. An id already held only gains a reference. Answers the id, or 0 (nothing
  // kept) when there is neither a file name nor an image that uploads.
  uint32_t AcquireTexture(uint32_t id, const CtbImage* image, const CtbString* fileName, bool flag);
  uint32_t AcquireImageTexture(const CtbImage* image, uint32_t id, bool flag);
  uint32_t AcquireFileTexture(const CtbString& fileName, uint32_t id, bool flag);
  // 1, 3 or 4 channels of 8 or 16 bits; the size limit (0 for none) caps both sides.
  bool UploadTexture(CoglTextureEntry* entry, const CtbImage* image, unsigned sizeLimit);
  bool BindTextureEntry(CoglTextureEntry* entry, unsigned sizeLimit, int environmentMode, int wrapMode,
                        int filter);
  // A request for a file texture is rounded up to a power of two; one not below the full size, and
  // any request for an image texture, means no limit.
  bool BindTextureLimited(uint32_t id, unsigned requestedLimit, int environmentMode, int wrapMode, int filter);
  bool BindTexture(uint32_t id, int environmentMode, int wrapMode, int filter);
  // Drops one reference; the last one deletes the texture. False for an unknown id.
  bool ReleaseTexture(uint32_t id);
  // Deletes every flagged texture whatever its count.
  void PurgeFlaggedTextures();
  int GetMaxTextureSize() const;
  void SetMaxTextureSize(int size);

  // Font display lists: blocks of 255 lists (glyphs 0 to 254) of a face and point size, shared by
  // the contexts of the list space and counted by reference. The context must be current.
  // Answers the first list, or 0 when no lists are left or the font cannot be made.
  GLuint AcquireFontLists(const CtbString& faceName, int pointSize);
  // Drops a reference; the last deletes the lists. False for a number that is no font's first list.
  bool ReleaseFontLists(GLuint firstList);
  CoglFontEntry* FindFontEntry(GLuint firstList);
  bool IsFontLists(GLuint firstList);
  GLuint FindFontLists(const CtbString& faceName, int pointSize);
  // 0 for a number that is no font's first list.
  int GetFontSize(GLuint firstList);
  int GetCurrentFontSize() { return GetFontSize(static_cast<GLuint>(currentFontListBase_)); }
  // The current font is only a number: setting it acquires nothing.
  int GetCurrentFont() const { return currentFontListBase_; }
  void SetCurrentFont(int firstList) { currentFontListBase_ = firstList; }
  // The key of a face and size in the list space: "face_size".
  static CtbString FontKey(const CtbString& faceName, int pointSize);
  // Draws the text's bytes with the current font at the current raster position.
  void DrawText(const CtbString& text);

  // Compiles the text with the built-in bitmap font and keeps it; answers its index, or -1.
  int AddCachedString(const CtbString& text);
  int GetCachedStringCount() const { return static_cast<int>(cachedStrings_.size()); }
  CoglStringCached* GetCachedString(int index) const;

  bool HasBorderClamp() const { return hasBorderClamp_; }
  int GetTextureBytes() const { return textureBytes_; }
  GLuint GetLastBoundTexture() const { return lastBoundTexture_; }
  int GetCurrentFontListBase() const { return currentFontListBase_; }

  // An object whose lifetime follows the port's; the port deletes it.
  class AuxiliaryObject {
   public:
    virtual ~AuxiliaryObject() = default;
  };
  void SetAuxiliaryObject(std::unique_ptr<AuxiliaryObject> object) { auxiliary_ = std::move(object); }

 protected:
  int currentFontListBase_ = 0;
  int textureBytes_ = 0;
  GLuint lastBoundTexture_ = 0;

 private:
  static int CachedIndexOf(GLenum capability);
  // Deletes the entry's texture, takes its bytes off the total and frees it.
  void FreeTextureEntry(CoglListSpace* space, std::map<uint32_t, CoglTextureEntry*>::iterator it);

  std::unique_ptr<AuxiliaryObject> auxiliary_;
  std::vector<std::unique_ptr<CoglStringCached>> cachedStrings_;
  bool hasBorderClamp_ = false;
  bool enableStatesKnown_ = false;
  bool capabilities_[kCachedCapabilityCount] = {};
  float textureScaleS_ = 1.0f;
  float textureScaleT_ = 1.0f;
  double frustum_[6] = {0, 0, 0, 0, 0, 0};
  bool modelViewIsIdentity_ = false;
  // The last matrix given to LoadModelView, while it is known to be the one loaded.
  bool modelViewKnown_ = false;
  double modelView_[16] = {};
};

// One fixed string compiled into a single display list with the built-in 8 x 13 bitmap font (codes 32
// to 126; other characters draw as a blank). Calling the list at a raster position draws the string:
// each character advances 10 pixels and the glyphs' third row sits on the raster position's line.
// The context must be current while it is made; the list is not deleted with the object.
class CoglStringCached {
 public:
  static constexpr int kGlyphWidth = 8;
  static constexpr int kGlyphHeight = 13;
  static constexpr int kAdvance = 10;
  static constexpr int kFirstCode = 32;
  static constexpr int kLastCode = 126;

  explicit CoglStringCached(const CtbString& text);
  virtual ~CoglStringCached() = default;
  CoglStringCached(const CoglStringCached&) = delete;
  CoglStringCached& operator=(const CoglStringCached&) = delete;

  // The text begins with the cached string, code by code.
  bool Matches(const CtbString& text) const;
  GLuint GetList() const { return list_; }
  const CtbString& GetText() const { return text_; }
  int GetLength() const { return length_; }
  // The 13 rows (bottom first, most significant bit leftmost) of a character; a blank for characters
  // without a glyph.
  static const uint8_t* Glyph(char16_t code);

 private:
  GLuint list_ = 0;
  CtbString text_;
  int length_ = 0;
};

// Whether the current context's extension list holds the name as a whole word. Empty names and names
// with a blank are refused.
bool GlHasExtension(const char* name);
