/*
 * Keeps one process-wide map from function name to untyped pointer and routes theme calls through
 * it. A wrapper turns its own identifier into the map key, casts the pointer found there to its
 * own type and forwards its arguments unchanged, so a binding takes effect at the very next call.
 * Nothing is checked on the way: handles, rectangles and buffers reach the engine as the caller
 * gave them. On the fallback path output parameters are not written, so callers test the result
 * before reading them.
 */
#include "widgets/look/UxThemeLibrary.h"

// The instance is built at the first call, so it is ready even when used from another file's
// static initialisation. That construction is thread-safe, but the map has no lock: Bind and
// Unload must not run while another thread is in a wrapper.
UxThemeLibrary& UxThemeLibrary::Shared() {
  static UxThemeLibrary library;
  return library;
}

// A second Bind of the same name replaces the first, and unbinding an unknown name does nothing.
// Null is erased rather than stored, so IsLoaded, which tests only for an empty map, does not
// count an unbound name as an engine.
void UxThemeLibrary::Bind(const std::string& name, void* function) {
  if (function) m_functions[name] = function;
  else m_functions.erase(name);
}

// Theme handles that are still open are not closed here. Close them first, because afterwards
// CloseThemeData no longer reaches the engine.
void UxThemeLibrary::Unload() { m_functions.clear(); }

// The name must not be null, since a std::string key is built from it; the match is exact,
// including case. Using find keeps a miss from inserting an empty entry, which would make IsLoaded
// answer true.
void* UxThemeLibrary::Lookup(const char* name) const {
  auto found = m_functions.find(name);
  return found == m_functions.end() ? nullptr : found->second;
}

// Calls the engine's function of the wrapper's own name with the wrapper's own signature, or
// answers the fallback.
#define THEME_CALL(name, fallback, ...)                                              \
  if (void* bound = UxThemeLibrary::Shared().Lookup(#name))                          \
    return reinterpret_cast<decltype(&name)>(bound)(__VA_ARGS__);                    \
  return fallback

// The key here is the text "OpenThemeData" and the cast type comes from this very declaration.
// Renaming the wrapper therefore changes the name to bind, changing its parameters changes the
// signature a bound function must have, and an overload would make the decltype ambiguous. A
// mismatched function still compiles, but calling it is undefined behaviour.
ThemeHandle OpenThemeData(plat::Window* window, const char16_t* classList) {
  THEME_CALL(OpenThemeData, nullptr, window, classList);
}
// False has two meanings here: the engine said no, or there was nothing to ask.
bool IsThemePartDefined(ThemeHandle theme, int part, int state) {
  THEME_CALL(IsThemePartDefined, false, theme, part, state);
}
bool IsThemeBackgroundPartiallyTransparent(ThemeHandle theme, int part, int state) {
  THEME_CALL(IsThemeBackgroundPartiallyTransparent, false, theme, part, state);
}
void* GetThemeSysColorBrush(ThemeHandle theme, int colorId) { THEME_CALL(GetThemeSysColorBrush, nullptr, theme, colorId); }
bool GetThemeSysBool(ThemeHandle theme, int boolId) { THEME_CALL(GetThemeSysBool, false, theme, boolId); }
// A 0 from the fallback looks the same as a size of 0 from the engine, as there is no separate
// result code.
int GetThemeSysSize(ThemeHandle theme, int sizeId) { THEME_CALL(GetThemeSysSize, 0, theme, sizeId); }
bool IsThemeActive() { THEME_CALL(IsThemeActive, false); }
// Looked up independently of IsThemeActive: binding only one of the two leaves the other answering
// false.
bool IsAppThemed() { THEME_CALL(IsAppThemed, false); }
ThemeHandle GetWindowTheme(plat::Window* window) { THEME_CALL(GetWindowTheme, nullptr, window); }
bool IsThemeDialogTextureEnabled(plat::Window* window) { THEME_CALL(IsThemeDialogTextureEnabled, false, window); }
uint32_t GetThemeAppProperties() { THEME_CALL(GetThemeAppProperties, 0u); }

// The failure code 0x80004005 is negative as a 32-bit signed value (-2147467259), while kThemeOk
// is 0, so a test for equality with kThemeOk and a test for a negative result both detect the
// fallback.
ThemeResult CloseThemeData(ThemeHandle theme) { THEME_CALL(CloseThemeData, kThemeFail, theme); }
// A failure from the fallback means nothing was painted, so the caller still has to draw the part
// itself.
ThemeResult DrawThemeBackground(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                                const plat::GdiBox* clip) {
  THEME_CALL(DrawThemeBackground, kThemeFail, theme, dc, part, state, rect, clip);
}
ThemeResult DrawThemeText(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const char16_t* text, int count,
                          uint32_t flags, uint32_t flags2, const plat::GdiBox* rect) {
  THEME_CALL(DrawThemeText, kThemeFail, theme, dc, part, state, text, count, flags, flags2, rect);
}
// On the fallback, content keeps its earlier value and is not set to bounds.
ThemeResult GetThemeBackgroundContentRect(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                          const plat::GdiBox* bounds, plat::GdiBox* content) {
  THEME_CALL(GetThemeBackgroundContentRect, kThemeFail, theme, dc, part, state, bounds, content);
}
ThemeResult GetThemeBackgroundExtent(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                     const plat::GdiBox* content, plat::GdiBox* extent) {
  THEME_CALL(GetThemeBackgroundExtent, kThemeFail, theme, dc, part, state, content, extent);
}
ThemeResult GetThemePartSize(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                             int sizeKind, plat::GdiSize* size) {
  THEME_CALL(GetThemePartSize, kThemeFail, theme, dc, part, state, rect, sizeKind, size);
}
ThemeResult GetThemeTextExtent(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const char16_t* text,
                               int count, uint32_t flags, const plat::GdiBox* bounding, plat::GdiBox* extent) {
  THEME_CALL(GetThemeTextExtent, kThemeFail, theme, dc, part, state, text, count, flags, bounding, extent);
}
ThemeResult GetThemeTextMetrics(ThemeHandle theme, plat::GdiDC* dc, int part, int state, ThemeTextMetrics* metrics) {
  THEME_CALL(GetThemeTextMetrics, kThemeFail, theme, dc, part, state, metrics);
}
ThemeResult GetThemeBackgroundRegion(ThemeHandle theme, plat::GdiDC* dc, int part, int state,
                                     const plat::GdiBox* rect, plat::GdiRegion* region) {
  THEME_CALL(GetThemeBackgroundRegion, kThemeFail, theme, dc, part, state, rect, region);
}
// The point travels by value, unlike the rectangle and region, so its full type is needed here. On
// the fallback hitCode is left as it was.
ThemeResult HitTestThemeBackground(ThemeHandle theme, plat::GdiDC* dc, int part, int state, uint32_t options,
                                   const plat::GdiBox* rect, const plat::GdiRegion* region, plat::GdiPoint point,
                                   uint16_t* hitCode) {
  THEME_CALL(HitTestThemeBackground, kThemeFail, theme, dc, part, state, options, rect, region, point, hitCode);
}
ThemeResult DrawThemeEdge(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                          unsigned edge, unsigned flags, plat::GdiBox* content) {
  THEME_CALL(DrawThemeEdge, kThemeFail, theme, dc, part, state, rect, edge, flags, content);
}
ThemeResult DrawThemeIcon(ThemeHandle theme, plat::GdiDC* dc, int part, int state, const plat::GdiBox* rect,
                          const void* imageList, int imageIndex) {
  THEME_CALL(DrawThemeIcon, kThemeFail, theme, dc, part, state, rect, imageList, imageIndex);
}
// The fallback leaves color unset, whereas GetThemeSysColor returns a usable colour directly.
ThemeResult GetThemeColor(ThemeHandle theme, int part, int state, int property, plat::ColorRef* color) {
  THEME_CALL(GetThemeColor, kThemeFail, theme, part, state, property, color);
}
ThemeResult GetThemeMetric(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property, int* value) {
  THEME_CALL(GetThemeMetric, kThemeFail, theme, dc, part, state, property, value);
}
// The fallback does not even terminate the buffer, so it must not be read as a string after a
// failure.
ThemeResult GetThemeString(ThemeHandle theme, int part, int state, int property, char16_t* buffer, int capacity) {
  THEME_CALL(GetThemeString, kThemeFail, theme, part, state, property, buffer, capacity);
}
// The result is written through a C++ bool pointer. An engine function that writes a wider integer
// needs an adapter before it is bound, or it would write past the variable.
ThemeResult GetThemeBool(ThemeHandle theme, int part, int state, int property, bool* value) {
  THEME_CALL(GetThemeBool, kThemeFail, theme, part, state, property, value);
}
ThemeResult GetThemeInt(ThemeHandle theme, int part, int state, int property, int* value) {
  THEME_CALL(GetThemeInt, kThemeFail, theme, part, state, property, value);
}
ThemeResult GetThemeEnumValue(ThemeHandle theme, int part, int state, int property, int* value) {
  THEME_CALL(GetThemeEnumValue, kThemeFail, theme, part, state, property, value);
}
ThemeResult GetThemePosition(ThemeHandle theme, int part, int state, int property, plat::GdiPoint* point) {
  THEME_CALL(GetThemePosition, kThemeFail, theme, part, state, property, point);
}
ThemeResult GetThemeFont(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property, ThemeFont* font) {
  THEME_CALL(GetThemeFont, kThemeFail, theme, dc, part, state, property, font);
}
ThemeResult GetThemeRect(ThemeHandle theme, int part, int state, int property, plat::GdiBox* rect) {
  THEME_CALL(GetThemeRect, kThemeFail, theme, part, state, property, rect);
}
ThemeResult GetThemeMargins(ThemeHandle theme, plat::GdiDC* dc, int part, int state, int property,
                            const plat::GdiBox* rect, ThemeMargins* margins) {
  THEME_CALL(GetThemeMargins, kThemeFail, theme, dc, part, state, property, rect, margins);
}
// The list has room for 402 values and the count is not checked here, so a bound function must
// stay within that limit.
ThemeResult GetThemeIntList(ThemeHandle theme, int part, int state, int property, ThemeIntList* list) {
  THEME_CALL(GetThemeIntList, kThemeFail, theme, part, state, property, list);
}
ThemeResult GetThemePropertyOrigin(ThemeHandle theme, int part, int state, int property, int* origin) {
  THEME_CALL(GetThemePropertyOrigin, kThemeFail, theme, part, state, property, origin);
}
ThemeResult SetWindowTheme(plat::Window* window, const char16_t* appName, const char16_t* idList) {
  THEME_CALL(SetWindowTheme, kThemeFail, window, appName, idList);
}
ThemeResult GetThemeFilename(ThemeHandle theme, int part, int state, int property, char16_t* buffer, int capacity) {
  THEME_CALL(GetThemeFilename, kThemeFail, theme, part, state, property, buffer, capacity);
}
ThemeResult GetThemeSysFont(ThemeHandle theme, int fontId, ThemeFont* font) {
  THEME_CALL(GetThemeSysFont, kThemeFail, theme, fontId, font);
}
ThemeResult GetThemeSysString(ThemeHandle theme, int stringId, char16_t* buffer, int capacity) {
  THEME_CALL(GetThemeSysString, kThemeFail, theme, stringId, buffer, capacity);
}
ThemeResult GetThemeSysInt(ThemeHandle theme, int intId, int* value) {
  THEME_CALL(GetThemeSysInt, kThemeFail, theme, intId, value);
}
ThemeResult EnableThemeDialogTexture(plat::Window* window, uint32_t flags) {
  THEME_CALL(EnableThemeDialogTexture, kThemeFail, window, flags);
}
// Three independent buffers, each paired with its own capacity; on the fallback all three stay
// untouched.
ThemeResult GetCurrentThemeName(char16_t* file, int fileCapacity, char16_t* color, int colorCapacity, char16_t* size,
                                int sizeCapacity) {
  THEME_CALL(GetCurrentThemeName, kThemeFail, file, fileCapacity, color, colorCapacity, size, sizeCapacity);
}
ThemeResult GetThemeDocumentationProperty(const char16_t* themeName, const char16_t* property, char16_t* value,
                                          int capacity) {
  THEME_CALL(GetThemeDocumentationProperty, kThemeFail, themeName, property, value, capacity);
}
ThemeResult DrawThemeParentBackground(plat::Window* window, plat::GdiDC* dc, const plat::GdiBox* rect) {
  THEME_CALL(DrawThemeParentBackground, kThemeFail, window, dc, rect);
}
ThemeResult EnableTheming(bool enable) { THEME_CALL(EnableTheming, kThemeFail, enable); }

// The macro can take this braced fallback because it holds no comma, which would split it into two
// arguments. 0xFFFFFF sets all three channels to 255, so it is white whichever end red is stored
// at.
plat::ColorRef GetThemeSysColor(ThemeHandle theme, int colorId) {
  THEME_CALL(GetThemeSysColor, plat::ColorRef{0xFFFFFF}, theme, colorId);
}

// Written out by hand because the macro ends by returning a fallback value, which a void function
// cannot do. The key is a plain literal here, so it has to be changed along with the function's
// name.
void SetThemeAppProperties(uint32_t flags) {
  if (void* bound = UxThemeLibrary::Shared().Lookup("SetThemeAppProperties"))
    reinterpret_cast<decltype(&SetThemeAppProperties)>(bound)(flags);
}

#undef THEME_CALL
