/*
 * Pairs small name-and-value elements with a container that creates them on request. A caller asks
 * CtbmlPreferences for a value of some kind, receives a pointer to an empty element, and then sets
 * its name and value through that pointer. Reading works by kind as well: the count and index of
 * one list say nothing about the others. Looking a value up by name is left to the caller, who has
 * to walk the list of the right kind.
 */
#pragma once
// Named value elements and their container. "VINT", "VBOOL", "VREAL", "VSTR" and "VCLR" each carry
// a name "n" and a value, every attribute always written; "PREFS" (CtbmlPreferences) holds them in
// six typed lists, and the file lists them in the order they were added, whatever their kinds. The
// same value elements also stand as plain children of a scene object. The binary object "VBLOB" is
// in CtbmlBinaryObject.h.
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
// A forward declaration is enough here because only pointers to the type are handed out; code that
// uses a binary object has to include its own header.
class CtbmlBinaryObject;

// Carries a signed integer, so negative values are kept. The setters do not depend on each other
// and may be called in either order.
class CtbmlIntegerValue : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrV;

  CtbmlIntegerValue();
  ~CtbmlIntegerValue() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetValue(int value) { m_value = value; }
  int GetValue() const { return m_value; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  int m_value = 0;
};

class CtbmlBooleanValue : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrV;

  CtbmlBooleanValue();
  ~CtbmlBooleanValue() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // The flag is written for false as well as true, so a stored false stays distinct from a
  // preference that is absent.
  void SetValue(bool value) { m_value = value; }
  bool GetValue() const { return m_value; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  bool m_value = false;
};

// Holds a double that is written unrounded, so writing does not deliberately drop digits.
class CtbmlRealValue : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrV;

  CtbmlRealValue();
  ~CtbmlRealValue() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  void SetValue(double value) { m_value = value; }
  double GetValue() const { return m_value; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  double m_value = 0.0;
};

class CtbmlStringValue : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrV;

  CtbmlStringValue();
  ~CtbmlStringValue() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // Copies the text into the element, so the caller's string may change or go away afterwards. An
  // empty value is legal and is still written.
  void SetValue(const std::string& value) { m_value = value; }
  const std::string& GetValue() const { return m_value; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  std::string m_name;
  std::string m_value;
};

// Splits a colour into three separate channel attributes instead of one packed number. There is no
// alpha channel, so transparency cannot be stored here.
class CtbmlColorValue : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrN;
  static const std::string kAttrR;
  static const std::string kAttrG;
  static const std::string kAttrB;

  CtbmlColorValue();
  ~CtbmlColorValue() override;

  void SetName(const std::string& name) { m_name = name; }
  const std::string& GetName() const { return m_name; }
  // The parameter is a byte, so a larger integer is reduced modulo 256 before it arrives: 256
  // becomes 0 and 300 becomes 44. Callers should clamp to the range 0 to 255 first.
  void SetRed(uint8_t red) { m_red = red; }
  uint8_t GetRed() const { return m_red; }
  void SetGreen(uint8_t green) { m_green = green; }
  uint8_t GetGreen() const { return m_green; }
  void SetBlue(uint8_t blue) { m_blue = blue; }
  uint8_t GetBlue() const { return m_blue; }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // All three channels start at 0, so a colour that is never set is written as black.
  uint8_t m_red = 0;
  uint8_t m_green = 0;
  uint8_t m_blue = 0;
  std::string m_name;
};

// Keeps one list per kind, so an index is meaningful only together with its kind. Given an
// integer, a string and another integer in that order, GetIntegerValue(1) returns the third
// element and GetStringValue(0) the second.
class CtbmlPreferences : public CxmlElement {
 public:
  static const std::string kTag;

  CtbmlPreferences();
  ~CtbmlPreferences() override;

  // The new element starts with an empty name and the value 0, and the caller fills it in through
  // the returned pointer. No name is passed in, so nothing here prevents two values from having
  // the same name.
  CtbmlIntegerValue* AddIntegerValue() { return m_integerValues.Add(*this); }
  int GetIntegerValueCount() const { return m_integerValues.GetCount(); }
  // The index is unsigned while the matching count is a signed int, so a loop over the values
  // should settle on one type for its comparison.
  CtbmlIntegerValue* GetIntegerValue(unsigned i) { return m_integerValues.Get(i); }
  const CtbmlIntegerValue* GetIntegerValue(unsigned i) const { return m_integerValues.Get(i); }
  CtbmlBooleanValue* AddBooleanValue() { return m_booleanValues.Add(*this); }
  int GetBooleanValueCount() const { return m_booleanValues.GetCount(); }
  CtbmlBooleanValue* GetBooleanValue(unsigned i) { return m_booleanValues.Get(i); }
  const CtbmlBooleanValue* GetBooleanValue(unsigned i) const { return m_booleanValues.Get(i); }
  CtbmlRealValue* AddRealValue() { return m_realValues.Add(*this); }
  int GetRealValueCount() const { return m_realValues.GetCount(); }
  CtbmlRealValue* GetRealValue(unsigned i) { return m_realValues.Get(i); }
  const CtbmlRealValue* GetRealValue(unsigned i) const { return m_realValues.Get(i); }
  CtbmlStringValue* AddStringValue() { return m_stringValues.Add(*this); }
  int GetStringValueCount() const { return m_stringValues.GetCount(); }
  CtbmlStringValue* GetStringValue(unsigned i) { return m_stringValues.Get(i); }
  const CtbmlStringValue* GetStringValue(unsigned i) const { return m_stringValues.Get(i); }
  CtbmlColorValue* AddColorValue() { return m_colorValues.Add(*this); }
  int GetColorValueCount() const { return m_colorValues.GetCount(); }
  CtbmlColorValue* GetColorValue(unsigned i) { return m_colorValues.Get(i); }
  const CtbmlColorValue* GetColorValue(unsigned i) const { return m_colorValues.Get(i); }
  // Only declared here, since the type to be created is incomplete in this header. The inline
  // accessors below merely pass pointers through.
  CtbmlBinaryObject* AddBinaryObject();
  int GetBinaryObjectCount() const { return m_binaryObjects.GetCount(); }
  CtbmlBinaryObject* GetBinaryObject(unsigned i) { return m_binaryObjects.Get(i); }
  const CtbmlBinaryObject* GetBinaryObject(unsigned i) const { return m_binaryObjects.Get(i); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // These lists are separate, so none of them alone records how the kinds are interleaved in the
  // file.
  CxmlChildList<CtbmlIntegerValue> m_integerValues;
  CxmlChildList<CtbmlBooleanValue> m_booleanValues;
  CxmlChildList<CtbmlRealValue> m_realValues;
  CxmlChildList<CtbmlStringValue> m_stringValues;
  CxmlChildList<CtbmlColorValue> m_colorValues;
  CxmlChildList<CtbmlBinaryObject> m_binaryObjects;
};
