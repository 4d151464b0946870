// Loading image files as shots of the project.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "app/kernel/CqlkLoadAbortedNotifier.h"
#include "app/kernel/CqlkQuiltorKernel.h"
#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CshotKernel.h"
#include "stitch/CqlStitchingComputationBasic.h"

namespace {

// Overlay modes that the size and depth rules pass over.
constexpr int kLoadedOverlayMode = 2;
constexpr int kOtherOverlayMode = 3;
// The shot pixel format that accepts grey and colour at 8 and 16 bits a channel.
constexpr int kPhotographPixelFormat = 9;

// Sets one camera value on every frame of the shot.
template <class F>
void ForEveryFrame(CtbShot& shot, F&& set) {
  shot.ForEachCameraFrame([&](int frame) { set(shot.GetCamera(), frame); });
}

}  // namespace

void CqlkQuiltorKernel::Inform(const CtbString& text) {
  CtbMessagePromptNotifier prompt(text, plat::kPromptIconInformation, plat::kPromptButtonsOk);
  CtbPublisher::Publish(&prompt);
}

void CqlkQuiltorKernel::PublishStatus(const CtbString& text1, const CtbString& text2, bool third) {
  CtbStatusNotifier status;
  if (!text1.IsEmpty()) status.SetText(text1);
  status.SetText2(text2);
  if (third) status.SetText3(CtbString());
  CtbPublisher::Publish(&status);
}

void CqlkQuiltorKernel::LoadImages(const std::list<CtbString>& files, int pixelType, bool overlay) {
  const int n = int(files.size());
  if (n == 0) return;
  m_otherSizeFiles.clear();
  m_warnDepth = 1;
  const CtbString label = n == 1 ? FormatMessageText(kLoadShotMessage, {CtbPath::GetFileName(files.front())})
                                 : FormatMessageText(kLoadShotsMessage, {n});
  BeginActionGroup(label);
  if (n == 1) {
    const int r = LoadShot(files.front(), pixelType, overlay);
    if (r < -1) {
      CqlkLoadAbortedNotifier aborted({-r});
      Publish(&aborted);
    }
    EndActionGroup();
    WarnOfOtherSizes();
    return;
  }
  // The photos of another size than the one kept are passed over unread.
  std::vector<bool> otherSize(files.size(), false);
  if (!overlay) otherSize = FilesOfAnotherSize(files);
  std::set<int32_t> loaded;
  int i = 1;
  size_t k = 0;
  for (const CtbString& file : files) {
    BeginPhase(i++);
    if (otherSize[k++]) {
      m_otherSizeFiles.push_back(CtbPath::GetFileName(file));
      UpdatePercent();
      continue;
    }
    const int r = LoadShot(file, pixelType, overlay);
    if (r < 0) {
      if (r != -1) loaded.insert(-r);
      CancelActionGroup();
      CqlkLoadAbortedNotifier aborted(loaded);
      Publish(&aborted);
      return;
    }
    if (r > 0) loaded.insert(r);
    UpdatePercent();
  }
  EndActionGroup();
  WarnOfOtherSizes();
}

std::vector<bool> CqlkQuiltorKernel::FilesOfAnotherSize(const std::list<CtbString>& files) {
  std::vector<bool> other(files.size(), false);
  // The photos' own sizes, from their headers where their format tells it so; a file whose size
  // cannot be read goes through the load as any other, which says why it does not load.
  std::vector<std::pair<int, int>> sizes;
  for (const CtbString& file : files) {
    int w = 0, h = 0;
    const CtbString path = CtbPath::MakeAbsoluteAsReached(file);
    if (!CtbImageLoaderRegistry::Shared().ReadSize(path.ToStdString().c_str(), w, h) || w <= 0 || h <= 0) w = h = 0;
    sizes.emplace_back(w, h);
  }
  // The photographs already loaded keep their size. Else the one most of the files share is kept,
  // on a tie the first one's: a single photo of another size that comes first (a smaller picture
  // among the photos, whose name sorts first) must not leave out all the others.
  std::pair<int, int> kept(0, 0);
  if (!LoadedPhotographSize(kept.first, kept.second)) {
    int most = 0;
    for (const std::pair<int, int>& size : sizes) {
      if (size.first == 0) continue;
      const int count = int(std::count(sizes.begin(), sizes.end(), size));
      if (count > most) {
        most = count;
        kept = size;
      }
    }
  }
  if (kept.first == 0) return other;
  for (size_t k = 0; k < sizes.size(); ++k) other[k] = sizes[k].first != 0 && sizes[k] != kept;
  return other;
}

bool CqlkQuiltorKernel::LoadedPhotographSize(int& width, int& height) {
  for (CtbMapIterator<CtbShot*> shots = GetDatabase()->GetShotIterator(); !shots.IsDone(); shots.Next()) {
    CtbShot* shot = shots.Current();
    if (shot->GetOverlayMode() == kLoadedOverlayMode || shot->GetOverlayMode() == kOtherOverlayMode) continue;
    // The photos' own sizes, not the sizes they are recorded or kept at.
    CtbImageSequence* sequence = shot->GetImageSequence();
    width = sequence ? sequence->GetWidth() : shot->GetWidth();
    height = sequence ? sequence->GetHeight() : shot->GetHeight();
    return true;
  }
  return false;
}

void CqlkQuiltorKernel::WarnOfOtherSizes() {
  if (m_otherSizeFiles.empty()) return;
  // Each file left out by its name, one a line under the warning.
  CtbString text = CtbMessageServer::GetInstance().GetMessage(kSizeWarningMessage);
  for (const CtbString& name : m_otherSizeFiles) text += CtbString("\n") + name;
  m_otherSizeFiles.clear();
  Inform(text);
}

int CqlkQuiltorKernel::FailLoad(CtbShot* unfiled, int value) {
  delete unfiled;
  CancelMacro();
  return value;
}

bool CqlkQuiltorKernel::MatchesLoadedShots(CtbShot& shot, int width, int height) {
  int w0 = 0, h0 = 0;
  if (!LoadedPhotographSize(w0, h0)) return true;
  if (w0 == width && h0 == height) {
    const bool sixteen = shot.GetBitsPerChannel() == 16;
    if (sixteen != (m_16BitImages != 0)) {
      if (m_warnDepth) {
        Inform(CtbMessageServer::GetInstance().GetMessage(kDepthWarningMessage));
        m_warnDepth = 0;
      }
      return false;
    }
    return true;
  }
  // Named in one warning once the load is over.
  m_otherSizeFiles.push_back(CtbPath::GetFileName(shot.GetImageFile()));
  return false;
}

void CqlkQuiltorKernel::KeepImageAtRecordedSize(CtbShot& shot) {
  CtbImageSequence* sequence = shot.GetImageSequence();
  if (!sequence) return;
  const int64_t kept = int64_t(shot.GetWidth()) * shot.GetHeight();
  // A photo recorded at its own size, or enlarged to the working size, is kept as its file holds it.
  if (shot.GetWidth() > 0 && shot.GetHeight() > 0 && kept < int64_t(sequence->GetWidth()) * sequence->GetHeight())
    sequence->SetDeliveredSize(shot.GetWidth(), shot.GetHeight());
  else
    sequence->SetDeliveredSize(0, 0);
}

int CqlkQuiltorKernel::LoadShot(const CtbString& given, int pixelType, bool overlay) {
  // The shot names its photo absolutely: the project that records it may be saved anywhere. Its
  // ".." are climbed as the file system climbs them: the shot names the file that opens, and no
  // project names it through a folder on the way ("/a/start/../photos/x.jpg" as "../start/../...").
  const CtbString path = CtbPath::MakeAbsoluteAsReached(given);
  CtbDatabase* database = GetDatabase();
  if (!database || !m_shotKernel) return 0;
  const CtbString name = CtbPath::GetFileName(path);
  PublishStatus(FormatMessageText(kAddingImageMessage, {name}),
                CtbMessageServer::GetInstance().GetMessage(kLoadingImageMessage), true);
  BeginMacro();

  auto* shot = new CtbShot();
  shot->SetOverlayMode(overlay ? kLoadedOverlayMode : 0);
  InitShotFieldModes(shot);
  // Grey and colour photographs keep their 8 or 16 bits a channel: the depth rule and the
  // 16-bit render depend on it.
  shot->SetImagePixelFormat(kPhotographPixelFormat);
  // A photo some of whose pixels are not in its file (a copy broken off a camera card, corrupt data)
  // loads as the library completes it, with what it made up in place of the missing pixels (grey
  // below a break); taken in, that would go into the panorama. It is refused as one that does not
  // load at all. The read that loads the photo tells it: the file is read once.
  // Reduced to the working size, the photo is decoded near that size to begin with (a JPEG's
  // scaled decode) and never held whole.
  if (IsReducingWorkingSize()) shot->SetOpeningSize(WorkingSize);
  if (!shot->SetImageFile(path, pixelType) ||
      shot->GetImageSequence()->MissesPixels(shot->GetImageSequence()->GetFirstFrame())) {
    Inform(FormatMessageText(kLoadErrorMessage, {name}));
    return FailLoad(shot, 0);
  }
  const int fullWidth = shot->GetWidth(), fullHeight = shot->GetHeight();
  // An image without pixels is refused before any working size is taken from it.
  if (fullWidth <= 0 || fullHeight <= 0) {
    Inform(FormatMessageText(kLoadErrorMessage, {name}));
    return FailLoad(shot, 0);
  }
  int w = fullWidth, h = fullHeight;
  if (IsReducingWorkingSize()) {
    WorkingSize(fullWidth, fullHeight, w, h);
    shot->SetImageSize(w, h);
    // The stitch sees the photo at this size alone: the shot keeps it so, and what wants the
    // photo's own pixels reads its file again.
    KeepImageAtRecordedSize(*shot);
  }
  if (w <= 0 || h <= 0) {
    Inform(FormatMessageText(kLoadErrorMessage, {name}));
    return FailLoad(shot, 0);
  }

  const bool firstPhotograph = [&] {
    for (CtbMapIterator<CtbShot*> shots = database->GetShotIterator(); !shots.IsDone(); shots.Next()) {
      const int mode = shots.Current()->GetOverlayMode();
      if (mode != kLoadedOverlayMode && mode != kOtherOverlayMode) return false;
    }
    return true;
  }();
  if (!overlay) {
    if (!firstPhotograph) {
      if (!MatchesLoadedShots(*shot, fullWidth, fullHeight)) return FailLoad(shot, 0);
    } else {
      if (CtbCameraDevice* device = GetSelectedCameraDevice()) {
        double filmWidth = 0, filmHeight = 0;
        FilmBackForImage(w, h, filmWidth, filmHeight);
        m_shotKernel->ChangeFilmBack(device->id, device->GetFilmbackState(), filmWidth, filmHeight);
      }
      m_16BitImages = shot->GetBitsPerChannel() == 16 ? 1 : 0;
    }
  }
  if (!ContinueProcess()) return FailLoad(shot, -1);

  shot->CreateFrames();
  shot->GetCamera().SetCameraDeviceId(GetSelectedCameraDeviceId());
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch && database->GetShotIterator().IsDone() && stitch->focal == 0.0) {
    if (CtbCameraDevice* device = GetSelectedCameraDevice())
      stitch->focal = w >= h ? w / device->GetFilmbackWidth() * m_defaultFocal
                             : h / device->GetFilmbackHeight() * m_defaultFocal;
  }
  const double focal = stitch ? stitch->focal : 0.0;
  const double distortion = stitch ? stitch->distortion : 0.0;
  ForEveryFrame(*shot, [&](CtbCamera& camera, int frame) {
    camera.SetCentre(CtbVect3<double>(0, 0, 0), frame);
    camera.SetFocal(focal, frame);
    camera.SetAspect(1.0, frame);
    camera.SetPrincipalPoint(w * 0.5, h * 0.5, frame);
    camera.SetDistortion(distortion, frame);
    camera.SetRotation(CtbMatrix33(), frame);
  });
  if (CtbPreferences* preferences = GetPreferences())
    shot->SetEqualizationFactor(float(preferences->GetEqualization()));
  else
    shot->SetEqualizationFactor(0.7f);
  shot->CreateMask();
  if (!ContinueProcess()) return FailLoad(shot, -1);

  shot->SetLevelCount(CqlStitchingComputationBasic::ComputePyramidLevelCount(w, h));
  const int id = m_shotKernel->AddShot(shot);
  // A shot the database could not file went with its action.
  if (id == -1) return FailLoad(nullptr, 0);
  PublishStatus(CtbString(), CtbMessageServer::GetInstance().GetMessage(kPreparingImageMessage), false);
  if (!ContinueProcess()) return FailLoad(nullptr, -id);
  EndMacro();
  return id;
}
