#include "ui/CtxImageBrowser.h"

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "image/CtbPixelTypes.h"
#include "ui/Ctb2DDraw.h"

namespace {

// Whether the panel previews the selection; kept from one dialog to the next.
bool g_previewEnabled = false;

// Dialog units of the panel's 8-point font: four horizontal units are 6 pixels, eight vertical
// units 13 pixels.
constexpr int kPixelsPer4UnitsX = 6;
constexpr int kPixelsPer8UnitsY = 13;

int UnitsToPixelsX(int units) { return (units * kPixelsPer4UnitsX + 2) / 4; }
int UnitsToPixelsY(int units) { return (units * kPixelsPer8UnitsY + 4) / 8; }

struct PanelControl {
  int id;
  int x, y, width, height;  // dialog units
  const char* text;
  bool visible;
};

// The panel beside the standard controls, in dialog units. The check box shares the panel's id.
constexpr PanelControl kPanel[] = {
    {CtxImageBrowser::kPreviewBox, 15, 6, 120, 88, "", true},
    {CtxImageBrowser::kPreviewTopMark, 15, 6, 154, 10, "Static", false},
    {CtxImageBrowser::kPreviewCheck, 145, 5, 137, 21, "Display Image Info and Preview", true},
    {CtxImageBrowser::kWidthLabel, 141, 29, 72, 8, "Width", true},
    {CtxImageBrowser::kWidthText, 228, 29, 46, 8, "720", true},
    {CtxImageBrowser::kHeightLabel, 141, 42, 72, 8, "Height", true},
    {CtxImageBrowser::kHeightText, 228, 42, 46, 8, "576", true},
    {CtxImageBrowser::kDepthLabel, 141, 55, 72, 8, "Depth (bits/channel)", true},
    {CtxImageBrowser::kDepthText, 228, 55, 46, 8, "8", true},
    {CtxImageBrowser::kInterlaceLabel, 141, 70, 72, 8, "Interlace type", true},
    {CtxImageBrowser::kInterlaceList, 228, 68, 48, 47, "", true},
    {CtxImageBrowser::kFramesLabel, 141, 85, 72, 12, "", true},
    {CtxImageBrowser::kFrameCountText, 228, 85, 46, 8, "20", true},
    {CtxImageBrowser::kSetEndCheck, 175, 99, 38, 10, "&Set end", true},
    {CtxImageBrowser::kEndFrameEdit, 228, 98, 26, 12, "", true},
};

struct ImageFilter {
  int message;
  const char* pattern;
};

constexpr ImageFilter kImageFilters[] = {
    {200004, "*.cin"},         {200005, "*.jpg; *.jpeg"}, {200006, "*.iff; *.tdi"},
    {200007, "*.png"},         {200008, "*.ppm; *.pgm; *.pnm"},
    {200009, "*.sgi; *.rgb"},  {200010, "*.pic"},         {200012, "*.tif; *.tiff"},
    {200011, "*.tga"},         {200003, "*.bmp"},
};

constexpr int kTitleMessage = 200000;
constexpr int kAllKnownMessage = 200001;
constexpr int kInterlaceMessages[] = {200014, 200015, 200016};
constexpr int kFramesMessage = 200017;

CtbString Number(int value) {
  CtbString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

CtxImageBrowser::CtxImageBrowser(bool singleImages) : m_singleImages(singleImages) {
  SetMultiSelect(singleImages);
  SetTitle(Message(kTitleMessage));
  m_sequence.SetFieldMode(kSequenceFieldMode);
  BuildPanel();
}

CtxImageBrowser::~CtxImageBrowser() { m_sequence.Close(); }

void CtxImageBrowser::BuildPanel() {
  m_controls.clear();
  for (const PanelControl& entry : kPanel) {
    Control& control = m_controls[entry.id];
    control.text = entry.text;
    control.visible = entry.visible;
    const int left = UnitsToPixelsX(entry.x);
    const int top = UnitsToPixelsY(entry.y);
    control.rect = CtbRect(left, top, left + UnitsToPixelsX(entry.width),
                           top + UnitsToPixelsY(entry.height));
  }
  m_previewBox = m_controls[kPreviewBox].rect;
}

const CtxImageBrowser::Control* CtxImageBrowser::GetControl(int id) const {
  auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : &found->second;
}

void CtxImageBrowser::SetPreviewEnabled(bool enabled) { g_previewEnabled = enabled; }

bool CtxImageBrowser::IsPreviewEnabled() { return g_previewEnabled; }

void CtxImageBrowser::AddImageFilters() {
  for (const ImageFilter& filter : kImageFilters) AddFilter(Message(filter.message), filter.pattern);
}

bool CtxImageBrowser::DoModalOpen() {
  EnableTemplate(true);
  AddAllKnownFilter(Message(kAllKnownMessage));
  AddImageFilters();
  AddAllFilesFilter();
  if (m_simpleMode) SetPreviewEnabled(true);
  return RunDialog(true);
}

void CtxImageBrowser::GetFrameRange(int& first, int& last) const {
  first = m_firstFrame;
  last = m_setEnd ? m_endFrame : m_lastFrame;
}

int CtxImageBrowser::GetInterlaceMode() const {
  return m_interlace == 1 || m_interlace == 2 ? m_interlace : 0;
}

void CtxImageBrowser::FitRectKeepingAspect(const CtbRect& image, CtbRect& box) {
  if (image.Height() == 0 || box.Height() == 0) return;
  const double imageAspect = static_cast<double>(image.Width()) / image.Height();
  const double boxAspect = static_cast<double>(box.Width()) / box.Height();
  if (imageAspect > boxAspect) {
    const int height = static_cast<int>(box.Width() / imageAspect);
    box.top = static_cast<int>(box.top + (box.Height() - height) * 0.5);
    box.bottom = box.top + height;
  } else if (imageAspect < boxAspect) {
    const int width = static_cast<int>(imageAspect * box.Height());
    box.left = static_cast<int>(box.left + (box.Width() - width) * 0.5);
    box.right = box.left + width;
  }
}

void CtxImageBrowser::ClearInfoTexts() {
  for (int id : {kWidthText, kHeightText, kDepthText, kFrameCountText}) ControlAt(id).text.Empty();
}

void CtxImageBrowser::SetControlTexts() {
  // A control keeps its own text when the message table has none for it.
  const std::pair<int, int> texts[] = {{kPreviewCheck, 200018}, {kWidthLabel, 200020},
                                       {kHeightLabel, 200021},  {kDepthLabel, 200022},
                                       {kInterlaceLabel, 200023}, {kSetEndCheck, 200024}};
  for (const auto& [id, message] : texts) {
    CtbString text;
    if (CtbMessageServer::GetInstance().FindMessage(message, text) && !text.IsEmpty())
      ControlAt(id).text = text;
  }
}

void CtxImageBrowser::HideSimpleModeControls() {
  for (int id : {kPreviewCheck, kDepthLabel, kInterlaceLabel, kFramesLabel, kSetEndCheck, kDepthText,
                 kInterlaceList, kFrameCountText, kEndFrameEdit})
    ControlAt(id).visible = false;
}

void CtxImageBrowser::OnInitDialog() {
  BuildPanel();
  ClearInfoTexts();
  m_interlaceItems.clear();
  for (int message : kInterlaceMessages) m_interlaceItems.push_back(Message(message));
  ControlAt(kInterlaceList).text = m_interlaceItems.front();
  if (!SequencesAllowed()) {
    for (int id : {kSetEndCheck, kEndFrameEdit, kFrameCountText, kFramesLabel})
      ControlAt(id).visible = false;
  } else {
    ControlAt(kSetEndCheck).checked = m_setEnd;
    ControlAt(kFramesLabel).text = Message(kFramesMessage);
  }
  ControlAt(kPreviewCheck).checked = g_previewEnabled;
  SetControlTexts();
  if (m_simpleMode) HideSimpleModeControls();
}

void CtxImageBrowser::OnInitDone() {
  m_previewBox = ControlAt(kPreviewBox).rect;
  UpdatePreview();
  RefreshPreviewBitmap();
}

void CtxImageBrowser::OnSize() {
  const int height = m_previewBox.Height();
  m_previewBox.top = ControlAt(kPreviewTopMark).rect.top;
  m_previewBox.bottom = m_previewBox.top + height;
}

void CtxImageBrowser::OnFileNameChange() {
  UpdatePreview();
  RefreshPreviewBitmap();
}

void CtxImageBrowser::OnPreviewClicked(bool checked) {
  g_previewEnabled = checked;
  ControlAt(kPreviewCheck).checked = checked;
  UpdatePreview();
  RefreshPreviewBitmap();
}

void CtxImageBrowser::OnInterlaceChange(int selection) {
  m_interlace = selection;
  if (selection >= 0 && selection < static_cast<int>(m_interlaceItems.size()))
    ControlAt(kInterlaceList).text = m_interlaceItems[static_cast<size_t>(selection)];
  UpdatePreview();
  RefreshPreviewBitmap();
}

CtbString CtxImageBrowser::GetCurrentFileName() const {
  plat::FileChooser* chooser = RunningChooser();
  std::string spec;
  std::string folder;
  if (!chooser || !chooser->GetCurrentSpec(spec) || spec.empty()) return CtbString();
  // Several chosen files show as "a.jpg" "b.jpg": the preview follows the first.
  if (spec.front() == '"') {
    const size_t close = spec.find('"', 1);
    spec = spec.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (spec.empty()) return CtbString();
  }
  if (spec.front() == '/') return CtbString(spec);
  chooser->GetCurrentFolder(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return CtbString(folder + spec);
}

void CtxImageBrowser::UpdatePreview() {
  const CtbString name = GetCurrentFileName();
  Control& box = ControlAt(kPreviewBox);
  if (name.IsEmpty() || !g_previewEnabled) {
    m_sequence.Close();
    ClearInfoTexts();
    box.rect = m_previewBox;
    m_previewBitmap.reset();
    return;
  }
  const bool avi = IsAviFile(name);
  int first = 0;
  int last = 0;
  if (SequencesAllowed() && !avi) {
    const CtbString pattern = DetectNumberedSequence(name, first, last, true);
    m_firstFrame = first;
    if (pattern != m_sequencePattern) {
      m_endFrame = m_lastFrame = last;
      m_sequencePattern = pattern;
      ControlAt(kEndFrameEdit).text = Number(last);
    }
  }
  m_sequence.Close();
  // The photos open at the size of the box they are shown in, decoded at a reduced scale where their
  // loader can: the sequence would otherwise hold the whole decoded photo while the preview shows.
  const CtbRect previewBox = m_previewBox;
  const CtbLeastSize boxSize = [previewBox](int width, int height, int& boxWidth, int& boxHeight) {
    CtbRect fitted = previewBox;
    FitRectKeepingAspect(CtbRect(0, 0, width, height), fitted);
    boxWidth = fitted.Width();
    boxHeight = fitted.Height();
  };
  // A single image opens as a sequence of one frame: the sequence takes such a name as the file
  // itself, so '#', '*' or '%' in it never turn into frame numbers.
  int opened;
  if (!SequencesAllowed())
    opened = m_sequence.OpenNumberedAt(name, 0, 0, 1, m_interlace, boxSize);
  else if (avi)
    opened = m_sequence.Open(name, m_interlace);
  else
    opened = m_sequence.OpenNumberedAt(m_sequencePattern, first, last, 1, m_interlace, boxSize);

  CtbImage* frame = opened == 0 ? m_sequence.GetImage(m_sequence.GetFirstFrame()) : nullptr;
  if (!frame) {
    ClearInfoTexts();
    box.rect = m_previewBox;
    return;
  }
  const int count = SequencesAllowed() && m_setEnd
                        ? m_endFrame - m_firstFrame + 1
                        : m_sequence.GetLastFrame() - m_sequence.GetFirstFrame() + 1;
  ControlAt(kFrameCountText).text = Number(count);
  // The files' own size, which the frames delivered at the box's size are not.
  ControlAt(kWidthText).text = Number(m_sequence.GetWidth());
  ControlAt(kHeightText).text = Number(m_sequence.GetHeight());
  ControlAt(kDepthText).text = Number(frame->GetBitsPerChannel());
  CtbRect fitted = m_previewBox;
  FitRectKeepingAspect(CtbRect(0, 0, m_sequence.GetWidth(), m_sequence.GetHeight()), fitted);
  box.rect = fitted;
}

void CtxImageBrowser::RefreshPreviewBitmap() {
  m_previewBitmap.reset();
  if (!g_previewEnabled || !m_sequence.IsOpen()) return;
  MakePreviewBitmap(ControlAt(kPreviewBox).rect);
}

// The blit would stretch a large photo by taking one pixel in several at every repaint, which shows
// fine texture as speckles: the picture is shrunk once, through the image library's low-pass, to the
// rectangle it is painted in. One smaller than that rectangle is kept as it is, for the blit to
// enlarge.
void CtxImageBrowser::MakePreviewBitmap(const CtbRect& item) {
  m_previewBitmap.reset();
  CtbImage* frame = m_sequence.IsOpen() ? m_sequence.GetImage(m_sequence.GetFirstFrame()) : nullptr;
  // An unreadable selection shows no picture rather than the previous file's.
  if (!frame) return;
  // The sequence holds the photo at the preview box's size: painted at another, the picture is made
  // from the file's own pixels, read again for it and let go.
  std::unique_ptr<CtbImage> whole;
  if (m_sequence.IsReduced() && (frame->GetWidth() != item.Width() || frame->GetHeight() != item.Height())) {
    whole.reset(m_sequence.ReadFullFrame(m_sequence.GetFirstFrame()));
    if (!whole) return;
    frame = whole.get();
  }
  const bool shrinks = item.Width() > 0 && item.Height() > 0 &&
                       (frame->GetWidth() > item.Width() || frame->GetHeight() > item.Height());
  CtbImage* copy = shrinks ? frame->Resample(item.Width(), item.Height()) : frame->Clone();
  if (!copy || !ConvertPixelType(&copy, kPixelColor)) {
    delete copy;
    return;
  }
  m_previewBitmap.reset(copy);
  m_previewItem = item;
}

void CtxImageBrowser::OnDrawItem(Ctb2DDraw& draw, const CtbRect& item) {
  if (!m_previewBitmap) return;
  // Painted in a rectangle of another size than the one it was made for: made again for this one.
  if (item.Width() != m_previewItem.Width() || item.Height() != m_previewItem.Height()) {
    MakePreviewBitmap(item);
    if (!m_previewBitmap) return;
  }
  draw.BlitImage(item.left, item.top, item.Width(), item.Height(), 0, 0, m_previewBitmap->GetWidth(),
                 m_previewBitmap->GetHeight(), m_previewBitmap.get(), Ctb2DDraw::kBlitCopy);
}

void CtxImageBrowser::OnSetEndClicked(bool checked) {
  m_setEnd = checked;
  ControlAt(kSetEndCheck).checked = checked;
  if (!SequencesAllowed()) return;
  const int count = checked ? m_endFrame - m_firstFrame + 1
                            : m_sequence.GetLastFrame() - m_sequence.GetFirstFrame() + 1;
  ControlAt(kFrameCountText).text = Number(count);
}

void CtxImageBrowser::OnEndFrameKillFocus(const CtbString& text) {
  ControlAt(kEndFrameEdit).text = text;
  const int value = text.ToInt();
  if (value < m_firstFrame || value > m_lastFrame)
    ControlAt(kEndFrameEdit).text = Number(m_lastFrame);
  else
    m_endFrame = value;
  if (SequencesAllowed() && m_setEnd)
    ControlAt(kFrameCountText).text = Number(m_endFrame - m_sequence.GetFirstFrame() + 1);
}
