#pragma once
// Pixel formats as the OpenGL area keeps them: an index into the formats the device offers (valid
// above 0), and the 40-byte description that a context class may carry (all zero when none was
// given).
#include "platform/PlatGl.h"

// A pixel format of some drawing system.
class CtbPixelFormat {
 public:
  virtual ~CtbPixelFormat() = default;
  virtual void Clear() = 0;
  virtual bool IsValid() const = 0;
  // True when the other format is not this one.
  virtual bool Differs(const CtbPixelFormat& other) const = 0;
};

class CtxPixelFormat : public CtbPixelFormat {
 public:
  explicit CtxPixelFormat(int index = 0) : m_index(index) {}
  CtxPixelFormat(const CtxPixelFormat&) = default;
  CtxPixelFormat& operator=(const CtxPixelFormat&) = default;

  void Clear() override { m_index = 0; }
  bool IsValid() const override { return m_index > 0; }
  // Formats of another system always differ.
  bool Differs(const CtbPixelFormat& other) const override;
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }

 private:
  int m_index;
};

class CtxPixelFormatDescriptor {
 public:
  CtxPixelFormatDescriptor() = default;
  explicit CtxPixelFormatDescriptor(const plat::GlPixelFormat& descriptor) : m_descriptor(descriptor) {}

  // A description was given: its size field is that of the record.
  bool IsGiven() const { return m_descriptor.size == plat::kGlPixelFormatSize; }
  const plat::GlPixelFormat& Get() const { return m_descriptor; }
  plat::GlPixelFormat& Get() { return m_descriptor; }

 private:
  plat::GlPixelFormat m_descriptor{};
};
