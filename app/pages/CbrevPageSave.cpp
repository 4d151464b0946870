#include "app/pages/CbrevPageSave.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevPrefsDlg.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevStitchRun.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/PlatReplacingFile.h"
#include "platform/Window.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtxApplication.h"
#include "ui/CtxFileDialog.h"
#include "ui/CtxMessagePrompter.h"
#include "ui/CtxToolTip.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwBitmapRadioButton.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwCheckBox.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwProgressCtrl.h"
#include "widgets/CtwSeparator.h"
#include "widgets/CtwSlider.h"
#include "widgets/CtwStatic.h"

namespace {

using ColorImage = CtbImageT<CtbColor>;

CtbString Message(int id) { return CtbMessageServer::GetInstance().GetMessage(id); }

// The quality in tenths. Committed at every change, a text that is no whole number (words, or 5.5,
// pasted in) would go in as 0, and a number past the range (55 pasted) as ten times itself. Each is
// refused with what the field takes, in Preferences' words for a range ("Please enter an integer
// between 0 and 10.": asked for "a number", a user who gave 5.5 learnt nothing), and the quality and
// its text are kept. An emptied field (the selection deleted as a paste or a typed digit replaces it,
// or the last digit taken back) commits nothing either: the quality stays until a number is typed,
// and the field shows it again when it loses the focus empty.
class QualityEdit : public CtwEditInteger {
 public:
  static constexpr int kLowest = 0, kHighest = 10;

  bool FillValue() override {
    if (IsReadOnly() || GetText() == GetValue()) return CtwEditInteger::FillValue();
    int typed = 0;
    const bool number = CbrevPrefsDlg::ParseInteger(GetText().ToStdString(), typed);
    if (number && typed >= kLowest && typed <= kHighest) return CtwEditInteger::FillValue();
    if (GetText().IsEmpty()) return false;
    SetText(GetValue());
    CtxMessagePrompter().Prompt(CbrevPrefsDlg::RefusalText(CbrevPrefsDlg::kRangeMessage, kLowest, kHighest),
                                plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1, -1);
    return false;
  }
  void OnLostFocus(CtbPane* next) override {
    if (GetText().IsEmpty()) SetText(GetValue());
    CtwEditInteger::OnLostFocus(next);
  }
};

CtbSize BitmapSize(int id) {
  std::unique_ptr<plat::GdiBitmap> bitmap = plat::LoadBitmapResource(id, false);
  return bitmap ? CtbSize(bitmap->Width(), bitmap->Height()) : CtbSize(100, 60);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// The folder of a path, with its closing separator.
std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool EndsWithMov(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".mov";
}

// Why an output could not be written at `path`, the writer having failed with `error` (errno when it
// gave up). A folder that takes no new file says so through the replacing file's own check;
// otherwise the error the writing ended with, when it is one a file system gives.
std::string WhyNotWritten(const std::string& path, int error) {
  {
    plat::ReplacingFile probe(path);
    if (!probe.IsOpen()) return probe.Error();
  }
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS:
    case EACCES:
    case EPERM:
      return "cannot write " + path + ": " + std::strerror(error);
    default:
      return "cannot write " + path;
  }
}

const char* const kRenderFailure = "the panorama could not be rendered";

// Copies the complete file `from` over `target` through a replacing file: the target changes only
// when every byte is written. Empty on success, else why.
std::string CopyOver(const std::string& from, const std::string& target) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return "cannot read " + from + ": " + std::strerror(errno);
  plat::ReplacingFile file(target);
  if (!file.IsOpen()) {
    std::fclose(in);
    return file.Error();
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  int error = 0;
  for (size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    if (std::fwrite(buffer.data(), 1, n, file.Stream()) != n) {
      error = errno;
      ok = false;
    }
  }
  if (ok && std::ferror(in)) {
    std::fclose(in);
    file.Commit(false);
    return "cannot read " + from;
  }
  std::fclose(in);
  if (!ok) {
    file.Commit(false);
    return "cannot write " + file.Target() + ": " + std::strerror(error);
  }
  if (!file.Commit()) return file.Error();
  return std::string();
}

}  // namespace

CbrevPageSave::CbrevPageSave(int width, int height) : CbrevPage(width, height) {
  // The render's image reaches the page through a receiver made for each render; the page hears
  // the progress notices (the manager's own subscription).
}

CbrevPageSave::~CbrevPageSave() {
  if (g_pDocument && m_webImage && g_pDocument->GetResultImage() == m_webImage.get())
    g_pDocument->SetResultImage(nullptr);
  UnsubscribeAll();
}

void CbrevPageSave::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  SetText(kBanner, kTitle, kHeaderText);
  const Geometry& g = GetGeometry();
  const int PW = g.width, L = g.contentLeft, CW = g.contentWidth;
  const int q = CW / 4;

  // The two resolutions, the movie switch under the low one and the output scale under the high one.
  const CtbSize low = BitmapSize(kLowPicture);
  const int bw = low.cx + 4, bh = low.cy + 4;
  const auto resolutionButton = [&](int id, int centreX, int picture, int mask, int tip, int choice) {
    auto* button = new CtwBitmapRadioButton();
    button->EnableToolTip();
    button->Create(this, CtbString(), CtbRect(centreX - bw / 2, 160 - bh / 2, centreX - bw / 2 + bw, 160 - bh / 2 + bh),
                   id);
    const CtbBitmapInfo normal(picture, 0, -1, mask);
    button->SetBitmaps(&normal, &normal, &normal);
    if (button->GetToolTip()) button->GetToolTip()->AddToolFromMessage(button, tip);
    button->Bind(CbrevDoc::kResolutionId, choice);
    return button;
  };
  resolutionButton(kLowButton, q, kLowPicture, kLowMask, kLowTip, CbrevDoc::kWebResolution);

  auto* movie = new CtwCheckBox();
  movie->Create(this, Message(kMovieLabel), CtbRect(q, 210, q + 100, 226), kMovieCheck);
  movie->AdjustSize();
  movie->MoveBy(-movie->GetClientSize().cx / 2, 0, false);
  movie->Bind(CbrevDoc::kMovieOutputId);

  auto* high = resolutionButton(kHighButton, 3 * q, kHighPicture, kHighMask, kHighTip, CbrevDoc::kPrintResolution);
  const int w1 = high->GetClientSize().cx;

  const auto comboBox = [&](int id, const CtbRect& rect, int valueId, int listId) {
    auto* box = new CtwComboBox();
    box->Create(this, CtbString(), rect, id);
    box->ModifyStyle(0x300, 0);
    box->Bind(valueId, listId, -1);
    return box;
  };
  comboBox(kScaleBox, CtbRect(3 * q - w1, 210, 3 * q - w1 + 80, 230), CbrevDoc::kScaleIndexId, CbrevDoc::kScaleListId);

  const auto label = [&](int id, const CtbString& text, const CtbRect& rect, bool fitted) {
    auto* s = new CtwStaticString();
    s->Create(this, text, rect, id);
    if (fitted) s->AdjustSize();
    return s;
  };
  // The print's size beside the scale box, on two lines where it needs them (a print scaled down to
  // fit says so), within the page.
  auto* size = new CtwExtendedStatic();
  size->ModifyStyle(0xB70, 0);
  size->Create(this, CtbString(), CtbRect(3 * q - w1 + 82, 204, CW - 8, 234), NextChildId());
  size->SetTextColor(CtbColor(0, 0, 0));
  size->Bind(CbrevDoc::kOutputSizeTextId);

  (new CtwSeparator())->Create(this, CtbRect(PW / 2, 118, PW / 2 + 6, 228), NextChildId());
  (new CtwSeparator())->Create(this, CtbRect(L, 236, L + CW, 242), NextChildId());

  // The quality: an edit in tenths, the preset box and the slider.
  auto* quality = label(NextChildId(), Message(kQualityLabel), CtbRect(PW / 12, 262, PW / 12 + 23, 285), true);
  const int x = PW / 12 + quality->GetClientSize().cx + 4;
  auto* edit = new QualityEdit();
  edit->SetImmediateCommit(true);
  edit->SetRange(QualityEdit::kLowest, QualityEdit::kHighest);
  edit->Create(this, CtbString(), CtbRect(x, 260, x + 40, 280), kQualityEdit);
  edit->Bind(CbrevDoc::kQualityTenthsId);
  comboBox(kQualityBox, CtbRect(x + 44, 260, x + 124, 280), CbrevDoc::kQualityPresetId,
           CbrevDoc::kQualityPresetListId);
  auto* slider = new CtwSlider();
  slider->Create(this, CtbString(), CtbRect(x, 286, x + 124, 309), kQualitySlider);
  slider->SetRange(0, 100, false);
  slider->Bind(CbrevDoc::kQualityId);
  auto* small = label(NextChildId(), Message(kSmallFileLabel), CtbRect(x, 311, x + 124, 334), true);
  small->MoveBy(-small->GetClientSize().cx / 2, 0, false);
  auto* large = label(NextChildId(), Message(kLargeFileLabel), CtbRect(x + 124, 311, x + 248, 334), true);
  large->MoveBy(-large->GetClientSize().cx / 2, 0, false);

  // The forecasts.
  auto* sizeLabel =
      label(NextChildId(), Message(kFileSizeLabel), CtbRect(PW / 2 + 10, 260, PW / 2 + 20, 270), true);
  int right = PW / 2 + 10 + sizeLabel->GetClientSize().cx + 4;
  label(NextChildId(), CtbString(), CtbRect(right, 260, right + 50, 260 + sizeLabel->GetClientSize().cy), false)
      ->Bind(CbrevDoc::kFileSizeTextId);
  auto* timeLabel = label(NextChildId(), Message(kDownloadLabel), CtbRect(PW / 2 + 10, 280, PW / 2 + 20, 290), true);
  right = PW / 2 + 10 + timeLabel->GetClientSize().cx + 4;
  auto* time = label(NextChildId(), CtbString("120.4 s"),
                     CtbRect(right, 280, right + 50, 280 + timeLabel->GetClientSize().cy), true);
  time->Bind(CbrevDoc::kDownloadTimeTextId);
  right += time->GetClientSize().cx + 4;
  auto* at = label(NextChildId(), Message(kAtLabel), CtbRect(right, 280, right + 10, 290), true);
  right += at->GetClientSize().cx + 4;
  comboBox(NextChildId(), CtbRect(right, 276, right + 80, 296), CbrevDoc::kBandwidthId, CbrevDoc::kBandwidthListId);

  const int u = static_cast<int>(PW * 0.55);
  auto* refresh = new CtwBitmapButton();
  refresh->Create(this, CtbString(), CtbRect(u, 302, u + 20, 322), kRefreshButton);
  const CtbColor magenta(255, 0, 255);
  const CtbBitmapInfo normal(kRefreshPicture, magenta, 0, -1);
  const CtbBitmapInfo disabled(kRefreshDisabledPicture, magenta, 0, -1);
  refresh->SetBitmaps(&normal, &disabled, &normal, &normal);
  refresh->Bind(CbrevDoc::kRefreshButtonId);
  auto* hint = new CtwExtendedStatic();
  hint->ModifyStyle(0xB70, 0);
  hint->Create(this, Message(kRefreshLabel), CtbRect(u + 28, 302, CW - 8, 332), kRefreshText);
  hint->SetTextColor(CtbColor(0, 0, 0));
  hint->Bind(CbrevDoc::kRefreshButtonId);

  (new CtwSeparator())->Create(this, CtbRect(L, 342, L + CW, 348), NextChildId());

  // The render's progress, shown while it runs.
  auto* progress = new CtwProgressCtrl();
  progress->SetOrientation(CtwProgressCtrl::kHorizontal);
  progress->Create(this, CtbRect(PW / 2, 386, PW / 2 + 200, 406), kProgressBar);
  progress->AdjustSize();
  const int w2 = progress->GetClientSize().cx;
  progress->MoveBy(-w2 / 2, 0, false);
  progress->Bind(kOverallPercentId);
  label(kRenderingText, Message(kRenderingLabel), CtbRect(PW / 2 - w2 / 2, 366, PW / 2 - w2 / 2 + 200, 382), false);

  SetStopButton(AddButton(kSaveButton, kSaveText, 1, -1));
  AddButton(kExportButton, kExportText, 2, kExportTip);
  AddButton(kNewButton, kNewText, 3, -1);

  // The page hears the quality.
  Bind(CbrevDoc::kQualityId);
}

CtwButton* CbrevPageSave::SaveButton() const { return dynamic_cast<CtwButton*>(GetChild(kSaveButton)); }

bool CbrevPageSave::IsRendering() const { return g_renderDestination == CbrevRenderReceiver::kFinal; }

// ---- Showing and leaving ----

void CbrevPageSave::Activate() {
  g_renderDestination = CbrevRenderReceiver::kNoDestination;
  for (int id : {int(kProgressBar), int(kRenderingText)})
    if (auto* child = dynamic_cast<CtwWidget*>(GetChild(id))) child->ShowWindow(false);
  if (g_pDocument) {
    m_lastQuality = g_pDocument->jpegQuality;
    g_pDocument->ComputeOutputSize();
  }
  CbrevProgressMgr::BeginProcess();
  RestartPumpClock();
}

void CbrevPageSave::Deactivate() {
  if (m_timerRunning) {
    KillTimer(kQualityTimer);
    m_timerRunning = false;
  }
  if (g_pDocument) g_pDocument->SetResultImage(nullptr);
  m_webImage.reset();
  m_printImage.reset();
  CbrevProgressMgr::EndProcess();
}

void CbrevPageSave::RestartPumpClock() {
  m_pumpClock.Stop();
  m_pumpClock.Reset();
  m_pumpClock.Start();
  m_lastPump.reset();
}

void CbrevPageSave::PumpMessages() {
  // Each pump asks the display for input, tracks the pointer and repaints what waits: done at each
  // of a print render's progress checks (one for every column of every tile, and after every column
  // of blocks of each photo), it kept the render's thread, which replays its workers' reports in
  // order, from keeping up with them.
  const double now = m_pumpClock.GetTotal();
  if (m_lastPump && now - *m_lastPump < kPumpIntervalMs) return;
  m_lastPump = now;
  CbrevPage::PumpMessages();
}

void CbrevPageSave::Tick() { PumpMessages(); }

void CbrevPageSave::OnActivate() { Activate(); }
void CbrevPageSave::OnDeactivate() { Deactivate(); }
void CbrevPageSave::BeginProcess() { Activate(); }
void CbrevPageSave::EndProcess() { Deactivate(); }

void CbrevPageSave::SetWebImage(std::unique_ptr<ColorImage> image) {
  // The document measures the image it is given without owning it: it must never be left with one
  // the page has deleted.
  if (g_pDocument && m_webImage && g_pDocument->GetResultImage() == m_webImage.get())
    g_pDocument->SetResultImage(nullptr);
  m_webImage = std::move(image);
}

// ---- The quality and its forecast ----

void CbrevPageSave::ShowValue() {
  if (!g_pDocument || g_pDocument->jpegQuality == m_lastQuality) return;
  m_lastQuality = g_pDocument->jpegQuality;
  if (m_timerRunning) KillTimer(kQualityTimer);
  SetTimer(kQualityTimer, kQualityDelayMs);
  m_timerRunning = true;
}

void CbrevPageSave::OnTimer(int id) {
  if (id != kQualityTimer) {
    CbrevPage::OnTimer(id);
    return;
  }
  KillTimer(kQualityTimer);
  m_timerRunning = false;
  if (g_pDocument) g_pDocument->MeasureFileSize();
}

// ---- The render ----

void CbrevPageSave::SetRendering(bool on) {
  for (int id : {int(kProgressBar), int(kRenderingText)})
    if (auto* child = dynamic_cast<CtwWidget*>(GetChild(id))) child->ShowWindow(on);
  for (int id : {int(kExportButton), int(kNewButton), int(kLowButton), int(kHighButton), int(kMovieCheck),
                 int(kScaleBox), int(kRefreshButton),
                 GetQuitButtonId(), GetHelpButtonId()})
    if (auto* child = dynamic_cast<CtwWidget*>(GetChild(id))) child->Enable(!on);
  if (CtwButton* save = SaveButton()) {
    save->SetName(Message(on ? kCancelText : kSaveText));
    save->Enable(true);
    save->Invalidate();
  }
  if (!on) {
    // The bound controls take back the state the document gives them (the movie switch and the
    // scale box are disabled at one resolution or the other).
    UpdateFromServer(CtbWidget::kRefreshAll, true, false);
  }
  if (GetWindow()) {
    Invalidate();
    plat::WindowSystem::Current().UpdateWindow(GetWindow());
  }
}

void CbrevPageSave::RenderFinal(int mode) {
  m_renderStopped = false;
  if (!g_pDocument) return;
  CbrevDoc& doc = *g_pDocument;
  CtbProgressKernel& progress = doc.GetKernel();
  progress.Reset();
  SetRendering(true);
  RestartPumpClock();

  std::unique_ptr<ColorImage> image;
  {
    CbrevRenderReceiver receiver(doc, CbrevRenderReceiver::kFinal);
    // A print's crop is a copy as large as the print: the photos go before it, as after the
    // windowless command's last render, rather than stay resident beside the output, its mask and
    // the copy (a render after it reads them from their files again).
    receiver.SetReleasePhotosBeforeCrop(mode == kPrintMode);
    g_renderDestination = CbrevRenderReceiver::kFinal;
    doc.RenderPreview(doc.GetRenderHeight() * std::max(1, doc.gridRows), mode, true);
    // What the user did in the render's last moments, since the last pump (a click on Cancel, a
    // quit), still reaches it while it counts as running: a stop asked for then is asked about and
    // carried out as at a progress check.
    CbrevPage::PumpMessages();
    if (IsStopRequested() && IsConfirming()) {
      CtbProgressNotifier last;
      CheckStop(&last);
    }
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
    image = receiver.TakeImage();
  }
  // A render the user stopped (or the wizard's quit) keeps nothing of what it made.
  m_renderStopped = IsStopRequested() && !IsConfirming();
  if (m_renderStopped) image.reset();
  if (image) {
    if (mode == kPrintMode) {
      m_printImage = std::move(image);
      m_printScale = doc.GetOutputScale();
    } else {
      SetWebImage(std::move(image));
    }
  }

  progress.ResetContinue();
  // A stop the user asked for ends with the render: the next one starts afresh, with the question.
  CbrevProgressMgr::EndProcess();
  CbrevProgressMgr::BeginProcess();
  SetRendering(false);
}

void CbrevPageSave::Notify(CtbNotifier* notice) {
  if (!notice || !IsWindowVisible()) return;
  Tick();
  if (notice->domain == kProgressDomain && notice->type == 0) CheckStop(notice);
}

// ---- Commands ----

int CbrevPageSave::OnPageNotify(int childId, int code, int a, int b, void* c) {
  if (code == kCtwNotifyClicked) {
    switch (childId) {
      case kRefreshButton:
        OnRefresh();
        break;
      case kNewButton:
        OnNew();
        // Yes and Cancel end the handling here; No has shown the Welcome page.
        return 0;
      case kSaveButton:
        if (IsRendering()) {
          RequestStop();
          return 0;
        }
        OnSave();
        break;
      case kExportButton:
        SaveProject();
        break;
      default:
        break;
    }
  }
  return CbrevPage::OnPageNotify(childId, code, a, b, c);
}

void CbrevPageSave::OnRefresh() {
  if (!g_pDocument) return;
  if (g_pDocument->renderResolution == CbrevDoc::kPrintResolution) {
    g_pDocument->SetResultImage(nullptr);
    return;
  }
  if (!m_webImage) {
    const int answer = CtxMessagePrompter().Prompt(Message(kFirstEstimateQuestion), plat::kPromptIconExclamation,
                                                   plat::kPromptButtonsYesNo, 1, -1);
    if (answer == plat::kPromptAnswerYes) RenderFinal(kWebMode);
  }
  if (!m_webImage) return;
  g_pDocument->SetResultImage(m_webImage.get());
}

void CbrevPageSave::OnNew() {
  if (!g_pDocument) return;
  const int answer = CtxMessagePrompter().Prompt(Message(kKeepImagesQuestion), plat::kPromptIconInformation,
                                                 plat::kPromptButtonsYesNoCancel, 1, -1);
  if (answer == plat::kPromptAnswerYes) {
    // The shots stay, in a fresh stitch without markers.
    plat::WindowSystem::Current().BeginWaitCursor();
    CbrevStitchRun(*g_pDocument).StartAgain();
    plat::WindowSystem::Current().EndWaitCursor();
    GoToLoadPage();
  } else if (answer == plat::kPromptAnswerNo) {
    g_pDocument->GetKernel().NewProject();
    GoToStartPage();
  }
}

void CbrevPageSave::OnSave() {
  if (!g_pDocument) return;
  CbrevDoc& doc = *g_pDocument;
  const bool print = doc.renderResolution == CbrevDoc::kPrintResolution;
  if (print) {
    const double scale = doc.GetOutputScale();
    if (!m_printImage) {
      const int answer = CtxMessagePrompter().Prompt(Message(kPrintRenderQuestion), plat::kPromptIconExclamation,
                                                     plat::kPromptButtonsYesNo, 1, -1);
      if (answer != plat::kPromptAnswerYes) return;
      RenderFinal(kPrintMode);
    } else if (scale > m_printScale) {
      m_printImage.reset();
      RenderFinal(kPrintMode);
    } else if (scale < m_printScale) {
      const int w = static_cast<int>(m_printImage->GetWidth() * scale / m_printScale);
      const int h = static_cast<int>(m_printImage->GetHeight() * scale / m_printScale);
      std::unique_ptr<ColorImage> smaller(w > 0 && h > 0 ? m_printImage->Resample(w, h) : nullptr);
      if (smaller && !smaller->IsEmpty()) {
        m_printImage = std::move(smaller);
        m_printScale = scale;
      }
    }
  } else if (!m_webImage) {
    RenderFinal(kWebMode);
  }

  ColorImage* image = print ? m_printImage.get() : m_webImage.get();
  if (!image) {
    // Cancelled or failed: the page starts again as when it was shown. A render that failed on its
    // own says so; a cancelled one needs no word.
    const bool failed = !m_renderStopped;
    Deactivate();
    Activate();
    if (failed) ShowResult(kRenderFailure);
    return;
  }
  if (!print) doc.SetResultImage(image);
  const bool movie = !print && doc.projectType != CbrevDoc::kDocument && doc.movieOutput;

  CtxFileDialog dialog;
  dialog.SetInitialFolder(CtbString(SaveFolder(doc)));
  if (movie) {
    dialog.AddFilter(CtbString("QuickTime"), CtbString("*.mov"));
    dialog.SetDefaultExtension(CtbString(".mov"));
  } else {
    dialog.AddFilter(Message(kJpegFileType), CtbString("*.jpg; *.jpeg"));
    dialog.SetDefaultExtension(CtbString(".jpg"));
  }
  if (!dialog.RunDialog(false) || dialog.GetFileCount() == 0) return;
  const std::string path = dialog.GetFileName(0).ToStdString();
  const std::string failure = WriteImage(*image, movie, path);
  if (failure.empty()) RememberSaveFolder(doc, path);
  ShowResult(failure);
}

std::string CbrevPageSave::SaveFolder(CbrevDoc& doc) {
  const std::string last = doc.outputDirectory.ToStdString();
  if (IsFolder(last)) return last;
  if (CtbDatabase* database = doc.GetKernel().GetDatabase()) {
    for (CtbMapIterator<CtbShot*> it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
      const std::string photo = it.Current()->GetImageFile().ToStdString();
      if (photo.empty()) continue;
      const std::string folder = FolderOf(photo);
      if (IsFolder(folder)) return folder;
    }
  }
  return std::string();
}

void CbrevPageSave::RememberSaveFolder(CbrevDoc& doc, const std::string& path) {
  const std::string folder = FolderOf(path);
  if (IsFolder(folder)) doc.outputDirectory = CtbString(folder);
}

std::string CbrevPageSave::WriteImage(const ColorImage& image, bool movie, const std::string& path) {
  CbrevDoc& doc = *g_pDocument;
  // The writers put the new file in place of the old one only once it is complete: the user's file
  // is never removed beforehand.
  errno = 0;
  if (movie) {
    const std::string target = EndsWithMov(path) ? path : path + ".mov";
    // The movie is made in a folder of its own (with the writer's working files) and then copied
    // over the target, so that what the target's disk refuses is known exactly.
    const std::optional<std::string> work = plat::MakeTempFolder(plat::TempFolder(), "velquin-movie-");
    if (!work) return "cannot write " + target + ": no temporary folder for the movie";
    const std::string made = *work + "/panorama.mov";
    std::string failure;
    if (doc.ExportMovieOnBand(image, CtbString(made)))
      failure = CopyOver(made, target);
    else
      failure = "cannot write " + target + ": the movie could not be made in " + *work;
    std::error_code ignored;
    std::filesystem::remove_all(*work, ignored);
    return failure;
  }
  const int quality = doc.renderResolution == CbrevDoc::kPrintResolution ? 100 : doc.jpegQuality;
  CtbJPGSaver saver(quality, false, false);
  if (saver.Save(&image, path)) return std::string();
  return WhyNotWritten(path, errno);
}

void CbrevPageSave::ShowResult(const std::string& failure) {
  CtbString text = Message(failure.empty() ? kSavedMessage : kSaveErrorMessage);
  if (!failure.empty()) text += CtbString(("\n" + failure).c_str());
  CtxMessagePrompter().Prompt(text, plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1, -1);
}

void CbrevPageSave::SaveProject() {
  if (!g_pDocument) return;
  CtxFileDialog dialog;
  dialog.AddFilter(Message(kProjectFileType), CtbString("*.tbs"));
  dialog.SetDefaultExtension(CtbString(".tbs"));
  dialog.SetInitialFolder(CtbString(SaveFolder(*g_pDocument)));
  if (!dialog.RunDialog(false) || dialog.GetFileCount() == 0) return;
  const std::string path = dialog.GetFileName(0).ToStdString();
  // The page tells the user, once, with the reason the project's writer found.
  CtbString why;
  const bool saved = g_pDocument->SaveProjectAsRecent(CtbString(path), &why);
  if (saved) RememberSaveFolder(*g_pDocument, path);
  ShowResult(saved ? std::string() : why.IsEmpty() ? "cannot write " + path : why.ToStdString());
}
