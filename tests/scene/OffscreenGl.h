#pragma once
// An off-screen Mesa context for the scene's OpenGL tests: an RGBA buffer of the given size with a
// depth buffer, made current on construction and released on destruction.
#include <GL/osmesa.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class OffscreenGl {
 public:
  // With `shareWith`, the new context shares that context's display lists and textures.
  OffscreenGl(int width, int height, const OffscreenGl* shareWith = nullptr)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, shareWith != nullptr ? shareWith->context_ : nullptr);
    MakeCurrent();
  }
  // Makes this context current again (after another was).
  bool MakeCurrent() {
    current_ = context_ != nullptr &&
               OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, width_, height_) == GL_TRUE;
    return current_;
  }
  ~OffscreenGl() {
    if (context_ == nullptr) return;
    // Unbinding first lets Mesa release the buffer's framebuffer with the context.
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(context_);
  }
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  bool IsCurrent() const { return current_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The red, green, blue and alpha bytes of the pixel (row 0 at the bottom, as GL counts).
  const uint8_t* Pixel(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  OSMesaContext context_ = nullptr;
  bool current_ = false;
};
