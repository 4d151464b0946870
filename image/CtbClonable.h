#pragma once
// Objects that can make a copy of themselves owned by the caller (images, image savers).
class CtbClonable {
public:
  virtual ~CtbClonable() = default;
  virtual CtbClonable* Clone() const = 0;
};
