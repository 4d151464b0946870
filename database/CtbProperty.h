#pragma once
// Named typed values attached to an entity. The project files keep each as a "VINT", "VREAL", "VBOOL"
// or "VSTR" element under its scene object. Values and names are public data.
#include "core/CtbString.h"

class CtbProperty {
 public:
  explicit CtbProperty(const CtbString& name_ = CtbString()) : name(name_) {}
  CtbProperty(const CtbProperty&) = default;
  CtbProperty& operator=(const CtbProperty&) = default;
  virtual ~CtbProperty() = default;

  // The low byte of the flag is the value given when the property was attached to an entity.
  void SetFlagByte(int byte) { flag = (flag & ~0xFF) | (byte & 0xFF); }

  CtbString name;
  int flag = 1;
};

class CtbIntProperty : public CtbProperty {
 public:
  explicit CtbIntProperty(const CtbString& name_ = CtbString()) : CtbProperty(name_) {}
  int value = 0;
};

class CtbDoubleProperty : public CtbProperty {
 public:
  explicit CtbDoubleProperty(const CtbString& name_ = CtbString()) : CtbProperty(name_) {}
  double value = 0.0;
};

class CtbBoolProperty : public CtbProperty {
 public:
  explicit CtbBoolProperty(const CtbString& name_ = CtbString()) : CtbProperty(name_) {}
  bool value = false;
};

class CtbStringProperty : public CtbProperty {
 public:
  explicit CtbStringProperty(const CtbString& name_ = CtbString()) : CtbProperty(name_) {}
  CtbString value;
};
