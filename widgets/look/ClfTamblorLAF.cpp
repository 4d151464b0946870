/*
 * Answers the drawing calls of the look with empty bodies, so a widget can call them in its usual
 * order and the surface stays as it was. Calls that must hand something back return a neutral
 * value: a default-built rectangle or an extra size of 0. No state is kept, so the calls can come
 * in any order.
 */
#include "widgets/look/ClfTamblorLAF.h"

// The caller gets a default-built rectangle in place of a glyph's position, because nothing was
// drawn that it could refer to.
CtbRect ClfTamblorLAF::DrawTreeGlyph(Ctb2DDraw&, int, int, int, int, bool) { return CtbRect(); }
void ClfTamblorLAF::DrawTreeConnector(Ctb2DDraw&, int, int, int, int, bool) {}
void ClfTamblorLAF::DrawGroupBox(Ctb2DDraw&, const CtbRect&, int, const CtbRect&, int) {}
void ClfTamblorLAF::DrawButton(Ctb2DDraw&, const CtbRect&, const CtbString&, int, int, const CtbBitmapInfo*, int, int,
                               bool) {}
void ClfTamblorLAF::DrawScrollBarBackground(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}
void ClfTamblorLAF::DrawScrollArrow(Ctb2DDraw&, const CtbRect&, int, int) {}
void ClfTamblorLAF::DrawScrollTrack(Ctb2DDraw&, const CtbRect&, const CtbRect&, int, const CtwSliderInfo&, bool) {}
void ClfTamblorLAF::DrawScrollThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}
void ClfTamblorLAF::DrawSliderChannel(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}
void ClfTamblorLAF::DrawSliderThumb(Ctb2DDraw&, int, int, int, int, int, const CtwSliderInfo&) {}
void ClfTamblorLAF::DrawTab(Ctb2DDraw&, const CtbRect&, int, const CtbString&, const CtbBitmapInfo*, int, int, int) {}
void ClfTamblorLAF::DrawTabPane(Ctb2DDraw&, const CtbRect&, int, int, int, int) {}
void ClfTamblorLAF::DrawTabPageBackground(Ctb2DDraw&, const CtbRect&) {}
int ClfTamblorLAF::GetTabExtraSize() { return 0; }
void ClfTamblorLAF::DrawDivider(Ctb2DDraw&, int, int, int, int, int) {}
void ClfTamblorLAF::DrawComboButton(Ctb2DDraw&, const CtbRect&, const CtbBitmapInfo*, int) {}
void ClfTamblorLAF::DrawComboBackground(Ctb2DDraw&, const CtbRect&, int, int) {}
void ClfTamblorLAF::DrawListHook2(Ctb2DDraw&, int, int, int) {}
void ClfTamblorLAF::DrawListHook3(Ctb2DDraw&, int, int, int) {}
void ClfTamblorLAF::DrawListHook4(Ctb2DDraw&, int, int, int) {}
// The three rectangle hooks overwrite whatever the caller passed in, so an old value never
// survives the call.
void ClfTamblorLAF::GetListHookRect(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfTamblorLAF::GetListHookRect2(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfTamblorLAF::GetListHookRect3(CtbRect& rect, Ctb2DDraw&, int, int, int) { rect = CtbRect(); }
void ClfTamblorLAF::DrawBevelLineColours(Ctb2DDraw&, int, int, int, int, const CtbColor&, const CtbColor&,
                                         const CtbColor&) {}
// Unlike the hooks above, this writes nothing to the button rectangle, so the caller must have
// given it a meaningful value before the call.
void ClfTamblorLAF::GetComboButtonRect(CtbRect&, const CtbRect&, int) {}
void ClfTamblorLAF::DrawFocusRect(Ctb2DDraw&, int, int, int, int) {}
