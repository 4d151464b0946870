#include "publish/QtvrMovieParameters.h"

#include <algorithm>
#include <cstring>

void QtvrMovieParameters::SetAnnotation(QtvrAnnotation which, const std::string& text) {
  auto& field = annotations[which];
  size_t length = std::min(text.size(), size_t(kAnnotationBytes - 1));
  // Never end inside a multibyte sequence: step back over continuation bytes.
  if (length < text.size())
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
  field.fill(0);
  std::memcpy(field.data(), text.data(), length);
}

std::string QtvrMovieParameters::GetAnnotation(QtvrAnnotation which) const {
  const auto& field = annotations[which];
  return std::string(field.data(), strnlen(field.data(), field.size()));
}
