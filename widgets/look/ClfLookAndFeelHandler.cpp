/*
 * Holds the one look of the process and replaces it on request, comparing each request with the
 * type and skin name kept from earlier ones. MakeCurrent installs each new look, so owner, current
 * pointer and type change together.
 */
#include "widgets/look/ClfLookAndFeelHandler.h"

#include <memory>
#include <optional>

#include "ui/ClfLookAndFeel.h"
#include "widgets/look/ClfSkinLAF.h"
#include "widgets/look/ClfTamblorLAF.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

// A function-local static exists from its first use, even if a handler is constructed during
// static initialisation.
std::unique_ptr<ClfLookAndFeel>& Owned() {
  static std::unique_ptr<ClfLookAndFeel> look;
  return look;
}

int g_type = kLookWindows;
std::optional<std::string> g_skinName;

void MakeCurrent(std::unique_ptr<ClfLookAndFeel> look, int type) {
  Owned() = std::move(look);
  ClfLookAndFeel::SetCurrent(Owned().get());
  g_type = type;
}

}  // namespace

ClfLookAndFeelHandler::ClfLookAndFeelHandler() { SelectLook(kLookWindows, nullptr); }

ClfLookAndFeelHandler::~ClfLookAndFeelHandler() {
  // A look that other code made current is left alone. The pointer is cleared before the reset
  // deletes the object.
  if (ClfLookAndFeel::GetCurrent() == Owned().get()) ClfLookAndFeel::SetCurrent(nullptr);
  Owned().reset();
}

bool ClfLookAndFeelHandler::SelectLook(int type, const char* skinName) {
  const std::optional<std::string> name = skinName ? std::optional<std::string>(skinName) : std::nullopt;
  if (Owned() && type == g_type && (type != kLookSkin || name == g_skinName)) return false;
  switch (type) {
    case kLookWindows:
      MakeCurrent(std::make_unique<ClfWindowsLAF>(), type);
      return true;
    case kLookTamblor:
      MakeCurrent(std::make_unique<ClfTamblorLAF>(), type);
      return true;
    case kLookSkin: {
      auto skin = std::make_unique<ClfSkinLAF>(skinName);
      if (!skin->IsUsable()) {
        // An unusable skin is outside input gone wrong: whatever look was current stays, and
        // without one the classic look is made.
        if (!Owned()) MakeCurrent(std::make_unique<ClfWindowsLAF>(), kLookWindows);
        return false;
      }
      // Stored only once the skin is accepted. The argument may be GetSkinName's own pointer into
      // g_skinName, so it has to be used and copied before this assignment.
      g_skinName = name;
      MakeCurrent(std::move(skin), type);
      return true;
    }
    default:
      return false;
  }
}

int ClfLookAndFeelHandler::GetLookType() { return g_type; }

const char* ClfLookAndFeelHandler::GetSkinName() { return g_skinName ? g_skinName->c_str() : nullptr; }
