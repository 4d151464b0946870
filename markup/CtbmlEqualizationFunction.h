/*
 * Holds the equalisation data in memory and ties each level to its children through typed child
 * lists. Callers work downwards: add a pair to the function, fill in its numbers, then add lookup
 * tables to that pair. The setters store what they get without range checks, and the attributes
 * are produced from the stored values when WriteAttributes runs.
 */
#pragma once
// The colour equalisation of one shot: "EQLZ" (CtbmlEqualizationFunction) under the image plane,
// one "EQPR" (CtbmlPairEqualizationFunc) per pair of overlapping shots under it, and under each
// pair its lookup tables ("LUT", CtbmlLookupTable.h).
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlLookupTable;

// Declared ahead of CtbmlEqualizationFunction so that the inline Add of a pair there works on a
// complete class.
class CtbmlPairEqualizationFunc : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrMl;
  static const std::string kAttrW;
  static const std::string kAttrH;
  static const std::string kAttrX;
  static const std::string kAttrY;
  static const std::string kAttrDx;
  static const std::string kAttrDy;

  CtbmlPairEqualizationFunc();
  ~CtbmlPairEqualizationFunc() override;

  void SetX(double x) { m_x = x; }
  double GetX() const { return m_x; }
  void SetY(double y) { m_y = y; }
  double GetY() const { return m_y; }
  void SetDx(double dx) { m_dx = dx; }
  double GetDx() const { return m_dx; }
  void SetDy(double dy) { m_dy = dy; }
  double GetDy() const { return m_dy; }
  // Stores the number and nothing more. The document's map is filled by a separate
  // RegisterPairEqualizationFunc call, and changing the id after that leaves the element filed
  // under the old one.
  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  // A negative value marks a pair without data.
  void SetMl(double ml) { m_ml = ml; }
  double GetMl() const { return m_ml; }
  void SetWidth(int width) { m_width = width; }
  int GetWidth() const { return m_width; }
  void SetHeight(int height) { m_height = height; }
  int GetHeight() const { return m_height; }

  // Defined in the .cpp, since CtbmlLookupTable is only forward declared here and adding one needs
  // the full class.
  CtbmlLookupTable* AddLookupTable();
  int GetLookupTableCount() const { return m_lookupTables.GetCount(); }
  CtbmlLookupTable* GetLookupTable(unsigned index) { return m_lookupTables.Get(index); }
  const CtbmlLookupTable* GetLookupTable(unsigned index) const { return m_lookupTables.Get(index); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_x = 0.0;
  double m_y = 0.0;
  double m_dx = 0.0;
  double m_dy = 0.0;
  int m_id = 0;
  // Starts negative, so a new pair counts as one without data until SetMl gives it a value of 0 or
  // more.
  double m_ml = -1.0;
  int m_width = 0;
  int m_height = 0;
  CxmlChildList<CtbmlLookupTable> m_lookupTables;
};

class CtbmlEqualizationFunction : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrB;

  CtbmlEqualizationFunction();
  ~CtbmlEqualizationFunction() override;

  void SetB(double b) { m_b = b; }
  double GetB() const { return m_b; }

  CtbmlPairEqualizationFunc* AddPairEqualizationFunc() { return m_pairs.Add(*this); }
  int GetPairEqualizationFuncCount() const { return m_pairs.GetCount(); }
  CtbmlPairEqualizationFunc* GetPairEqualizationFunc(unsigned index) { return m_pairs.Get(index); }
  const CtbmlPairEqualizationFunc* GetPairEqualizationFunc(unsigned index) const {
    return m_pairs.Get(index);
  }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_b = 0.0;
  CxmlChildList<CtbmlPairEqualizationFunc> m_pairs;
};
