#include "platform/GdiResources.h"

#include <cstring>
#include <map>
#include <mutex>

namespace plat {

namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

ColorRef* SysColors() {
  static ColorRef colors[kSysColorCount] = {
      MakeColorRef(212, 208, 200), MakeColorRef(58, 110, 165),  MakeColorRef(10, 36, 106),
      MakeColorRef(128, 128, 128), MakeColorRef(212, 208, 200), MakeColorRef(255, 255, 255),
      MakeColorRef(0, 0, 0),       MakeColorRef(0, 0, 0),       MakeColorRef(0, 0, 0),
      MakeColorRef(255, 255, 255), MakeColorRef(212, 208, 200), MakeColorRef(212, 208, 200),
      MakeColorRef(128, 128, 128), MakeColorRef(10, 36, 106),   MakeColorRef(255, 255, 255),
      MakeColorRef(212, 208, 200), MakeColorRef(128, 128, 128), MakeColorRef(128, 128, 128),
      MakeColorRef(0, 0, 0),       MakeColorRef(212, 208, 200), MakeColorRef(255, 255, 255),
      MakeColorRef(64, 64, 64),    MakeColorRef(212, 208, 200), MakeColorRef(0, 0, 0),
      MakeColorRef(255, 255, 225),
  };
  return colors;
}

std::map<int, std::unique_ptr<GdiBitmap>>& Bitmaps() {
  static std::map<int, std::unique_ptr<GdiBitmap>> bitmaps;
  return bitmaps;
}

}  // namespace

ColorRef GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  std::lock_guard<std::mutex> lock(Mutex());
  return SysColors()[index];
}

void SetSysColor(int index, ColorRef color) {
  if (index < 0 || index >= kSysColorCount) return;
  std::lock_guard<std::mutex> lock(Mutex());
  SysColors()[index] = color & 0xFFFFFF;
}

void RegisterBitmapResource(int id, std::unique_ptr<GdiBitmap> bitmap) {
  std::lock_guard<std::mutex> lock(Mutex());
  if (bitmap) Bitmaps()[id] = std::move(bitmap);
  else Bitmaps().erase(id);
}

std::unique_ptr<GdiBitmap> LoadBitmapResource(int id, bool mapped) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto found = Bitmaps().find(id);
  if (found == Bitmaps().end()) return nullptr;
  const GdiBitmap& source = *found->second;
  std::unique_ptr<GdiBitmap> copy = GdiBitmap::Create(source.Width(), source.Height(), source.IsMonochrome());
  if (!copy) return nullptr;
  std::memcpy(copy->Data(), source.Data(), size_t(source.Width()) * size_t(source.Height()) * 4);
  if (mapped && !copy->IsMonochrome()) {
    const ColorRef* sys = SysColors();
    const struct {
      uint32_t from;
      ColorRef to;
    } map[] = {{0x000000, sys[kColorBtnText]},
               {0x808080, sys[kColorBtnShadow]},
               {0xC0C0C0, sys[kColorBtnFace]},
               {0xFFFFFF, sys[kColorBtnHighlight]}};
    uint32_t* p = copy->Data();
    const size_t n = size_t(copy->Width()) * size_t(copy->Height());
    for (size_t i = 0; i < n; ++i) {
      for (const auto& m : map) {
        if (p[i] == m.from) {
          p[i] = PixelOf(m.to);
          break;
        }
      }
    }
  }
  return copy;
}

}  // namespace plat
