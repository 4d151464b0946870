#pragma once
// Chooses the current look-and-feel of the process and owns it: a mix-in base of the
// application object. Making the handler selects the theme look; destroying it deletes the
// current look. The state is process-wide: the current look, its type and the skin name.
//
// Look types: 0 the theme look (ClfWindowsLAF), 2 a skin (ClfSkinLAF), 3 the branded look
// (ClfTamblorLAF); there is no type 1.
#include <string>

enum ClfLookType : int { kLookWindows = 0, kLookSkin = 2, kLookTamblor = 3 };

class ClfLookAndFeelHandler {
 public:
  // Selects look type 0 with no skin name.
  ClfLookAndFeelHandler();
  ClfLookAndFeelHandler(const ClfLookAndFeelHandler&) = delete;
  ClfLookAndFeelHandler& operator=(const ClfLookAndFeelHandler&) = delete;
  // Deletes the current look.
  virtual ~ClfLookAndFeelHandler();

  // Replaces the current look by a new one of the type (a skin of that name for type 2; the name
  // is copied). False, changing nothing, when the type is unknown or the same look (type and skin
  // name) is already current. A skin that cannot be used changes nothing either (false): the
  // current look stays, and the theme look is made when there is none yet.
  static bool SelectLook(int type, const char* skinName);
  static int GetLookType();
  // The skin name of the last selection of a skin; null when there is none.
  static const char* GetSkinName();
};
