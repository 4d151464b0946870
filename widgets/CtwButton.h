#pragma once
// The push button of the widget library, and the base of every other button in it (check boxes,
// radio buttons, multi-choice, edit and tool-bar buttons, the scroll bar's and the slider's parts).
//
// Input lives in the tool operations below (the window framework captures the mouse from press to
// release and reports enter and leave); what they change is explicit state: pressed (a mouse press
// is in progress), key-pressed (Enter is held), the hover flag of the pane, and the on/off state
// value. Painting reads that state through GetDrawState and hands the look-and-feel the face to
// draw. A press that ends with the pointer over the button clicks it: the parent hears code 9 and
// the button's value id, when bound, is sent to the data server. A release away from the button
// cancels the press. Enter clicks on every key-down message (auto-repeats included); the button
// looks pushed until a key is released. Escape is not the button's: it cancels the dialog the
// button sits in.
//
// Notifications to the parent (CtwNotifyCode): 0 drag movement (dx, dy), 1 enter (x, y), 2 leave,
// 6 press, 7 auto-repeat tick over the button, 8 release, 9 click.
#include <memory>

#include "ui/CtbBitmapInfo.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkMessageFilter.h"
#include "widgets/CtwWidget.h"

class CtwButton : public CtwWidget, public CtkOwnKeysWidget, public CtkCheckStateWidget {
 public:
  // Kinds of button the look-and-feel draws.
  enum LookKind : int {
    kPictureButton = 0,
    kPictureRadioButton = 2,
    kCheckBoxKind = 4,
    kPushButton = 6,
    kSpinButton = 7,
    kRadioButtonKind = 8,
  };
  // How image and text share the face.
  enum Arrangement : int { kImageLeft = 0, kImageTop = 1, kImageRight = 2, kImageBottom = 3, kCentred = 4 };
  // Button bits of the draw state.
  static constexpr int kStateRaised = 0x400;
  static constexpr int kStatePushed = 0x800;
  static constexpr int kStateDefault = 0x1000;
  static constexpr int kStateChecked = 0x2000;

  CtwButton();
  ~CtwButton() override;

  // The face: picture kinds (0, 1, 2) draw the state bitmap, every other kind the look's button.
  virtual void DrawFace(Ctb2DDraw& draw, int kind);
  virtual void EraseFace(const CtbRect& rect, int kind);
  // Tells the parent (code 9) and sends the button's value to the data server.
  virtual void Click();
  // The picture for a draw state; a plain button has none.
  virtual const CtbBitmapInfo* GetStateBitmap(int drawState);
  virtual int GetLookKind() { return kPushButton; }

  // Stores the state and invalidates, even when it is unchanged.
  void SetState(int state) override;
  int GetState() const { return m_state; }
  int GetCheckState() const override { return m_state; }
  void SetFlat(bool flat) { m_flat = flat; }
  bool IsFlat() const { return m_flat; }
  void SetSpacing(int spacing) { m_spacing = spacing; }
  int GetSpacing() const { return m_spacing; }
  void SetArrangement(int arrangement) { m_arrangement = arrangement; }
  int GetArrangement() const { return m_arrangement; }
  // Keeps a copy; a masked picture is blended over the button face colour.
  void SetBitmap(const CtbBitmapInfo& info) { SetBitmap(&info); }
  // Null: no picture.
  void SetBitmap(const CtbBitmapInfo* info);
  const CtbBitmapInfo* GetBitmap() const { return m_bitmap.get(); }
  // A no-focus button does not take the keyboard focus when clicked.
  void SetNoFocus(bool noFocus);
  bool IsNoFocus() const { return m_noFocus; }
  // Handles a release even when the press was not seen on this button.
  void AcceptReleaseWithoutPress(bool accept) { m_acceptRelease = accept; }
  // Check boxes and radio buttons that look like push buttons (centred face).
  void SetPushLike(bool pushLike);
  bool IsPushLike() const { return m_pushLike; }
  void SetDrawFrame(bool drawFrame) { m_drawFrame = drawFrame; }
  bool GetDrawFrame() const { return m_drawFrame; }
  void SetMessageId(int id) { m_messageId = id; }
  int GetMessageId() const { return m_messageId; }
  bool IsPressed() const { return m_pressed; }
  bool IsKeyPressed() const { return m_keyPressed; }

  // Grows to fit the name (never narrower); a button with a bitmap keeps its size.
  void AdjustSize() override;
  int GetDrawState() override;
  void EraseBackground(const CtbRect& rect) override { EraseFace(rect, GetLookKind()); }
  void Draw(Ctb2DDraw& draw) override { DrawFace(draw, GetLookKind()); }

  // The tool.
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnDoubleClick(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override;
  void OnKeyRepeat(CtbToolEvent& event) override { OnKeyDown(event); }
  void OnKeyUp(CtbToolEvent& event) override;
  bool TakesKey(int virtualKey) const override { return !IsCancelKey(virtualKey); }
  int GetCursorId(CtbToolEvent&) override { return -1; }
  int GetContextMenuId(CtbToolEvent&) override { return -1; }
  // The release that ends a double click reaches the button too.
  bool WantsUpWithoutPress() override { return true; }
  void OnMouseEnter(const CtbPoint& point) override;
  void OnMouseLeave() override;

 protected:
  // Tells the parent widget, when there is one.
  void Notify(int code, int a = 0, int b = 0);
  // Whether a point of the button's client coordinates is over it.
  bool IsOver(const CtbPoint& point);
  // Redraws the whole button at once.
  void RedrawNow() { Redraw(nullptr); }
  // Looks pushed until a key is released.
  void SetKeyPressed(bool pressed) { m_keyPressed = pressed; }
  // Replaces a picture copy; a masked picture gets the colour index it is blended over.
  static void ReplaceBitmap(std::unique_ptr<CtbBitmapInfo>& slot, const CtbBitmapInfo* info, int colorIndex);

 private:
  bool m_flat = false;
  int m_spacing = 6;
  int m_arrangement = kCentred;
  std::unique_ptr<CtbBitmapInfo> m_bitmap;
  bool m_pressed = false;
  bool m_noFocus = false;
  bool m_acceptRelease = false;
  int m_messageId = -1;
  bool m_keyPressed = false;
  int m_state = 0;
  bool m_pushLike = false;
  bool m_drawFrame = true;
};
