#include "ui/CtbImageStrip.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/CtbCacheManager.h"
#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferenceNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbPreferencesKernel.h"
#include "kernel/CtbSubKernel.h"
#include "mosaic/CshotKernelNotifiers.h"
#include "platform/GdiResources.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbTextCut.h"
#include "ui/CtbThumbnail.h"
#include "ui/CtxWnd.h"

namespace {

int FloorDiv(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / b)); }

CtbColor SysColor(int index) {
  const plat::ColorRef c = plat::GetSysColor(index);
  return CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c));
}

// The orientation that undoes a shot orientation: the quarter turns undo each other, the half
// turn and the mirrors undo themselves.
int InverseOrientation(int code) {
  if (code == 1) return 2;
  if (code == 2) return 1;
  return code;
}

}  // namespace

CtbImageStrip::CtbImageStrip() {
  Subscribe(kCtbSelectionDomain);
  Subscribe(kCtbDatabaseDomain, 1);
  Subscribe(kCtbDatabaseDomain, 4);
  for (const int type : {kCtbShotAdded, kCtbShotReleased, kCtbShotSequenceChanged, kCtbShotTransformationChanged})
    Subscribe(kCtbShotDomain, type);
  Subscribe(kCtbPreferencesDomain, 3);
  Subscribe(kCtbPreferencesDomain, 5);
}

CtbImageStrip::~CtbImageStrip() { UnsubscribeAll(); }

CtbThumbnail* CtbImageStrip::GetThumbnail(int shotId) const {
  const auto found = m_thumbnails.find(shotId);
  return found == m_thumbnails.end() ? nullptr : found->second.get();
}

bool CtbImageStrip::IsShotShown(int) { return true; }

CtbShot* CtbImageStrip::GetShot(int shotId) {
  CtbSubKernel* kernel = GetKernel();
  CtbDatabase* database = kernel && kernel->GetMainKernel() ? kernel->GetDatabase() : nullptr;
  return database ? database->GetShot(shotId) : nullptr;
}

CtbMapIterator<CtbShot*> CtbImageStrip::GetShotIterator() {
  CtbSubKernel* kernel = GetKernel();
  CtbDatabase* database = kernel && kernel->GetMainKernel() ? kernel->GetDatabase() : nullptr;
  if (database) return database->GetShotIterator();
  return CtbMapIterator<CtbShot*>(nullptr);
}

void CtbImageStrip::ClearSelection(int kind) {
  CtbSubKernel* kernel = GetKernel();
  if (kernel && kernel->GetMainKernel()) kernel->GetMainKernel()->ClearSelectionOfKind(kind);
}

void CtbImageStrip::AddToSelection(int shotId) {
  CtbSubKernel* kernel = GetKernel();
  if (kernel && kernel->GetMainKernel()) kernel->GetMainKernel()->AddToSelection(shotId);
}

bool CtbImageStrip::IsSelected(int shotId) {
  CtbSubKernel* kernel = GetKernel();
  return kernel && kernel->GetMainKernel() && kernel->GetMainKernel()->IsSelected(shotId);
}

CtbImage* CtbImageStrip::AcquireShotImage(int shotId) {
  CtbShot* shot = GetShot(shotId);
  CtbImage* image = shot ? shot->GetImage(CtbShot::kFirstFrame) : nullptr;
  if (!image) return nullptr;
  const int id = CtbCacheManager::Global().FindId(image);
  if (id >= 0) CtbCacheManager::Global().Lock(id);
  return image;
}

void CtbImageStrip::ReleaseShotImage(CtbImage* image) {
  if (image && CtbCacheManager::Global().FindId(image) >= 0) CtbCacheManager::Global().Unlock(image);
}

int CtbImageStrip::ReadThumbnailSize() {
  CtbPreferencesKernel* preferences = GetPreferencesKernel();
  const int size = preferences ? preferences->GetPreferences()->Get2DTextureSize() : kDefaultThumbnailSize;
  return size > 0 ? size : kDefaultThumbnailSize;
}

CtbColor CtbImageStrip::GetBackgroundColor() {
  CtbColor color(128, 128, 128);
  if (CtbPreferencesKernel* preferences = GetPreferencesKernel()) preferences->GetPreferences()->Get2DBkColor(color);
  return color;
}

bool CtbImageStrip::MakeThumbnail(CtbThumbnail& thumbnail, int shotId) {
  CtbShot* shot = GetShot(shotId);
  if (!shot) return false;
  m_thumbnailSize = ReadThumbnailSize();
  if (CtbImage* picture = thumbnail.GetImage();
      picture && std::max(picture->GetWidth(), picture->GetHeight()) >= m_thumbnailSize) {
    thumbnail.MakeImage(nullptr, m_thumbnailSize, 0);
    return true;
  }
  CtbImage* image = AcquireShotImage(shotId);
  if (!image) return false;
  thumbnail.MakeImage(image, m_thumbnailSize, shot->GetViewUp());
  ReleaseShotImage(image);
  return thumbnail.HasImage();
}

int CtbImageStrip::FindFreeColumnX(int x0, int step, int bandTop, int bandBottom) {
  const int middle = (bandTop + bandBottom) / 2;
  std::set<int> taken;
  for (const auto& [id, thumbnail] : m_thumbnails) {
    if (!IsShotShown(id)) continue;
    const CtbRect& r = thumbnail->GetRect();
    if (r.bottom > middle && r.top < bandBottom) {
      for (int n = 0; n * step < r.right - x0; ++n) taken.insert(n);
    } else if (bandTop < r.bottom + m_labelHeight && r.top < middle) {
      taken.insert(FloorDiv(r.left, step));
      taken.insert(FloorDiv(r.right - x0, step));
    }
  }
  int n = 0;
  while (taken.count(n)) ++n;
  return x0 + step * n;
}

void CtbImageStrip::PlaceThumbnail(CtbThumbnail& thumbnail) {
  const CtbImage* picture = thumbnail.GetImage();
  if (!picture) return;
  const int width = picture->GetWidth(), height = picture->GetHeight();
  const int cellWidth = m_naturalSize ? width : m_thumbnailSize;
  const int cellHeight = m_naturalSize ? height : m_thumbnailSize;
  const int step = cellWidth + m_margin;
  const int pitch = m_margin + m_labelHeight + cellHeight;
  CtbRect client;
  if (CtxWnd* window = GetStripWindow()) window->GetClientRect(client);
  const int contentWidth = client.Width();
  int top = m_margin;
  int x = m_margin;
  for (;;) {
    x = FindFreeColumnX(m_margin, step, top, top + pitch);
    const bool fits = x + step < contentWidth || (m_thumbnailSize >= contentWidth && x - m_margin < contentWidth);
    // A row without a picture takes it whatever the width, or no row ever would.
    if (fits || x == m_margin) break;
    top += pitch;
  }
  int y = top;
  if (!m_naturalSize) {
    x += (m_thumbnailSize - width) / 2;
    y += (m_thumbnailSize - height) / 2;
  }
  thumbnail.SetRect(x, y, x + width, y + height);
  m_extentWidth = std::max(m_extentWidth, x + width);
  m_extentHeight = std::max(m_extentHeight, y + height);
}

void CtbImageStrip::UpdateViewSize() {
  CtxWnd* window = GetStripWindow();
  if (!window) return;
  window->SetViewSize(static_cast<int>(m_margin + m_extentWidth * m_zoom),
                      static_cast<int>(m_margin + m_extentHeight * m_zoom + m_labelHeight));
}

void CtbImageStrip::StorePosition(int shotId, int top, int left) {
  if (CtbShot* shot = GetShot(shotId))
    shot->SetRowColumn(static_cast<double>(top) / m_thumbnailSize, static_cast<double>(left) / m_thumbnailSize);
}

bool CtbImageStrip::PlaceFromShot(int shotId) {
  CtbShot* shot = GetShot(shotId);
  if (!shot) return false;
  double row = 0, column = 0;
  shot->GetRowColumn(row, column);
  if (row == 0 || column == 0) {
    AddThumbnail(shotId);
    return false;
  }
  CtbThumbnail* thumbnail = GetThumbnail(shotId);
  if (!thumbnail) {
    auto made = std::make_unique<CtbThumbnail>();
    if (!MakeThumbnail(*made, shotId)) return false;
    thumbnail = made.get();
    m_thumbnails[shotId] = std::move(made);
  }
  const int left = static_cast<int>(column * m_thumbnailSize);
  const int top = static_cast<int>(row * m_thumbnailSize);
  const CtbImage* picture = thumbnail->GetImage();
  const int width = picture ? picture->GetWidth() : 0, height = picture ? picture->GetHeight() : 0;
  thumbnail->SetRect(left, top, left + width, top + height);
  RecomputeExtent();
  return true;
}

void CtbImageStrip::AddThumbnail(int shotId) {
  if (GetThumbnail(shotId)) return;
  auto thumbnail = std::make_unique<CtbThumbnail>();
  if (!MakeThumbnail(*thumbnail, shotId)) return;
  PlaceThumbnail(*thumbnail);
  CtbThumbnail& placed = *thumbnail;
  m_thumbnails[shotId] = std::move(thumbnail);
  UpdateViewSize();
  ScrollToThumbnail(placed);
}

bool CtbImageStrip::RemoveThumbnail(int shotId) {
  const auto found = m_thumbnails.find(shotId);
  if (found == m_thumbnails.end()) return false;
  found->second->FreeImage();
  m_thumbnails.erase(found);
  RecomputeExtent();
  return true;
}

void CtbImageStrip::ClearThumbnails(bool recompute) {
  m_thumbnails.clear();
  if (recompute) RecomputeExtent();
}

void CtbImageStrip::AddAllThumbnails() {
  for (CtbMapIterator<CtbShot*> it = GetShotIterator(); !it.IsDone(); it.Next()) AddThumbnail(it.GetKey());
  RecomputeExtent();
}

void CtbImageStrip::RebuildAll() {
  OnBeforeRebuild();
  for (auto& [id, thumbnail] : m_thumbnails) MakeThumbnail(*thumbnail, id);
  OnAfterRebuild();
}

void CtbImageStrip::RecomputeExtent() {
  m_extentWidth = 0;
  m_extentHeight = 0;
  for (const auto& [id, thumbnail] : m_thumbnails) {
    if (!IsShotShown(id)) continue;
    m_extentWidth = std::max(m_extentWidth, static_cast<int>(thumbnail->GetRect().right));
    m_extentHeight = std::max(m_extentHeight, static_cast<int>(thumbnail->GetRect().bottom));
  }
  UpdateViewSize();
}

void CtbImageStrip::Layout() {
  m_extentWidth = 0;
  m_extentHeight = 0;
  std::map<int, std::unique_ptr<CtbThumbnail>> previous;
  previous.swap(m_thumbnails);
  for (CtbMapIterator<CtbShot*> it = GetShotIterator(); !it.IsDone(); it.Next()) {
    const int id = it.GetKey();
    const auto found = previous.find(id);
    if (found == previous.end()) {
      if (IsShotShown(id)) AddThumbnail(id);
      continue;
    }
    std::unique_ptr<CtbThumbnail> thumbnail = std::move(found->second);
    previous.erase(found);
    thumbnail->SetRect(0, 0, 0, 0);
    // Placed before it goes back into the map, so that its own empty rectangle blocks no column.
    if (IsShotShown(id)) {
      PlaceThumbnail(*thumbnail);
      StorePosition(id, 0, 0);
    }
    m_thumbnails[id] = std::move(thumbnail);
  }
  RecomputeExtent();
  RedrawStrip();
}

void CtbImageStrip::ScrollToThumbnail(const CtbThumbnail& thumbnail) {
  CtxWnd* window = GetStripWindow();
  if (!window) return;
  CtbRect client;
  window->GetClientRect(client);
  const CtbRect r = Zoomed(thumbnail.GetRect());
  const int right = r.right, bottom = r.bottom + m_labelHeight;
  const int x = right >= 0 && right <= client.Width() ? 0 : std::max(0, right + m_margin - client.Width());
  const int y = bottom >= 0 && bottom <= client.Height() ? 0 : std::max(0, bottom + m_margin - client.Height());
  window->ScrollTo(CtbPoint(x, y));
}

void CtbImageStrip::EnsureVisible(int shotId) {
  if (CtbThumbnail* thumbnail = GetThumbnail(shotId)) ScrollToThumbnail(*thumbnail);
}

CtbRect CtbImageStrip::Zoomed(const CtbRect& r) const {
  return CtbRect(static_cast<int>(r.left * m_zoom), static_cast<int>(r.top * m_zoom),
                 static_cast<int>(r.right * m_zoom), static_cast<int>(r.bottom * m_zoom));
}

CtbRect CtbImageStrip::HitRect(const CtbRect& r) const {
  CtbRect hit = Zoomed(r);
  hit.bottom += m_labelHeight + 2;
  return hit;
}

bool CtbImageStrip::GetThumbnailRect(int shotId, CtbRect& rect) {
  const CtbThumbnail* thumbnail = GetThumbnail(shotId);
  if (!thumbnail) return false;
  rect = Zoomed(thumbnail->GetRect());
  return true;
}

void CtbImageStrip::MoveThumbnail(int shotId, const CtbRect& zoomed) {
  CtbThumbnail* thumbnail = GetThumbnail(shotId);
  if (!thumbnail) return;
  const CtbRect old = thumbnail->GetRect();
  const CtbRect moved(static_cast<int>(zoomed.left / m_zoom), static_cast<int>(zoomed.top / m_zoom),
                      static_cast<int>(zoomed.right / m_zoom), static_cast<int>(zoomed.bottom / m_zoom));
  thumbnail->SetRect(moved);
  StorePosition(shotId, moved.top, moved.left);
  const bool wasOnEdge = old.right == m_extentWidth || old.bottom == m_extentHeight;
  const bool passesEdge = moved.right > m_extentWidth || moved.bottom > m_extentHeight;
  if (wasOnEdge || passesEdge) RecomputeExtent();
}

void CtbImageStrip::SetThumbnailScale(double factor) {
  for (auto& [id, thumbnail] : m_thumbnails) thumbnail->Scale(factor);
  RecomputeExtent();
}

void CtbImageStrip::ZoomInBy(double percent) {
  m_zoom *= 1 + percent * 0.01;
  UpdateViewSize();
}

void CtbImageStrip::ZoomOutBy(double percent) {
  m_zoom /= 1 + percent * 0.01;
  UpdateViewSize();
}

CtbImage* CtbImageStrip::CloneThumbnailImage(int shotId) {
  const CtbThumbnail* thumbnail = GetThumbnail(shotId);
  return thumbnail && thumbnail->GetImage() ? thumbnail->GetImage()->Clone() : nullptr;
}

void CtbImageStrip::ToggleAutoLayout() {
  m_autoLayout = !m_autoLayout;
  if (m_autoLayout) Layout();
}

void CtbImageStrip::SetShowLabels(bool show) {
  m_showLabels = show;
  if (!show) m_labelHeight = 0;
}

int CtbImageStrip::HitStrip(const CtbPoint& point, std::vector<int>& ids) {
  CtxWnd* window = GetStripWindow();
  const CtbPoint p = window ? window->ClientToContent(point) : point;
  int last = 0;
  for (const auto& [id, thumbnail] : m_thumbnails) {
    if (!IsShotShown(id) || !HitRect(thumbnail->GetRect()).PtInRect(p)) continue;
    ids.push_back(id);
    last = id;
  }
  return last;
}

void CtbImageStrip::SelectInRect(const CtbRect& rect) {
  if (!m_additiveRubberBand) ClearSelection(kShotKind);
  CtbRect band = rect;
  band.NormalizeRect();
  if (!(band == CtbRect(0, 0, 0, 0))) {
    if (band.Width() == 0) band.right = band.left + 1;
    if (band.Height() == 0) band.bottom = band.top + 1;
  }
  for (const auto& [id, thumbnail] : m_thumbnails) {
    if (!IsShotShown(id)) continue;
    const CtbRect meet = HitRect(thumbnail->GetRect()).Intersect(band);
    if (meet.Width() > 0 && meet.Height() > 0) AddToSelection(id);
  }
}

void CtbImageStrip::DrawStrip(Ctb2DDraw& draw) {
  if (m_showLabels) {
    draw.SetFont(CtbFont(CtbString("Arial"), m_thumbnailSize < 96 ? 8 : 10, 0));
    m_labelHeight = draw.GetTextExtent("Gg").cy;
  } else {
    m_labelHeight = 0;
  }
  const CtbColor highlight = SysColor(plat::kColorHighlight);
  const CtbColor highlightText = SysColor(plat::kColorHighlightText);
  const CtbColor black(0, 0, 0);
  CtbRect visible;
  CtxWnd* window = GetStripWindow();
  if (window) {
    window->GetClientRect(visible);
    visible = CtbPane::ClientToContentRect(window, visible);
  }
  for (CtbMapIterator<CtbShot*> it = GetShotIterator(); !it.IsDone(); it.Next()) {
    const int id = it.GetKey();
    const CtbThumbnail* thumbnail = GetThumbnail(id);
    if (!thumbnail || !IsShotShown(id)) continue;
    const CtbRect r = Zoomed(thumbnail->GetRect());
    const bool selected = IsSelected(id);
    if (const CtbImage* picture = thumbnail->GetImage())
      draw.BlitImageClipped(r.left, r.top, r.Width(), r.Height(), 0, 0, picture->GetWidth(), picture->GetHeight(),
                            picture, visible, Ctb2DDraw::kBlitCopy);
    if (m_showLabels) {
      const CtbString label = CtbPath::GetFileName(it.Current()->GetImageFile());
      const CtbRect box(r.left, r.bottom + 1, r.right, r.bottom + m_labelHeight + 2);
      draw.SetBrush(CtbBrush(selected ? highlight : CtbColor(255, 255, 255)));
      draw.FillRect(box);
      draw.SetTextColor(selected ? highlightText : black);
      // A name wider than its picture (a long one, or a shorter one under a portrait) is cut in
      // its middle: the photos of a set differ at the end of their names, which a cut at the end
      // (or both ends, centred) would take from each alike. It starts at the picture's left edge.
      const char* text = static_cast<const char*>(label);
      if (draw.GetTextExtent(text).cx > box.Width()) {
        const CtbString cut = CutInMiddle(label, box.Width(), [&draw](const CtbString& part) {
          return draw.GetTextExtent(static_cast<const char*>(part)).cx;
        });
        draw.MoveTo(box.left, r.bottom + 1);
        draw.DrawTextClipped(static_cast<const char*>(cut), box, 0, 0);
      } else {
        draw.MoveTo((r.left + r.right) / 2, r.bottom + 1);
        draw.DrawTextClipped(text, box, 2, 0);
      }
      draw.SetTextColor(black);
    }
    if (selected) {
      draw.SetPen(CtbPen(2, highlight));
      draw.FrameRect(r);
    }
  }
}

void CtbImageStrip::OnStripResized() {
  if (m_autoLayout) Layout();
}

void CtbImageStrip::RedrawStrip() {
  CtxWnd* window = GetStripWindow();
  if (window && window->GetWindow()) window->Redraw(nullptr);
}

void CtbImageStrip::OnTransformationChanged(int shotId, int oldCode) {
  CtbThumbnail* thumbnail = GetThumbnail(shotId);
  CtbShot* shot = GetShot(shotId);
  if (!thumbnail || !thumbnail->GetImage() || !shot) return;
  const int oldWidth = thumbnail->GetImage()->GetWidth(), oldHeight = thumbnail->GetImage()->GetHeight();
  thumbnail->ApplyOrientation(InverseOrientation(oldCode));
  thumbnail->ApplyOrientation(shot->GetViewUp());
  const int width = thumbnail->GetImage()->GetWidth(), height = thumbnail->GetImage()->GetHeight();
  if (width == oldWidth && height == oldHeight) return;
  // The picture stays centred in its cell.
  const CtbRect r = thumbnail->GetRect();
  const int left = r.left + (m_thumbnailSize - width) / 2 - (m_thumbnailSize - oldWidth) / 2;
  const int top = r.top + (m_thumbnailSize - height) / 2 - (m_thumbnailSize - oldHeight) / 2;
  thumbnail->SetRect(left, top, left + width, top + height);
}

void CtbImageStrip::OnShotNotice(CtbNotifier& notifier) {
  auto* shots = dynamic_cast<CtbShotNotifier*>(&notifier);
  if (!shots) return;
  auto* transformation = dynamic_cast<CtbShotTransformationChangeNotifier*>(&notifier);
  for (const int id : shots->ids) {
    switch (notifier.type) {
      case kCtbShotTransformationChanged: {
        int oldCode = 0;
        if (transformation) {
          const auto found = transformation->previousCodes.find(id);
          if (found != transformation->previousCodes.end()) oldCode = found->second;
        }
        OnTransformationChanged(id, oldCode);
        break;
      }
      case kCtbShotSequenceChanged:
        if (CtbThumbnail* thumbnail = GetThumbnail(id)) {
          // Made again from the shot's image, not shrunk from the old picture.
          thumbnail->FreeImage();
          MakeThumbnail(*thumbnail, id);
        }
        break;
      case kCtbShotReleased:
        RemoveThumbnail(id);
        break;
      case kCtbShotAdded:
        AddThumbnail(id);
        break;
      default:
        break;
    }
  }
  if (m_autoLayout) Layout();
}

void CtbImageStrip::Notify(CtbNotifier* notifier) {
  if (!notifier) return;
  if (notifier->domain == kCtbShotDomain) {
    OnShotNotice(*notifier);
  } else if (notifier->domain == kCtbDatabaseDomain) {
    if (notifier->type == 1) {
      ClearThumbnails(true);
    } else if (notifier->type == 4) {
      if (auto* loaded = dynamic_cast<CtbDatabaseShotLoadedNotifier*>(notifier)) PlaceFromShot(loaded->GetShotId());
      if (m_autoLayout) Layout();
    }
  } else if (notifier->domain == kCtbPreferencesDomain && notifier->type == 5) {
    const int previous = m_thumbnailSize;
    const int size = ReadThumbnailSize();
    if (previous > 0) SetThumbnailScale(static_cast<double>(size) / previous);
    RebuildAll();
    if (m_autoLayout) Layout();
  }
  RedrawStrip();
}
