/*
 * Turns the notices that arrive during a stitch into a status line, a preview picture and a
 * decision whether to go on. Notify is the hub: it ticks the progress manager, then sorts each
 * notice by domain into progress texts, rendered images and stitch stages. The renders asked for
 * at some stages come back to Notify as rendered notices and fill m_lastRendered, the sharp colour
 * picture from which every later strip of the preview is cut. The preparing stage and the fine
 * tuning share stepIndex and stepTotal, and each sets both anew when it starts. Activate and
 * Deactivate frame a showing of the page, and the second drops the pictures of the run.
 */
#include "app/pages/CbrevPageProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevDoc.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevRenderReceiver.h"
#include "app/views/CbrevImage2DView.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "image/CtbImageFilterer.h"
#include "image/CtbPixelConversion.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "kernel/CtbDataControl.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "platform/PlatCursor.h"
#include "platform/PlatMessagePrompter.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtxMessagePrompter.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwStatic.h"

namespace {

using ColorImage = CtbImageT<CtbColor>;
using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

CtbString Message(int id) { return CtbMessageServer::GetInstance().GetMessage(id); }

// The message text itself serves as the format string, so every translation must keep places for
// two integers, in the order a, b.
CtbString Formatted(int id, int a, int b) {
  CtbString text;
  text.Format(Message(id).ToStdString().c_str(), a, b);
  return text;
}

// The image turned grey in place (its three channels each the luma).
void MakeGrey(ColorImage& image) {
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  GreyImage grey(image.GetWidth(), image.GetHeight());
  // The way through the one-channel image ends in the colour type again, because the preview and
  // CopyStrip work on colour pixels only.
  ConvertPixels(image, grey);
  ConvertPixels(grey, image);
}

// A colour copy of any image; null for none.
ColorImage* ColourCopy(const CtbImage* image) {
  if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
  // A clone even when the image has the right type already: the caller owns the result either way
  // and may change it without touching the source.
  if (auto* colour = dynamic_cast<const ColorImage*>(image)) return colour->Clone();
  auto* copy = new ColorImage(image->GetWidth(), image->GetHeight());
  ConvertPixels(*image, *copy);
  return copy;
}

}  // namespace

CbrevPageProgress::CbrevPageProgress(int width, int height) : CbrevPage(width, height) {
  Subscribe(kCmosAutoStitchDomain);
  Subscribe(kCmosRenderedDomain);
}

// Runs before the members are destroyed, so no notice can reach a page whose pictures are already
// gone.
CbrevPageProgress::~CbrevPageProgress() { UnsubscribeAll(); }

// For example, with a metric of 16 and a frame of 2 the height is 16 + 2 * 2 + 125 = 145.
int CbrevPageProgress::PreviewHeight() {
  return ClfLookAndFeel::GetMetric(1) + 2 * ClfLookAndFeel::Get().GetFrameWidth(0) + kPreviewRenderHeight;
}

void CbrevPageProgress::Layout() {
  CbrevPage::Layout();
  SetTitle(kTitle);
  SetText(kBanner, kTitle, kHeaderText);
  for (int id : {GetQuitButtonId(), GetHelpButtonId()}) {
    if (auto* button = dynamic_cast<CtwWidget*>(GetChild(id))) button->Enable(false);
  }
  const Geometry& g = GetGeometry();
  const int L = g.contentLeft, T = g.contentTop, CW = g.contentWidth, H = g.height, B = g.buttonHeight;
  const int P = PreviewHeight();

  m_status = new CtwStaticString();
  m_status->Create(this, CtbString(), CtbRect(L, T, L + CW / 3, T + 16), NextChildId());

  m_previewView = new CbrevImage2DView();
  m_previewView->quantisedZoom = false;
  m_previewView->ModifyStyle(0xB00, 0x10);
  m_previewView->Create(this, CtbRect(L, T + 20, L + CW, T + P + 20), NextChildId());
  m_previewView->Enable(false);

  // The sample area is placed from a quarter of the content width, without the content's margin.
  m_sampleView = new CbrevImage2DView();
  m_sampleView->quantisedZoom = false;
  m_sampleView->ModifyStyle(0xB00, 0);
  // The height of ten pixels is provisional; ShowSamplePicture sizes the view to the proportions
  // of each picture.
  m_sampleView->Create(this, CtbRect(CW / 4, T + P + 28, CW / 4 + CW / 2, T + P + 38), NextChildId());
  m_sampleView->Enable(false);

  m_credit = new CtwStaticString();
  m_credit->Create(this, CtbString(), CtbRect(CW / 4, T + P + 56, CW / 4 + CW / 2, T + P + 73), NextChildId());

  // Midway between T + P + 16, below the preview, and H - B. With H = 400, B = 24, T = 60 and P =
  // 145 this is 597 / 2 = 298.
  m_sampleCentreY = (H - B + T + P + 16) / 2;

  // The progress manager gets the button too, so that Notify can disable it through GetStopButton
  // when a status notice forbids cancelling.
  SetStopButton(AddButton(kCancelButton, kCancelText, 1, -1));
  // The overall percentage colours the preview while the publish page's preview renders.
  Bind(kOverallPercentId, -1);
}

int CbrevPageProgress::GetCursorId(CtbToolEvent&) { return -1; }

// Reached from the page's showing and from the progress manager's begin of a process; each call
// moves on to the next sample picture.
void CbrevPageProgress::Activate() {
  if (m_previewView) m_previewView->ShowWindow(true);
  m_dots = -1;
  // With no time recorded, the first pump of the process is served at once.
  m_lastPump.reset();
  ShowSamplePicture();
  // The base class is named because an unqualified call would land in this class's override, which
  // calls Activate again without end. Deactivate does the same with EndProcess.
  CbrevProgressMgr::BeginProcess();
}

void CbrevPageProgress::Deactivate() {
  // The page is leaving while the next one is still being made (on an X server the publish page's
  // OpenGL view takes a moment): the preview goes out of sight before it lets go of its picture,
  // since an image view paints at once when its image changes.
  if (m_previewView) m_previewView->ShowWindow(false);
  ClearPreview();
  // Without a last rendering, ShowProgressStrip and ShowValue do nothing, so the next run cannot
  // draw strips of this one.
  m_lastRendered.reset();
  CbrevProgressMgr::EndProcess();
  m_dots = -1;
}

void CbrevPageProgress::OnActivate() { Activate(); }
void CbrevPageProgress::OnDeactivate() { Deactivate(); }
void CbrevPageProgress::BeginProcess() { Activate(); }
void CbrevPageProgress::EndProcess() { Deactivate(); }

int CbrevPageProgress::OnPageNotify(int childId, int code, int, int, void*) {
  if (childId == kCancelButton && code == kCtwNotifyClicked) RequestStop();
  return 0;
}

void CbrevPageProgress::SetStatus(const CtbString& text) {
  if (!m_status) return;
  m_status->SetName(text);
  if (m_status->GetWindow()) m_status->Redraw(nullptr);
}

void CbrevPageProgress::ClearPreview() { SetPreviewImage(nullptr); }

void CbrevPageProgress::SetPreviewImage(CtbImageT<CtbColor>* image) {
  // The view goes straight from the old picture to the new one, without an empty preview between
  // (it paints at once); the old picture is let go once the view holds the new one.
  std::unique_ptr<CtbImageT<CtbColor>> previous = std::move(m_preview);
  // Taken over before the view is checked, so an image given while there is no view is still kept
  // and freed. It must not be the image already held: that one is freed when `previous` goes out
  // of scope.
  m_preview.reset(image);
  if (!m_previewView) return;
  m_previewView->SetImage(m_preview.get());
  m_previewView->ZoomToFit();
  m_previewView->Invalidate();
}

void CbrevPageProgress::ShowSamplePicture() {
  int index = static_cast<int>(RegReadDword("Sample Id", 0));
  if (index < 0 || index >= kSampleCount) index = 0;
  // Stored before the picture is loaded, so one that fails to load is not tried again at the next
  // showing. After picture 7 the setting holds 8, which the range check above turns into 0 next
  // time.
  RegWriteDword("Sample Id", static_cast<uint32_t>(index + 1));

  std::vector<uint8_t> bytes;
  if (!plat::LoadBinaryResource(kFirstSample + index, bytes) || bytes.empty()) return;
  // The image loader is given a file name, so the resource takes the way through a temporary file.
  const CtbString path = CtbPath::GetTempFileName(CtbString());
  if (path.IsEmpty()) return;
  const std::string file = path.ToStdString();
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Closing can fail too, when the last buffered bytes do not reach the disk, so a picture counts
  // as written only if both steps succeeded.
  const bool closed = std::fclose(out) == 0;

  // Up to here a failure leaves the former sample in place; from here on a failed load leaves the
  // area empty. The view lets go first because it shows the image that m_sample is about to free.
  if (m_sampleView) m_sampleView->SetImage(nullptr);
  m_sample.reset();
  if (written && closed) {
    std::unique_ptr<CtbImage> loaded(CtbImageLoaderRegistry::Shared().Load(file.c_str()));
    m_sample.reset(ColourCopy(loaded.get()));
  }
  // Reached whether or not the picture loaded, so no temporary file stays behind; m_sample is a
  // copy of its own.
  std::remove(file.c_str());
  if (!m_sample || !m_sampleView || !m_credit) return;

  const Geometry& g = GetGeometry();
  const int CW = g.contentWidth;
  const int sw = CW / 2;
  // The division is done in double, since in integers a wide picture would give 0. With CW = 480 a
  // sample of 320 x 240 gets sw = 240 and sh = 180. Around a centre of 298 its top is 298 - 90 -
  // 11 = 197, and the credit line lies at 298 + 90 + 4 - 13 = 379.
  const int sh = static_cast<int>(static_cast<double>(m_sample->GetHeight()) / m_sample->GetWidth() * sw);
  m_sampleView->SetSize(sw, sh, true);
  m_sampleView->MoveTo(CW / 4, m_sampleCentreY - sh / 2, true);
  m_sampleView->MoveBy(0, -11, true);
  m_sampleView->SetImage(m_sample.get());
  m_sampleView->ZoomToFit();

  m_credit->SetName(Message(kFirstCredit + index));
  m_credit->AdjustSize();
  m_credit->MoveTo(CW / 4, m_sampleCentreY + sh / 2 + 4, true);
  m_credit->MoveBy(0, -13, true);
}

void CbrevPageProgress::AdvanceDots() {
  // A count of -1 means that no dots are wanted; otherwise it runs from 0 to 5 and starts again
  // with the bare text.
  if (m_dots == -1 || GetElapsed() - GetHeartbeatTime() <= kHeartbeatMs) return;
  m_dots = (m_dots + 1) % 6;
  CtbString text = Message(kStitchingText);
  for (int i = 0; i < m_dots; ++i) text += CtbString(".");
  SetStatus(text);
}

void CbrevPageProgress::PumpMessages() {
  // Each pump asks the display for input, tracks the pointer and looks for windows to repaint: at
  // every one of the stitch's progress checks that cost the user more time than the stitch itself.
  // Real time, not the stopwatch: the pump must go on even where the platform clock is held still.
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (m_lastPump && now - *m_lastPump < std::chrono::milliseconds(kPumpIntervalMs)) return;
  // Noted before the pump runs, so a notice that arrives from within it returns above while the
  // interval lasts. With calls at 0, 3 and 5 ms, the first and the third are served.
  m_lastPump = now;
  CbrevPage::PumpMessages();
}

void CbrevPageProgress::Tick() {
  AdvanceDots();
  CbrevProgressMgr::Tick();
}

bool CbrevPageProgress::NeedsRotation(const CtbMatrix33& first, const CtbMatrix33& second) {
  // Turns of equal size (up to rounding) leave the result as it is.
  constexpr double kRounding = 1e-9;
  // Only the turn between the two shots counts: a turn applied in front of both cancels out in the
  // product. Angles of x = 0.5 and y = 0.1 give true, x = y = 0.3 gives false, and the signs play
  // no part.
  const CtbVect3<double> angles = MatrixToEulerZYX(first.Transpose() * second);
  return std::fabs(angles.y) < std::fabs(angles.x) - kRounding;
}

bool CbrevPageProgress::CheckPlacedShots() {
  // True means "go on", so anything that is not a panorama, or has no stitch selected, passes
  // unchecked.
  if (!g_pDocument || g_pDocument->projectType != CbrevDoc::kPanorama) return true;
  CqlkKernel& kernel = g_pDocument->GetKernel();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  if (!stitch) return true;
  if (stitch->GetShotCount() == 2) {
    CtbMapIterator<CtbShot*> it = stitch->GetShotIterator();
    const CtbMatrix33 first = it.Current()->GetCamera().GetFirstRotation();
    it.Next();
    const CtbMatrix33 second = it.Current()->GetCamera().GetFirstRotation();
    const bool was = g_pDocument->rotate;
    g_pDocument->rotate = NeedsRotation(first, second);
    // The flip is dropped only when the quarter turn goes from on to off; otherwise it stays as it
    // was.
    if (was && !g_pDocument->rotate) g_pDocument->flip = false;
  } else if (stitch->GetShotCount() > 2 && !kernel.CheckStitch(stitch)) {
    CtxMessagePrompter().Prompt(Message(kNotAssembledMessage), plat::kPromptIconExclamation, plat::kPromptButtonsOk, 1,
                                -1);
    ForceStop();
    return false;
  }
  return true;
}

void CbrevPageProgress::CopyStrip(const CtbImageT<CtbColor>& source, int columns) {
  if (!m_preview) return;
  // With source and preview both 200 x 125 and all columns asked for, 124 rows of 199 pixels are
  // copied. The limits also keep the copy inside both images when their sizes differ.
  const int rows = std::min(source.GetHeight(), m_preview->GetHeight() - 1);
  const int count = std::min({columns, source.GetWidth(), m_preview->GetWidth() - 1});
  if (count <= 0) return;
  for (int r = 0; r < rows; ++r) std::memcpy(m_preview->Row(r), source.Row(r), count * sizeof(CtbColor));
}

void CbrevPageProgress::ShowProgressStrip() {
  // Nothing to sharpen before a first rendering, nor before the fine tuning counted its steps.
  if (!m_lastRendered || !m_preview || stepTotal <= 0) return;
  const int w = m_lastRendered->GetWidth(), h = m_lastRendered->GetHeight();
  // With w = 400, 8 steps and index 3 the strip is 150 wide. The index can run past the total,
  // since one notice may add several links, hence the limit to w.
  const int x = std::min(w, static_cast<int>(static_cast<double>(w) / stepTotal * stepIndex));
  if (x <= 0) return;
  std::unique_ptr<ColorImage> strip(m_lastRendered->Crop(0, 0, x, h));
  if (!strip) return;
  // Only the cut-out is turned grey; m_lastRendered keeps its colours for ShowValue.
  MakeGrey(*strip);
  CopyStrip(*strip, x);
  Invalidate();
}

void CbrevPageProgress::Notify(CtbNotifier* notice) {
  // A hidden page drops the notice before any tick, stop check or step count.
  if (!notice || !IsWindowVisible()) return;
  Tick();
  AdvanceDots();
  if (notice->domain == kProgressDomain) {
    if (notice->type == 0) {
      CheckStop(notice);
    } else if (auto* status = dynamic_cast<CtbStatusNotifier*>(notice); status && notice->type == 1) {
      if (status->m_textSet) SetStatus(status->m_text);
      if (status->m_noCancel && GetStopButton()) GetStopButton()->Enable(false);
      if (GetWindow()) Redraw(nullptr);
    }
    return;
  }
  if (notice->domain == kCmosRenderedDomain) {
    auto* rendered = dynamic_cast<CmosImageRenderedNotifier*>(notice);
    // Only renders without a destination belong to this preview; the publish page takes those made
    // for it.
    if (!rendered || notice->type != 1 || g_renderDestination != CbrevRenderReceiver::kNoDestination) return;
    // A render that produced nothing leaves the previous rendering and preview as they were.
    std::unique_ptr<ColorImage> copy(ColourCopy(rendered->image));
    if (!copy) return;
    m_lastRendered = std::move(copy);
    std::unique_ptr<ColorImage> grey(m_lastRendered->Clone());
    MakeGrey(*grey);
    CtbImageFilterer_Impl<CtbColor> filterer;
    SetPreviewImage(filterer.Blur(*grey, 1.0f));
    return;
  }
  if (notice->domain != kCmosAutoStitchDomain) return;
  switch (notice->type) {
    case 0:
      if (auto* start = dynamic_cast<CmosAutoEngineStartNotifier*>(notice)) {
        stepTotal = start->count;
        stepIndex = 1;
        SetStatus(Formatted(kPreparingText, stepIndex, stepTotal));
        if (GetWindow()) Redraw(nullptr);
      }
      break;
    case 1:
      // With a total of 3 the line starts at 1/3, two notices bring it to 3/3, and the next one
      // switches to the stitching text and sets the dots going.
      ++stepIndex;
      if (stepIndex > stepTotal) {
        SetStatus(Message(kStitchingText));
        m_dots = 0;
      } else {
        SetStatus(Formatted(kPreparingText, stepIndex, stepTotal));
      }
      if (GetWindow()) Redraw(nullptr);
      break;
    case 2:
      // A stitch stopped by the check gets no preview render.
      if (CheckPlacedShots() && g_pDocument) g_pDocument->RenderPreview(kPreviewRenderHeight, 0, false);
      break;
    case 3:
      if (auto* adjusted = dynamic_cast<CmosAutoAdjustStitchNotifier*>(notice)) {
        if (g_pDocument) {
          g_pDocument->closed = adjusted->closing != 0;
          g_pDocument->RenderPreview(kPreviewRenderHeight, 0, true);
        }
      }
      break;
    case 4:
      if (auto* question = dynamic_cast<CmosAutoPromptForceCloseNotifier*>(notice)) {
        const int answer = CtxMessagePrompter().Prompt(Message(kForceCloseQuestion), plat::kPromptIconInformation,
                                                       plat::kPromptButtonsYesNo, 1, -1);
        // Any other answer leaves the notice's own default standing.
        if (answer == plat::kPromptAnswerYes) question->answer = true;
      }
      break;
    case 5:
      if (auto* complete = dynamic_cast<CmosAutoCompleteStitchNotifier*>(notice)) {
        // The dots must be off before the new text is set, or the next beat would write the
        // stitching text over it.
        m_dots = -1;
        SetStatus(Message(kFineTuningText));
        if (GetWindow()) Redraw(nullptr);
        stepTotal = complete->total;
        stepIndex = 0;
      }
      break;
    case 6:
      ++stepIndex;
      ShowProgressStrip();
      break;
    case 7:
      if (auto* links = dynamic_cast<CmosAutoLinksClosedNotifier*>(notice)) {
        // One notice can stand for several links: at index 4 of 10, a count of 3 moves the strip
        // to 7/10 of the width.
        stepIndex += links->count;
        ShowProgressStrip();
      }
      break;
    case 8:
      if (g_pDocument) g_pDocument->RenderPreview(kPreviewRenderHeight, 0, true);
      // The render's own notice has just replaced the last rendered image; without one there is
      // nothing to show sharp.
      if (m_lastRendered) {
        ColorImage* sharp = m_lastRendered->Clone();
        MakeGrey(*sharp);
        SetPreviewImage(sharp);
      }
      break;
    default:
      break;
  }
}

void CbrevPageProgress::ShowValue() {
  if (g_renderDestination != CbrevRenderReceiver::kPreview || !m_lastRendered) return;
  const CtbDataControl* control = GetDataControl();
  if (!control || control->IsUnanswered() || !control->HasInt() || control->GetInt() == 0) return;
  const int p = control->GetInt();
  const int w = m_lastRendered->GetWidth(), h = m_lastRendered->GetHeight();
  // At 25 percent of a 400 pixel wide rendering the first 100 columns take their colours; a value
  // above 100 stops at the full width.
  const int x = std::min(w, static_cast<int>(w * p * 0.01));
  if (x <= 0) return;
  std::unique_ptr<ColorImage> strip(m_lastRendered->Crop(0, 0, x, h));
  if (!strip) return;
  CopyStrip(*strip, x);
  if (GetWindow()) Redraw(nullptr);
}
