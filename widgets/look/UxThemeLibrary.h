#pragma once
// The binding to a visual-style (theme) engine, made at run time so that the program runs without
// one. No function pointer is kept by a caller: every wrapper below looks its function up by name
// at each call and, when no engine is bound or the engine lacks the name, answers its fixed
// fallback instead (0 or null, the failure code kThemeFail, white for GetThemeSysColor, nothing
// for SetThemeAppProperties). Without an engine IsAppThemed answers false, and the looks draw
// the classic way.
//
// On this system no theme engine ships, so the library starts unbound; a host that has one binds
// its functions by name (Bind), with the wrappers' own signatures.
#include <cstdint>
#include <map>
#include <string>

#include "platform/GdiBitmap.h"
#include "platform/GdiRegion.h"

namespace plat {
class GdiDC;
class Window;
struct GdiSize;
}  // namespace plat

using ThemeHandle = void*;
using ThemeResult = int32_t;
constexpr ThemeResult kThemeOk = 0;
constexpr ThemeResult kThemeFail = static_cast<ThemeResult>(0x80004005u);

struct ThemeMargins {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct ThemeIntList {
  int count = 0;
  int values[402] = {};
};

// Text metrics of a theme font, in pixels.
struct ThemeTextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int averageWidth = 0;
  int maximumWidth = 0;
};

// A theme font, as far as callers read it.
struct ThemeFont {
  int height = 0;
  int weight = 0;
  bool italic = false;
  char16_t face[32] = {};
};

// The process-wide record of the bound theme engine.
class UxThemeLibrary {
 public:
  static UxThemeLibrary& Shared();

  // Binds (or, with null, unbinds) a function of the engine by its name.
  void Bind(const std::string& name, void* function);
  // Forgets every bound function (the engine is gone).
  void Unload();
  // The function of a name, or null.
  void* Lookup(const char* name) const;
  bool IsLoaded() const { return !m_functions.empty(); }

 private:
  std::map<std::string, void*> m_functions;
};

// ---- Wrappers, each falling back softly.

// Fallback 0 / null / false.
ThemeHandle OpenThemeData(plat::Window* window, const char16_t* classList);
bool IsThemePartDefined(ThemeHandle theme, int part, int state);
bool IsThemeBackgroundPartiallyTransparent(ThemeHandle theme, int part, int state);
void* GetThemeSysColorBrush(ThemeHandle theme, int colorId);
bool GetThemeSysBool(ThemeHandle theme, int boolId);
int GetThemeSysSize(ThemeHandle theme, int sizeId);
bool IsThemeActive();
bool IsAppThemed();
ThemeHandle GetWindowTheme(plat::Window* window);
bool IsThemeDialogTextureEnabled(plat::Window* window);
uint32_t GetThemeAppProperties();

// Fallback kThemeFail.
ThemeResult CloseThemeData(ThemeHandle theme);
ThemeResult DrawThemeBackground(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                                const plat::GdiBox* clip);
ThemeResult DrawThemeText(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const char16_t* text, int count,
                          uint32_t flags, uint32_t flags2, const plat::GdiBox* rect);
ThemeResult GetThemeBackgroundContentRect(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                          const plat::GdiBox* bounds, plat::GdiBox* content);
ThemeResult GetThemeBackgroundExtent(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                     const plat::GdiBox* content, plat::GdiBox* extent);
ThemeResult GetThemePartSize(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                             int sizeKind, plat::GdiSize* size);
ThemeResult GetThemeTextExtent(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const char16_t* text,
                               int count, uint32_t flags, const plat::GdiBox* bounding, plat::GdiBox* extent);
ThemeResult GetThemeTextMetrics(ThemeHandle theme, plat::GdiDC* dc, int part, int state, ThemeTextMetrics* metrics);
ThemeResult GetThemeBackgroundRegion(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                     const plat::GdiBox* rect, plat::GdiRegion* region);
ThemeResult HitTestThemeBackground(ThemeHandle theme, plat::GdiDC* dc, int part, int state, uint32_t options,
                                   const plat::GdiBox* rect, const plat::GdiRegion* region, plat::GdiPoint point,
                                   uint16_t* hitCode);
ThemeResult DrawThemeEdge(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                          unsigned edge, unsigned flags, plat::GdiBox* content);
ThemeResult DrawThemeIcon(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                          const void* imageList, int imageIndex);
ThemeResult GetThemeColor(ThemeHandle theme, int part, int state, int property, plat::ColorRef* color);
ThemeResult GetThemeMetric(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property, int* value);
ThemeResult GetThemeString(ThemeHandle theme, int part, int state, int property, char16_t* buffer, int capacity);
ThemeResult GetThemeBool(ThemeHandle theme, int part, int state, int property, bool* value);
ThemeResult GetThemeInt(ThemeHandle theme, int part, int state, int property, int* value);
ThemeResult GetThemeEnumValue(ThemeHandle theme, int part, int state, int property, int* value);
ThemeResult GetThemePosition(ThemeHandle theme, int part, int state, int property, plat::GdiPoint* point);
ThemeResult GetThemeFont(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property, ThemeFont* font);
ThemeResult GetThemeRect(ThemeHandle theme, int part, int state, int property, plat::GdiBox* rect);
ThemeResult GetThemeMargins(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property,
                            const plat::GdiBox* rect, ThemeMargins* margins);
ThemeResult GetThemeIntList(ThemeHandle theme, int part, int state, int property, ThemeIntList* list);
ThemeResult GetThemePropertyOrigin(ThemeHandle theme, int part, int state, int property, int* origin);
ThemeResult SetWindowTheme(plat::Window* window, const char16_t* appName, const char16_t* idList);
ThemeResult GetThemeFilename(ThemeHandle theme, int part, int state, int property, char16_t* buffer, int capacity);
ThemeResult GetThemeSysFont(ThemeHandle theme, int fontId, ThemeFont* font);
ThemeResult GetThemeSysString(ThemeHandle theme, int stringId, char16_t* buffer, int capacity);
ThemeResult GetThemeSysInt(ThemeHandle theme, int intId, int* value);
ThemeResult EnableThemeDialogTexture(plat::Window* window, uint32_t flags);
ThemeResult GetCurrentThemeName(char16_t* file, int fileCapacity, char16_t* color, int colorCapacity, char16_t* size,
                                int sizeCapacity);
ThemeResult GetThemeDocumentationProperty(const char16_t* themeName, const char16_t* property, char16_t* value,
                                          int capacity);
ThemeResult DrawThemeParentBackground(plat::Window* window, plat::GdiDC* dc, const plat::GdiBox* rect);
ThemeResult EnableTheming(bool enable);

// Fallback white.
plat::ColorRef GetThemeSysColor(ThemeHandle theme, int colorId);
// Does nothing without an engine.
void SetThemeAppProperties(uint32_t flags);
