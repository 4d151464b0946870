// Reads a project-markup file with the project parser, the parse's bounds divided by a scale, and
// reports the most memory that was allocated at once while it read (the XML library's allocations
// included: every allocation of the program is counted here).
//
//   markup_memory_probe <file> <scale>
//
// Prints "<peak bytes> <1 when the file was read, 0 when it was refused>". Exit status 0, or 3 for
// bad arguments.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "markup/CtbmlDocument.h"
#include "project/CtbmlParser.h"

namespace {

size_t g_current = 0;
size_t g_peak = 0;

void* Allocate(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  g_current += malloc_usable_size(block);
  if (g_current > g_peak) g_peak = g_current;
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  g_current -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: markup_memory_probe <file> <scale>\n");
    return 3;
  }
  const long scale = std::strtol(argv[2], nullptr, 10);
  if (scale < 1) {
    std::fprintf(stderr, "markup_memory_probe: the scale is a whole number from 1\n");
    return 3;
  }
  CxmlParseLimits limits;
  limits.maxKeptBytes /= scale;
  limits.maxFileBytes /= scale;
  limits.maxElements /= scale;
  bool read = false;
  {
    CtbmlDocument document;
    CtbmlParser parser;
    parser.SetLimits(limits);
    read = parser.Parse(argv[1], document);
  }
  std::printf("%zu %d\n", g_peak, read ? 1 : 0);
  return 0;
}
