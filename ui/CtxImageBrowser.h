#pragma once
// The open dialog for photos: the file dialog with a panel of its own beside the standard controls
// that previews the selected image and shows its width, height and bits per channel, and, when image
// sequences are allowed, the interlace choice and the frame range of a numbered sequence or an AVI
// film. The panel's controls are kept here as a small table (text, visibility, check state, place in
// the dialog's client pixels) that the windowing layer draws; the preview box is drawn by
// OnDrawItem.
//
// Whether the preview is shown is a process-wide setting that outlives each dialog.
#include <map>
#include <memory>
#include <vector>

#include "core/CtbRect.h"
#include "image/io/CtbImageSequence.h"
#include "ui/CtxFileDialog.h"

class Ctb2DDraw;
class CtbImage;

class CtxImageBrowser : public CtxFileDialog {
 public:
  // Ids of the panel and its controls.
  enum : int {
    kPanelTemplate = 20100,
    kPreviewCheck = 20100,
    kPreviewBox = 20101,
    kWidthText = 20102,
    kHeightText = 20103,
    kInterlaceList = 20104,
    kFramesLabel = 20105,
    kFrameCountText = 20106,
    kSetEndCheck = 20107,
    kEndFrameEdit = 20108,
    kDepthText = 20109,
    kPreviewTopMark = 20110,
    kWidthLabel = 21312,
    kHeightLabel = 21313,
    kDepthLabel = 21314,
    kInterlaceLabel = 21315,
  };
  // Field mode the browser's sequence starts with (every field kind accepted).
  static constexpr int kSequenceFieldMode = 63;

  struct Control {
    CtbString text;
    bool visible = true;
    bool checked = false;
    CtbRect rect;
  };

  explicit CtxImageBrowser(bool singleImages);
  ~CtxImageBrowser() override;

  void SetSimpleMode(bool simple) { m_simpleMode = simple; }
  bool DoModalOpen();
  // First frame, and the end frame when Set end is checked, else the last frame.
  void GetFrameRange(int& first, int& last) const;
  // 1 even, 2 odd field, else 0.
  int GetInterlaceMode() const;
  static void SetPreviewEnabled(bool enabled);
  static bool IsPreviewEnabled();

  // Fits the image rectangle into the box keeping its aspect, centred across the other direction.
  static void FitRectKeepingAspect(const CtbRect& image, CtbRect& box);

  // The panel as the user sees it.
  const Control* GetControl(int id) const;
  const std::vector<CtbString>& GetInterlaceItems() const { return m_interlaceItems; }
  const CtbRect& GetPreviewBox() const { return m_previewBox; }
  const CtbImage* GetPreviewBitmap() const { return m_previewBitmap.get(); }

  // What the user does on the panel while the dialog is up.
  void OnPreviewClicked(bool checked);
  void OnInterlaceChange(int selection);
  void OnSetEndClicked(bool checked);
  void OnEndFrameKillFocus(const CtbString& text);
  // The dialog was resized: the preview box follows the mark control.
  void OnSize();
  // Paints the preview box's item rectangle: the preview, shrunk to it, when there is one.
  void OnDrawItem(Ctb2DDraw& draw, const CtbRect& item);

  // The selected file: the folder and the name box's text (the first of several quoted names).
  CtbString GetCurrentFileName() const;

 protected:
  // The chooser's steps.
  void OnChooserInit() override { OnInitDialog(); }
  void OnChooserLayout() override { OnInitDone(); }
  void OnChooserSelectionChange() override { OnFileNameChange(); }

  virtual void OnInitDialog();
  virtual void OnInitDone();
  virtual void OnFileNameChange();

 private:
  void AddImageFilters();
  void BuildPanel();
  void SetControlTexts();
  void HideSimpleModeControls();
  void UpdatePreview();
  void RefreshPreviewBitmap();
  // The selected picture for a preview painted in `item`.
  void MakePreviewBitmap(const CtbRect& item);
  void ClearInfoTexts();
  Control& ControlAt(int id) { return m_controls[id]; }
  bool SequencesAllowed() const { return !m_singleImages; }

  bool m_singleImages;
  CtbString m_sequencePattern;
  bool m_setEnd = false;
  int m_firstFrame = 0;
  int m_endFrame = 0;
  int m_lastFrame = 0;
  int m_interlace = 0;
  CtbImageSequence m_sequence;
  // The picture shrunk to the rectangle it is painted in (m_previewItem), never larger than that.
  std::unique_ptr<CtbImage> m_previewBitmap;
  CtbRect m_previewItem;
  CtbRect m_previewBox;
  bool m_simpleMode = false;

  std::map<int, Control> m_controls;
  std::vector<CtbString> m_interlaceItems;
};
