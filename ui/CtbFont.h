#pragma once
// The font of 2D drawing: a plain value of face name, size in points and style flags (bit 0 bold,
// bit 1 italic, bit 2 underline).
//
// Standard font kinds: 0 and 4 the window system's interface font, 1 the same bold, 2 "Small
// Fonts" at 7 points, 3 the same bold, any other the system font. A stock font's size is its
// character height turned into points on the screen.
#include <cstdint>

#include "core/CtbString.h"

class CtbFont {
 public:
  enum : uint16_t { kBold = 1, kItalic = 2, kUnderline = 4 };

  CtbFont() = default;
  CtbFont(const CtbString& face, int size, uint16_t flags) : m_face(face), m_size(size), m_flags(flags) {}
  explicit CtbFont(int standardKind);
  virtual ~CtbFont() = default;
  CtbFont(const CtbFont&) = default;
  CtbFont& operator=(const CtbFont&) = default;

  // Faces compare exactly, case included.
  bool operator==(const CtbFont& o) const {
    return m_face == o.m_face && m_size == o.m_size && m_flags == o.m_flags;
  }
  bool operator!=(const CtbFont& o) const { return !(*this == o); }
  const CtbString& GetFace() const { return m_face; }
  void SetFace(const CtbString& face) { m_face = face; }
  int GetSize() const { return m_size; }
  void SetSize(int points) { m_size = points; }
  uint16_t GetFlags() const { return m_flags; }
  bool IsBold() const { return (m_flags & kBold) != 0; }
  bool IsItalic() const { return (m_flags & kItalic) != 0; }
  bool IsUnderline() const { return (m_flags & kUnderline) != 0; }
  void SetBold(bool on) { SetFlag(kBold, on); }
  void SetItalic(bool on) { SetFlag(kItalic, on); }
  void SetUnderline(bool on) { SetFlag(kUnderline, on); }

 private:
  void SetFlag(uint16_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

  CtbString m_face;
  int m_size = 8;
  uint16_t m_flags = 0;
};
