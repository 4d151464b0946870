#include "ui/ClfLookAndFeel.h"

#include "platform/GdiResources.h"

namespace {
ClfLookAndFeel* g_current = nullptr;
}

ClfLookAndFeel::~ClfLookAndFeel() {
  if (g_current == this) g_current = nullptr;
}

ClfLookAndFeel* ClfLookAndFeel::GetCurrent() { return g_current; }
void ClfLookAndFeel::SetCurrent(ClfLookAndFeel* look) { g_current = look; }

bool ClfLookAndFeel::OwnColor(int, CtbColor&) const { return false; }

void ClfLookAndFeel::GetColorByIndex(int index, CtbColor& color) const {
  if (!OwnColor(index, color)) color = GetSystemColor(index);
}

CtbColor ClfLookAndFeel::GetSystemColor(int index) {
  const plat::ColorRef c = plat::GetSysColor(index);
  return CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c));
}

CtbColor ClfLookAndFeel::ColorOfIndex(int index) {
  CtbColor color{0, 0, 0};
  if (g_current) g_current->GetColorByIndex(index, color);
  else color = GetSystemColor(index);
  return color;
}

namespace {
int g_sysColorChanges = 0;
}  // namespace

void ClfLookAndFeel::OnSysColorChange() {
  ++g_sysColorChanges;
  if (g_current) g_current->SysColorsChanged();
}

int ClfLookAndFeel::GetSysColorChangeCount() { return g_sysColorChanges; }
