#pragma once
// CtbmlMarker: the "M" element, one point marked on an image frame: its id, kind, position and the
// values the tracking and fitting keep with it, and at most one tracking child, a pattern ("TKP")
// or an area ("TKA"). The first tracking child made is kept; a later one of either kind is still
// attached and written.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
class CtbmlTrackingArea;
class CtbmlTrackingPattern;

class CtbmlMarker : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrI;
  static const std::string kAttrK;
  static const std::string kAttrX;
  static const std::string kAttrY;
  static const std::string kAttrRe;
  static const std::string kAttrTt;
  static const std::string kAttrTm;
  static const std::string kAttrCf;
  static const std::string kAttrCs;
  // "b", "i", "a", "e", "p", "s", "m", "f"; unknown reads as 6 ("s").
  static const CxmlKeywordTable kKindKeywords;
  // "n", "fw", "bw", "bd"; unknown reads as 1.
  static const CxmlKeywordTable kTrackingModeKeywords;

  // What GetTrackingKind reports.
  static constexpr int kPatternTracking = 0;
  static constexpr int kAreaTracking = 1;
  static constexpr int kNoTracking = 2;

  CtbmlMarker();
  ~CtbmlMarker() override;

  void SetX(double x) { m_x = x; }
  double GetX() const { return m_x; }
  void SetY(double y) { m_y = y; }
  double GetY() const { return m_y; }
  void SetId(int id) { m_id = id; }
  int GetId() const { return m_id; }
  static const std::string& KindToString(int code);
  static int StringToKind(const std::string& text);
  void SetKind(int code) { m_kind = code; }
  int GetKind() const { return m_kind; }
  void SetRe(double re) { m_re = re; }
  double GetRe() const { return m_re; }
  void SetTt(double tt) { m_tt = tt; }
  double GetTt() const { return m_tt; }
  static const std::string& TrackingModeToString(int code);
  static int StringToTrackingMode(const std::string& text);
  void SetTrackingMode(int code) { m_trackingMode = code; }
  int GetTrackingMode() const { return m_trackingMode; }
  void SetCf(bool cf) { m_cf = cf; }
  bool GetCf() const { return m_cf; }
  void SetCs(double cs) { m_cs = cs; }
  double GetCs() const { return m_cs; }

  // 0 when a tracking pattern is kept, else 1 when a tracking area is, else 2.
  int GetTrackingKind() const;
  CtbmlTrackingPattern* CreateTrackingPattern();
  CtbmlTrackingPattern* GetTrackingPattern() { return m_trackingPattern.Get(); }
  const CtbmlTrackingPattern* GetTrackingPattern() const { return m_trackingPattern.Get(); }
  CtbmlTrackingArea* CreateTrackingArea();
  CtbmlTrackingArea* GetTrackingArea() { return m_trackingArea.Get(); }
  const CtbmlTrackingArea* GetTrackingArea() const { return m_trackingArea.Get(); }

  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  double m_x = 0.0;
  double m_y = 0.0;
  int m_id = 0;
  int m_kind = 6;
  double m_re = 0.0;
  double m_tt = 0.0;
  int m_trackingMode = 1;
  bool m_cf = true;
  double m_cs = 0.0;
  CxmlChildSlot<CtbmlTrackingPattern> m_trackingPattern;
  CxmlChildSlot<CtbmlTrackingArea> m_trackingArea;
};
