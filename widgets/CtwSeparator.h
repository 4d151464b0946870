#pragma once
// An etched line, horizontal when the widget is at least as wide as it is high, with an optional
// caption (a static child made from the separator's name, 15 pixels high at the top, placed by
// the caption alignment: 0 left, 2 right, 4 centre, others across the whole width). In a flow
// layout it takes its size across the row, or becomes a full-width rule. It never takes the focus
// and never sends anything.
#include "widgets/CtwWidget.h"

class CtwSeparator : public CtwWidget, public CtwLayoutSeparator {
 public:
  enum : int { kCaptionId = 10003 };

  CtwSeparator();
  ~CtwSeparator() override;

  using CtwWidget::SetSize;
  // The extent the flow layout gives the separator.
  void SetSize(int pixels) { m_size = pixels; }
  int GetSize() override { return m_size; }
  void SetCaptionWidget(CtwWidget* caption);
  CtwWidget* GetCaptionWidget() const { return m_caption; }
  void SetCaptionAlignment(int alignment);
  int GetCaptionAlignment() const { return m_alignment; }

  // A new static text caption.
  virtual CtwWidget* CreateCaption();
  // Creates the caption child from the name.
  virtual void BuildCaption();

  // Grows to hold the caption.
  void AdjustSize() override;
  // The small style goes to the caption too.
  int ModifyStyle(int remove, int add) override;
  // The caption's notifications stay here.
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  void Draw(Ctb2DDraw& draw) override;
  void OnCreate() override;
  void OnSize(int width, int height) override;
  void ShowValue() override {}
  bool FillValue() override { return false; }

 private:
  void PlaceCaption();

  CtwWidget* m_caption = nullptr;
  int m_alignment = 4;
  int m_size = 6;
};
