#pragma once
// A widget whose label text comes from the message server by a message id; a negative id stands
// for the widget's default label id.
class CtbString;

class CtbLabeledWidget {
 public:
  CtbLabeledWidget() = default;
  virtual ~CtbLabeledWidget() = default;
  virtual void SetLabelText(const CtbString& text) = 0;
  virtual int GetDefaultLabelId() = 0;

  int GetLabelId();
  // Shows the label id's text; a label id without text leaves the label unchanged.
  void UpdateLabel();
  void SetLabelId(int id, bool update);

 private:
  int m_labelId = -1;
};
