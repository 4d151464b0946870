#pragma once
// A material's colour that may carry a texture: three colour bytes (stored blue, green, red) and an
// optional texture, which belongs to the project database and is never owned here.
//
// An integer colour is 0x00RRGGBB: its lowest byte is blue, the next green, the third red; the top
// byte is ignored.
#include <cstdint>

class CsgTexture;

// The texture half of a texturable value.
class CtbTexturableProperty {
 public:
  bool IsTextured() const { return textured_; }
  void SetTextured(bool textured) { textured_ = textured; }
  CsgTexture* GetTexture() const { return texture_; }
  // Stores the texture and marks the value textured, also for a null texture.
  void SetTexture(CsgTexture* texture) {
    texture_ = texture;
    textured_ = true;
  }

 protected:
  CtbTexturableProperty() = default;
  ~CtbTexturableProperty() = default;
  CtbTexturableProperty(const CtbTexturableProperty&) = default;
  CtbTexturableProperty& operator=(const CtbTexturableProperty&) = default;

  bool textured_ = false;
  CsgTexture* texture_ = nullptr;
};

class CtbTexturableColor : public CtbTexturableProperty {
 public:
  // Black, untextured, no texture.
  CtbTexturableColor() = default;
  // Untextured, no texture, the colour of a 0x00RRGGBB integer.
  explicit CtbTexturableColor(uint32_t rgb);
  CtbTexturableColor(const CtbTexturableColor&) = default;
  CtbTexturableColor& operator=(const CtbTexturableColor&) = default;
  // The texture is not owned: nothing to free.
  virtual ~CtbTexturableColor() = default;

  // The bytes in stored order: blue, green, red.
  void GetRGB(uint8_t out[3]) const;
  // Sets the colour from 0x00RRGGBB and clears the textured flag; the texture pointer stays.
  void SetColor(uint32_t rgb);

  uint8_t GetRed() const { return bgr_[2]; }
  uint8_t GetGreen() const { return bgr_[1]; }
  uint8_t GetBlue() const { return bgr_[0]; }

 private:
  void StoreColor(uint32_t rgb);

  uint8_t bgr_[3] = {0, 0, 0};
};
