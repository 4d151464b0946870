#pragma once
// The program's own cursors by resource id: a picture with a transparent background and the hot
// spot, the pixel that points. Registered when the program starts; the window layer shows them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/PlatIcon.h"

namespace plat {

struct CursorPicture {
  Icon picture;
  int hotX = 0;
  int hotY = 0;
};

// Registers (or replaces) the builder of a cursor id; an empty builder removes it.
void RegisterCursorResource(int id, std::function<std::unique_ptr<CursorPicture>()> build);
// The cursor of an id, or null when the id has none.
std::unique_ptr<CursorPicture> LoadCursorResource(int id);

// The program's own data by resource id (pictures kept as the bytes of an image file), built on
// demand.
void RegisterBinaryResource(int id, std::function<std::vector<uint8_t>()> build);
// The bytes of an id; false when the id has none.
bool LoadBinaryResource(int id, std::vector<uint8_t>& bytes);

}  // namespace plat
