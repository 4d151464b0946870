/*
 * Runs a file dialog for opening or saving, built from widgets. Run calls Begin, which creates the
 * dialog and reads the first folder, then the modal loop, then End, which takes the answer and
 * closes the dialog. Inside it, keys and list activations lead to OpenFolder, which refills both
 * lists, or to Confirm, which checks the names and passes the paths to Finish. The name box holds
 * the choice: a selection in the file list is written into it, and Confirm reads it back. An
 * observer that is an image browser also gets a preview panel.
 */
#include "widgets/CtwFileChooser.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/Ctb2DDraw.h"
#include "ui/CtbTextCut.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtkDialog.h"
#include "ui/CtxToolTip.h"
#include "ui/CtxImageBrowser.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwStatic.h"

namespace fs = std::filesystem;

namespace {

// Pixel sizes shared by PreferredSize and the dialog's OnCreate. The dialog's height is a sum made
// apart from the placing of the rows, so a row added in one needs room in the other.
constexpr int kMargin = 8;
constexpr int kRowHeight = 24;
constexpr int kListHeight = 210;
constexpr int kWidth = 640;
constexpr int kLabelWidth = 86;
constexpr int kButtonWidth = 80;
// The browser's panel: 287 by 119 dialog units.
constexpr int kPanelWidth = (287 * 6 + 2) / 4;
// Adding half the divisor rounds to the nearest pixel: 1722 / 4 = 430.5 gives a width of 431, and
// 1547 / 8 = 193.4 gives a height of 193.
constexpr int kPanelHeight = (119 * 13 + 4) / 8;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Orders names without regard to case, then by bytes when they differ in case alone, so that
// "Readme" and "readme" keep a fixed order: "R" comes before "r".
bool NameLess(const std::string& a, const std::string& b) {
  const int folded = strcasecmp(a.c_str(), b.c_str());
  return folded != 0 ? folded < 0 : a < b;
}

// Resolves "." and ".." by text alone, without reading the disk, so ".." from a linked folder goes
// to the parent in the path, not to that of the link's target. "/home/a" with ".." becomes
// "/home/" and then "/home"; the root keeps its one slash. An absolute name ignores the folder.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!name.empty() && name.front() == '/') return fs::path(name).lexically_normal().string();
  std::string joined = folder;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  std::string normal = fs::path(joined).lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// The names of a name box's text: several quoted names, or the whole text as one name.
std::vector<std::string> SplitSpec(const std::string& spec) {
  std::vector<std::string> names;
  const std::string text = Trim(spec);
  if (text.empty()) return names;
  if (text.front() != '"') {
    names.push_back(text);
    return names;
  }
  // Text between the quoted names is skipped: "a.txt" "b.txt" in quotes gives a.txt and b.txt. A
  // name whose closing quote is missing runs to the end of the text, and an empty pair of quotes
  // gives no name.
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('"', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('"', open + 1);
    const std::string name = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (!name.empty()) names.push_back(name);
    if (close == std::string::npos) break;
    at = close + 1;
  }
  return names;
}

// What a save adds to a name typed without an extension: the default extension, with one dot
// before it whether the caller wrote it as "jpg" or ".jpg"; nothing for a name that has one.
std::string ExtensionToAdd(const plat::FileChooserRequest& request, const std::string& name) {
  // A leading dot does not count as an extension, so ".profile" gets the default one, while
  // "photo.png" stays as typed.
  if (request.open || !fs::path(name).extension().empty()) return std::string();
  const size_t start = request.defaultExtension.find_first_not_of('.');
  if (start == std::string::npos) return std::string();
  return "." + request.defaultExtension.substr(start);
}

// A bracket is not counted, though fnmatch gives it a meaning, so that "file[1].txt" is still
// taken as a file's name.
bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Draws a frame one pixel wide inside the rectangle, whose right and bottom edges lie just outside
// it.
void FrameColor(Ctb2DDraw& draw, const CtbRect& r, const CtbColor& colour) {
  draw.FillRectColor(CtbRect(r.left, r.top, r.right, r.top + 1), colour);
  draw.FillRectColor(CtbRect(r.left, r.bottom - 1, r.right, r.bottom), colour);
  draw.FillRectColor(CtbRect(r.left, r.top, r.left + 1, r.bottom), colour);
  draw.FillRectColor(CtbRect(r.right - 1, r.top, r.right, r.bottom), colour);
}

}  // namespace

// ---- The lists ----

std::vector<CtwItem*> CtwChooserListCtrl::GetSelectedItems() {
  // Rows come in list order, whatever the order they were selected in.
  std::vector<CtwItem*> items;
  for (CtwItem* item = GetFirstItem(); item; item = GetNextItem(item))
    if (item->IsSelected()) items.push_back(item);
  return items;
}

// Replaces the selection by the rows between two ends, both included, in either order: whichever
// end the walk meets first opens the range, so from row 4 to row 2 selects 2, 3 and 4. Both must
// be in the list; with one missing, the range would run on to the last row.
void CtwChooserListCtrl::SelectRange(CtwItem* from, CtwItem* to) {
  ClearSelection();
  bool inside = false;
  for (CtwItem* item = GetFirstItem(); item; item = GetNextItem(item)) {
    const bool edge = item == from || item == to;
    if (edge && !inside) {
      inside = true;
      Select(item);
      if (from == to) break;
      continue;
    }
    if (inside) Select(item);
    if (edge) break;
  }
}

void CtwChooserListCtrl::OnButtonDown(CtbToolEvent& event) {
  CtwItem* item = ItemAtClientPoint(event.GetPoint());
  const uint32_t modifiers = event.GetModifiers();
  // The base class handles a plain press, and the row pressed becomes the anchor for a later Shift
  // range. A press beside the rows leaves the anchor alone.
  if (!m_multi || !item || !(modifiers & (CtbToolEvent::kCtrl | CtbToolEvent::kShift))) {
    CtwListCtrl::OnButtonDown(event);
    if (item) m_anchor = item;
    return;
  }
  OnItemPressed(item);
  OnBeforeSelect();
  // Shift is tested first, so Ctrl with Shift selects a range. The anchor stays where it was, so
  // that further Shift presses turn around the same row; a Ctrl press moves it.
  if (modifiers & CtbToolEvent::kShift) {
    SelectRange(m_anchor ? m_anchor : item, item);
  } else {
    if (item->IsSelected())
      Deselect(item);
    else
      Select(item);
    m_anchor = item;
  }
  SetCurrent(item);
  SetFocusItem(item);
  SelectionChanged();
}

void CtwChooserListCtrl::OnSysKeyDown(CtbToolEvent& event) {
  // The hook may refill this very list, as Return in the folder list does, so once it has taken
  // the key no row may be touched here.
  if (m_keyHook && m_keyHook(event.GetKeyCode())) return;
  const uint32_t modifiers = event.GetModifiers();
  if (m_multi && (modifiers & CtbToolEvent::kCtrl) && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a')) {
    for (CtwItem* item = GetFirstItem(); item; item = GetNextItem(item)) Select(item);
    SelectionChanged();
    return;
  }
  if (m_multi && (modifiers & CtbToolEvent::kShift)) {
    CtwItem* target = KeyTarget(event);
    if (!target) return;
    // The first Shift move starts from the focused row. Later ones keep that anchor, so the range
    // grows and shrinks from there.
    if (!m_anchor) m_anchor = GetFocusItem() ? GetFocusItem() : target;
    SelectRange(m_anchor, target);
    SetCurrent(target);
    SetFocusItem(target);
    SelectionChanged();
    return;
  }
  CtwListCtrl::OnSysKeyDown(event);
  // After a plain key the anchor follows the focus, so the next Shift range starts at the row the
  // user sees focused.
  m_anchor = GetFocusItem();
}

void CtwChooserListCtrl::DrawItem(Ctb2DDraw& draw, ClfLookAndFeel& look, CtwItem* item, const CtbRect& visible,
                                  int state, int rowHeight, int width, int indent) {
  auto* row = dynamic_cast<CtwListItem*>(item);
  const CtbString whole = row ? row->GetText() : CtbString();
  // The look draws a label 3 pixels in, in a box 6 pixels wider than its text.
  const auto labelWidth = [&draw](const CtbString& text) { return draw.GetTextExtent(text.ToMultiByte()).cx + 6; };
  // Compares the label's full width, 6 pixels of padding included: a text of 95 pixels needs 101
  // and is cut in a width of 100.
  const bool cut = row && labelWidth(whole) > width;
  // The layout lays rows out through here too, measuring nothing: only a paint tells which are cut.
  if (IsPainting()) {
    if (cut) m_cutRows.insert(item);
    else m_cutRows.erase(item);
  }
  if (!cut) {
    CtwListCtrl::DrawItem(draw, look, item, visible, state, rowHeight, width, indent);
    return;
  }
  // The row holds the shortened text just while the base class draws it. The whole name must go
  // back afterwards, since CutNameAt and the next paint read it from the row.
  row->SetText(CutInMiddle(whole, width, labelWidth));
  CtwListCtrl::DrawItem(draw, look, item, visible, state, rowHeight, width, indent);
  row->SetText(whole);
}

// Answers the whole name of the row under the point if its last paint cut it, and an empty string
// for other rows and for places without a row.
std::string CtwChooserListCtrl::CutNameAt(plat::GdiPoint client) {
  CtwItem* item = ItemAtClientPoint(CtbPoint(client.x, client.y));
  auto* row = dynamic_cast<CtwListItem*>(item);
  return row && m_cutRows.count(item) ? row->GetText().ToStdString() : std::string();
}

void CtwChooserListCtrl::RemoveAll() {
  // The anchor and the cut rows are pointers to items, so they are dropped together with the rows;
  // a stale anchor would give SelectRange an end that is not in the list.
  m_anchor = nullptr;
  m_cutRows.clear();
  CtwListCtrl::RemoveAll();
}

void CtwChooserNameEdit::OnKeyDown(CtbToolEvent& event) {
  // A key the hook takes does not reach the edit field. The dialog uses this for Return and
  // Escape, which may end the dialog.
  if (m_keyHook && m_keyHook(event.GetKeyCode())) return;
  CtwEditString::OnKeyDown(event);
}

int CtwChooserTypeCombo::OnChildNotify(int childId, int code, int a, int b, void* c) {
  // The combo box handles the notice first, and the parent hears of it afterwards, because the
  // parent answers by reading the selected type. The notice goes on under the combo's own id,
  // which is the one the dialog's switch knows.
  const int result = CtwComboBox::OnChildNotify(childId, code, a, b, c);
  if (childId == kListId && code == kCtwNotifySelectionChanged) {
    if (CtwWidget* parent = GetParentWidget()) parent->OnChildNotify(GetId(), code, 0, 0, nullptr);
  }
  return result;
}

// ---- The browser's panel ----

void CtwChooserPreviewPanel::Draw(Ctb2DDraw& draw) {
  const CtbColor black(0, 0, 0);
  const CtbColor white(255, 255, 255);
  const CtbColor shadow = ClfLookAndFeel::ColorOfIndex(18);
  draw.SetStandardFont(0);
  draw.SetTextColor(black);
  // Text is drawn from the pen's position: each one starts at its rectangle's edge (0 left, 1
  // right), centred down it, and is clipped to it.
  const auto text = [&draw](const char* line, const CtbRect& r, int align) {
    draw.MoveTo(align == 1 ? r.right : r.left, (r.top + r.bottom) / 2);
    draw.DrawTextClipped(line, r, align, 2);
  };
  // The preview box, then the picture the browser fitted into it.
  FrameColor(draw, m_browser->GetPreviewBox(), shadow);
  if (const CtxImageBrowser::Control* box = m_browser->GetControl(CtxImageBrowser::kPreviewBox))
    m_browser->OnDrawItem(draw, box->rect);
  for (int id : {CtxImageBrowser::kPreviewCheck, CtxImageBrowser::kSetEndCheck}) {
    const CtxImageBrowser::Control* check = m_browser->GetControl(id);
    if (!check || !check->visible) continue;
    // Centres a square of 13 pixels on the control's height: for a control from 10 to 26 the
    // middle is 18, so the square runs from 12 to 25.
    const int top = (check->rect.top + check->rect.bottom) / 2 - 6;
    const CtbRect square(check->rect.left, top, check->rect.left + 13, top + 13);
    draw.FillRectColor(square, white);
    FrameColor(draw, square, shadow);
    if (check->checked) {
      // The tick is seven columns, each one pixel wide and two high. Their tops lie 5, 6, 7, 8, 7,
      // 6 and 5 pixels below the square's top: down to the fourth column, then up again.
      for (int i = 0; i < 7; ++i) {
        const int y = i < 3 ? top + 5 + i : top + 9 - (i - 2);
        draw.FillRectColor(CtbRect(square.left + 3 + i, y, square.left + 4 + i, y + 2), black);
      }
    }
    text(static_cast<const char*>(check->text),
         CtbRect(square.right + 4, check->rect.top, check->rect.right, check->rect.bottom), 0);
  }
  struct Text {
    int id;
    int align;
  };
  const Text texts[] = {{CtxImageBrowser::kWidthLabel, 1},     {CtxImageBrowser::kHeightLabel, 1},
                        {CtxImageBrowser::kDepthLabel, 1},     {CtxImageBrowser::kInterlaceLabel, 1},
                        {CtxImageBrowser::kWidthText, 0},      {CtxImageBrowser::kHeightText, 0},
                        {CtxImageBrowser::kDepthText, 0},      {CtxImageBrowser::kFramesLabel, 0},
                        {CtxImageBrowser::kFrameCountText, 0}, {CtxImageBrowser::kInterlaceList, 0},
                        {CtxImageBrowser::kEndFrameEdit, 0}};
  for (const Text& t : texts) {
    const CtxImageBrowser::Control* control = m_browser->GetControl(t.id);
    if (!control || !control->visible) continue;
    // A copy, because a field's rectangle is shortened and inset below, and the browser's own
    // control must keep its size.
    CtbRect r = control->rect;
    if (t.id == CtxImageBrowser::kInterlaceList || t.id == CtxImageBrowser::kEndFrameEdit) {
      // A field: white, framed; the interlace choice is never taller than one row.
      if (t.id == CtxImageBrowser::kInterlaceList) r.bottom = r.top + 20;
      draw.FillRectColor(r, white);
      FrameColor(draw, r, shadow);
      // Keeps the text clear of the frame just drawn.
      r = CtbRect(r.left + 3, r.top, r.right - 2, r.bottom);
    }
    text(static_cast<const char*>(control->text), r, t.align);
  }
}

// The panel keeps no state of its own: a press on a visible control is passed to the browser as
// the opposite check state or the next interlace mode, and the panel is painted again from what
// the browser then holds. Presses elsewhere change nothing.
void CtwChooserPreviewPanel::OnButtonDown(CtbToolEvent& event) {
  const CtbPoint p = event.GetPoint();
  auto hit = [&](int id) {
    const CtxImageBrowser::Control* control = m_browser->GetControl(id);
    return control && control->visible && control->rect.PtInRect(p) ? control : nullptr;
  };
  if (const CtxImageBrowser::Control* check = hit(CtxImageBrowser::kPreviewCheck)) {
    m_browser->OnPreviewClicked(!check->checked);
  } else if (const CtxImageBrowser::Control* end = hit(CtxImageBrowser::kSetEndCheck)) {
    m_browser->OnSetEndClicked(!end->checked);
  } else if (hit(CtxImageBrowser::kInterlaceList)) {
    const int count = static_cast<int>(m_browser->GetInterlaceItems().size());
    // Steps through the choices and wraps round: with three items, mode 2 goes to (2 + 1) % 3 = 0.
    // The count test keeps an empty list from dividing by zero.
    if (count > 0) m_browser->OnInterlaceChange((m_browser->GetInterlaceMode() + 1) % count);
  } else {
    return;
  }
  Invalidate();
}

// ---- The dialog ----

CtwFileChooserDialog::CtwFileChooserDialog(const plat::FileChooserRequest& request,
                                           plat::FileChooserObserver* observer, CtxImageBrowser* browser)
    : m_request(request), m_observer(observer), m_browser(browser) {}

CtbSize CtwFileChooserDialog::PreferredSize(bool withPanel) {
  // Comes to 8 + 24 + 210 + 90 + 8 + 24 = 364 pixels; the panel adds 193 + 8, for 565.
  int height = kMargin + kRowHeight + kListHeight + 3 * (kRowHeight + 6) + kMargin + 24;
  if (withPanel) height += kPanelHeight + kMargin;
  return CtbSize(kWidth, height);
}

// Tries each pattern of a list parted by semicolons, with blanks around a pattern ignored and
// letter case too: "*.jpg; *.png" accepts "A.PNG". An empty list matches no name.
bool CtwFileChooserDialog::MatchesPatterns(const std::string& name, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string pattern = Trim(patterns.substr(start, end - start));
    // Taken as every file, since fnmatch would refuse a name without a dot for "*.*".
    if (pattern == "*.*" || pattern == "*") return true;
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) return true;
    start = end + 1;
  }
  return false;
}

CtwButton* CtwFileChooserDialog::GetOkButton() const { return dynamic_cast<CtwButton*>(GetChild(kOkId)); }

CtwButton* CtwFileChooserDialog::GetCancelButton() const { return dynamic_cast<CtwButton*>(GetChild(kCancelId)); }

std::string CtwFileChooserDialog::GetSpec() const {
  return m_nameEdit ? m_nameEdit->GetText().ToStdString() : std::string();
}

// Places the controls from top to bottom, with y as the top of the next row. Key hooks and tool
// tips tie the children back to the dialog, and the lists stay empty until OpenFolder fills them.
void CtwFileChooserDialog::OnCreate() {
  CtwModalWidget::OnCreate();
  CtbRect visible;
  GetVisibleRect(visible);
  const int width = visible.right;
  int y = kMargin;

  auto* lookIn = new CtwStaticString();
  lookIn->Create(this, CtbString("Look in:"), CtbRect(kMargin, y + 4, kMargin + kLabelWidth, y + 20), kLookInLabel);
  m_folderText = new CtwStaticString();
  m_folderText->Create(this, CtbString(""),
                       CtbRect(kMargin + kLabelWidth, y + 4, width - 2 * kMargin - kButtonWidth, y + 20), kFolderText);
  auto* up = new CtwButton();
  up->Create(this, CtbString("Up"), CtbRect(width - kMargin - kButtonWidth, y, width - kMargin, y + 23), kUpButton);
  y += kRowHeight + 4;

  const int folderWidth = 200;
  m_folderList = new CtwChooserListCtrl();
  // Without a horizontal bar a long name cannot be scrolled into view; DrawItem cuts it in the
  // middle instead.
  m_folderList->ModifyStyle(kCtwHorizontalBar, 0);
  m_folderList->EnableToolTip();
  m_folderList->Create(this, CtbRect(kMargin, y, kMargin + folderWidth, y + kListHeight), kFolderList);
  m_folderList->SetKeyHook([this](int key) { return OnListKey(kFolderList, key); });
  m_fileList = new CtwChooserListCtrl();
  m_fileList->ModifyStyle(kCtwHorizontalBar, 0);
  m_fileList->SetMultiSelect(m_request.multiSelect);
  m_fileList->EnableToolTip();
  m_fileList->Create(this, CtbRect(2 * kMargin + folderWidth, y, width - kMargin, y + kListHeight), kFileList);
  m_fileList->SetKeyHook([this](int key) { return OnListKey(kFileList, key); });
  // A name shown cut shows whole in a tip while the mouse rests on it.
  for (CtwChooserListCtrl* list : {m_folderList, m_fileList})
    if (CtxToolTip* tip = list->GetToolTip())
      tip->AddTool(list, [list](plat::GdiPoint client) { return list->CutNameAt(client); });
  y += kListHeight + 8;

  const int fieldRight = width - 2 * kMargin - kButtonWidth;
  auto* nameLabel = new CtwStaticString();
  nameLabel->Create(this, CtbString("File name:"), CtbRect(kMargin, y + 3, kMargin + kLabelWidth, y + 20), kNameLabel);
  m_nameEdit = new CtwChooserNameEdit();
  m_nameEdit->Create(this, CtbString(""), CtbRect(kMargin + kLabelWidth, y, fieldRight, y + 22), kNameEdit);
  // Return in the name box confirms and Escape cancels; true keeps the key from the edit field.
  m_nameEdit->SetKeyHook([this](int key) {
    if (key == plat::kVkReturn) {
      Confirm();
      return true;
    }
    if (key == plat::kVkEscape) {
      Cancel();
      return true;
    }
    return false;
  });
  auto* ok = new CtwButton();
  ok->Create(this, CtbString(m_request.open ? "Open" : "Save"),
             CtbRect(width - kMargin - kButtonWidth, y, width - kMargin, y + 23), kOkId);
  y += kRowHeight + 6;

  auto* typeLabel = new CtwStaticString();
  typeLabel->Create(this, CtbString("Files of type:"), CtbRect(kMargin, y + 3, kMargin + kLabelWidth, y + 20),
                    kTypeLabel);
  m_typeCombo = new CtwChooserTypeCombo();
  m_typeCombo->Create(this, CtbRect(kMargin + kLabelWidth, y, fieldRight, y + 22), kTypeCombo);
  // Each row carries its filter's index, which CurrentPatterns uses to find the patterns again, so
  // rows and filters must stay in the same order. The first filter starts out selected.
  if (CtwListCtrl* list = m_typeCombo->GetList()) {
    int index = 0;
    for (const plat::FileChooserFilter& filter : m_request.filters)
      list->AddItem(new CtwListItem(index++, CtbString(filter.description)));
    if (CtwItem* first = list->GetFirstItem()) list->Select(first);
    list->SetSize(m_typeCombo->GetClientSize().cx, m_typeCombo->GetListHeight(), false);
  }
  auto* cancel = new CtwButton();
  cancel->Create(this, CtbString("Cancel"), CtbRect(width - kMargin - kButtonWidth, y, width - kMargin, y + 23),
                 kCancelId);
  y += kRowHeight + 6;

  m_statusText = new CtwStaticString();
  m_statusText->Create(this, CtbString(""), CtbRect(kMargin, y, width - kMargin, y + 20), kStatusText);
  y += kRowHeight;

  if (m_browser) {
    m_panel = new CtwChooserPreviewPanel(m_browser);
    m_panel->Create(this, CtbRect(kMargin, y, kMargin + kPanelWidth, y + kPanelHeight), kPanel);
  }
}

void CtwFileChooserDialog::SetStatus(const std::string& text) {
  m_status = text;
  if (m_statusText) {
    m_statusText->SetName(CtbString(text));
    m_statusText->Invalidate();
  }
}

void CtwFileChooserDialog::ShowFolderText() {
  if (!m_folderText) return;
  m_folderText->SetName(CtbString(m_folder));
  m_folderText->Invalidate();
}

// A wildcard typed into the name box goes before the chosen type. Without a selected type the
// first filter counts, and with no filters at all "*" lets every name through.
std::string CtwFileChooserDialog::CurrentPatterns() const {
  if (!m_typedPatterns.empty()) return m_typedPatterns;
  int index = 0;
  if (m_typeCombo) {
    if (const auto* item = dynamic_cast<const CtwListItem*>(m_typeCombo->GetSelectedItem())) index = item->GetData();
  }
  if (index < 0 || index >= static_cast<int>(m_request.filters.size())) return "*";
  return m_request.filters[static_cast<size_t>(index)].patterns;
}

// Reads a folder and shows it, answering false if it cannot be opened. The dialog's folder and
// lists change only after the new folder has opened, so a failed move leaves the old one in view
// with a message; the exception is a first folder that fails.
bool CtwFileChooserDialog::OpenFolder(const std::string& requested) {
  // The argument may refer to an entry of m_folderNames, which FillLists replaces, so it must not
  // be used after that call.
  const std::string folder = JoinPath(m_folder.empty() ? fs::current_path().string() : m_folder, requested);
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::none, error);
  if (error) {
    SetStatus("Cannot open the folder \"" + folder + "\": " + error.message() + ".");
    if (m_folder.empty()) {
      // Nothing shown yet: show the place with ".." alone, so that the user can go up from it.
      m_folder = folder;
      ShowFolderText();
      FillLists({}, {});
    }
    return false;
  }
  const std::string patterns = CurrentPatterns();
  std::vector<std::string> folders;
  std::vector<std::string> files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    // A folder that fails midway still shows the names read so far; the error is kept for the
    // status text below.
    if (error) break;
    const std::string name = it->path().filename().string();
    // Names that begin with a dot are left out, folders as well as files.
    if (name.empty() || name.front() == '.') continue;
    std::error_code kindError;
    // Folders are listed whatever the patterns say, so the user can still move through them. An
    // entry whose kind cannot be read is left out unless it is reported as a folder.
    if (it->is_directory(kindError))
      folders.push_back(name);
    else if (!kindError && MatchesPatterns(name, patterns))
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), NameLess);
  std::sort(files.begin(), files.end(), NameLess);
  // Must be set before FillLists, which looks at it to decide on the ".." row.
  m_folder = folder;
  // A question about replacing a file does not outlive a change or new reading of the folder.
  m_pendingReplace.clear();
  SetStatus(error ? "The folder \"" + folder + "\" could not be read to its end: " + error.message() + "." : "");
  ShowFolderText();
  FillLists(folders, files);
  return true;
}

// Each row carries its index in the name vector stored here, so vectors and rows are replaced
// together. The row ".." carries -1, and the root folder has none.
void CtwFileChooserDialog::FillLists(const std::vector<std::string>& folders, const std::vector<std::string>& files) {
  m_folderNames = folders;
  m_fileNames = files;
  if (m_folderList) {
    m_folderList->RemoveAll();
    if (m_folder != "/") m_folderList->AddItem(new CtwListItem(-1, CtbString("..")));
    for (size_t i = 0; i < folders.size(); ++i)
      m_folderList->AddItem(new CtwListItem(static_cast<int>(i), CtbString(folders[i])));
    m_folderList->SetScrollPos(0, 0, false);
    m_folderList->Invalidate();
  }
  if (m_fileList) {
    m_fileList->RemoveAll();
    for (size_t i = 0; i < files.size(); ++i)
      m_fileList->AddItem(new CtwListItem(static_cast<int>(i), CtbString(files[i])));
    m_fileList->SetScrollPos(0, 0, false);
    m_fileList->Invalidate();
  }
}

void CtwFileChooserDialog::FileSelectionChanged() {
  std::vector<std::string> names;
  for (CtwItem* item : m_fileList->GetSelectedItems()) {
    const auto* row = dynamic_cast<const CtwListItem*>(item);
    if (row && row->GetData() >= 0 && row->GetData() < static_cast<int>(m_fileNames.size()))
      names.push_back(m_fileNames[static_cast<size_t>(row->GetData())]);
  }
  // An empty selection leaves the name box alone, so a name typed there is not lost.
  if (names.empty()) return;
  std::string spec;
  // One name goes in bare, and several go in quoted with a space between them, the form SplitSpec
  // takes apart again.
  if (names.size() == 1) {
    spec = names.front();
  } else {
    for (const std::string& name : names) spec += (spec.empty() ? "\"" : " \"") + name + "\"";
  }
  m_pendingReplace.clear();
  m_nameEdit->SetText(CtbString(spec));
  // Called after the name box is set, so that an observer asking for the current spec gets the new
  // one. The panel is painted last, with whatever the observer changed.
  if (m_observer) m_observer->OnChooserSelectionChange();
  if (m_panel) m_panel->Invalidate();
}

// Answers whether the key was used. Return opens the selected folder in the folder list and
// confirms in the file list; a double use of this path is activation of a folder row, which is
// sent here as Return.
bool CtwFileChooserDialog::OnListKey(int childId, int key) {
  if (key == plat::kVkEscape) {
    Cancel();
    return true;
  }
  if (key != plat::kVkReturn) return false;
  if (childId == kFolderList) {
    if (const auto* row = dynamic_cast<const CtwListItem*>(m_folderList->GetSelectedItem())) {
      const int index = row->GetData();
      if (index < 0)
        OpenFolder("..");
      else if (index < static_cast<int>(m_folderNames.size()))
        OpenFolder(m_folderNames[static_cast<size_t>(index)]);
    }
    return true;
  }
  Confirm();
  return true;
}

int CtwFileChooserDialog::OnChildNotify(int childId, int code, int a, int b, void* c) {
  // Once an answer is set, late notices from the children must not change it or read another
  // folder.
  if (m_finished) return childId;
  switch (childId) {
    case kUpButton:
      if (code == kCtwNotifyClicked) OpenFolder("..");
      return childId;
    case kFolderList:
      if (code == kCtwNotifyItemActivated) OnListKey(kFolderList, plat::kVkReturn);
      return childId;
    case kFileList:
      if (code == kCtwNotifySelectionChanged) FileSelectionChanged();
      if (code == kCtwNotifyItemActivated) Confirm();
      return childId;
    case kTypeCombo:
      if (code == kCtwNotifySelectionChanged) {
        // Choosing a type drops a typed wildcard, which would otherwise go before it; "." then
        // reads the same folder again with the new patterns.
        m_typedPatterns.clear();
        OpenFolder(".");
      }
      return childId;
    default:
      return CtwModalWidget::OnChildNotify(childId, code, a, b, c);
  }
}

// Acts on the name box: a lone wildcard filters the list, a lone folder is opened, and other names
// are checked one by one. The first failed check sets the status and returns, so the dialog ends
// only when all the names have passed.
void CtwFileChooserDialog::Confirm() {
  if (m_finished) return;
  const std::vector<std::string> names = SplitSpec(GetSpec());
  if (names.empty()) {
    // No name: OK opens the folder chosen in the folder list, if any.
    if (m_folderList && m_folderList->GetSelectedItem()) OnListKey(kFolderList, plat::kVkReturn);
    return;
  }
  if (names.size() == 1) {
    const std::string& name = names.front();
    if (HasWildcard(name) && name.find('/') == std::string::npos) {
      m_typedPatterns = name;
      OpenFolder(".");
      return;
    }
    std::error_code error;
    if (fs::is_directory(JoinPath(m_folder, name), error)) {
      // The name is cleared once its folder is open, or the next confirm would look for it inside
      // that folder. A failed opening keeps it for correction.
      if (OpenFolder(name)) m_nameEdit->SetText(CtbString(""));
      return;
    }
  }
  if (names.size() > 1 && !(m_request.open && m_request.multiSelect)) {
    SetStatus("Only one file can be chosen here.");
    return;
  }
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string path = JoinPath(m_folder, name);
    // Added before the checks, so that they concern the file really meant: saving "photo" with the
    // default "jpg" asks about "photo.jpg".
    path += ExtensionToAdd(m_request, name);
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (m_request.pathMustExist && !fs::is_directory(parent, error)) {
      SetStatus("The folder \"" + parent.string() + "\" does not exist.");
      return;
    }
    const bool exists = fs::exists(path, error);
    if (m_request.open && m_request.fileMustExist && !exists) {
      SetStatus("The file \"" + name + "\" does not exist.");
      return;
    }
    // A lone folder was opened above, so this concerns mostly a folder among several names.
    if (m_request.open && exists && fs::is_directory(path, error)) {
      SetStatus("\"" + name + "\" is a folder.");
      return;
    }
    if (!m_request.open && exists) {
      // The added extension can lead to a folder the test above did not see, such as one named
      // "photo.jpg".
      if (fs::is_directory(path, error)) {
        SetStatus("\"" + name + "\" is a folder.");
        return;
      }
      // The first confirm stores the path and asks; a second one with the same path goes through.
      // Another name gives another path and asks anew. One stored path is enough, since a save
      // with several names was turned away above.
      if (m_request.overwritePrompt && m_pendingReplace != path) {
        m_pendingReplace = path;
        SetStatus("\"" + fs::path(path).filename().string() + "\" already exists. Choose " +
                  (m_request.open ? "Open" : "Save") + " again to replace it.");
        return;
      }
    }
    paths.push_back(path);
  }
  Finish(true, std::move(paths));
}

void CtwFileChooserDialog::Cancel() {
  if (m_finished) return;
  Finish(false, {});
}

// The answer is stored before the dialog is told to end, because End reads it from the widget
// after the modal loop.
void CtwFileChooserDialog::Finish(bool confirmed, std::vector<std::string> paths) {
  m_finished = true;
  m_answer.confirmed = confirmed;
  m_answer.paths = std::move(paths);
  if (CtkDialog* dialog = GetDialog()) dialog->EndDialog(confirmed ? kResultOk : kResultClosed);
}

// ---- The chooser ----

CtwFileChooser::CtwFileChooser() = default;

CtwFileChooser::~CtwFileChooser() {
  if (m_dialog) End();
}

// Creates the dialog and fills it without waiting for the user, so a caller can also drive it
// between Begin and End. A dialog still up is ended first; false means none could be created.
bool CtwFileChooser::Begin(const plat::FileChooserRequest& request, plat::FileChooserObserver* observer) {
  if (m_dialog) End();
  m_observer = observer;
  // The panel appears only if the request asks for custom controls and the observer is itself an
  // image browser.
  CtxImageBrowser* browser = request.customControls ? dynamic_cast<CtxImageBrowser*>(observer) : nullptr;
  // The caller's panel is built before the dialog that shows it.
  if (observer) observer->OnChooserInit();
  m_widget = new CtwFileChooserDialog(request, observer, browser);
  const CtbSize size = CtwFileChooserDialog::PreferredSize(browser != nullptr);
  // Asked before the dialog exists, so that the answer cannot be the dialog itself.
  plat::Window* owner = plat::WindowSystem::Current().GetActiveWindow();
  // Over the window that asked for it, where the user is looking.
  const plat::GdiBox place = plat::PlaceOver(owner, size.cx, size.cy);
  m_dialog = std::make_unique<CtkDialog>(-1, m_widget, CtbRect(place.left, place.top, place.right, place.bottom), 0,
                                         owner);
  std::string title = request.title;
  if (title.empty()) title = request.open ? "Open" : "Save As";
  if (m_dialog->Create(CtbString(title)) != 1) {
    m_dialog.reset();
    m_widget = nullptr;
    return false;
  }
  // The dialog's units round its place by a pixel or two: placed again for the size it took, and
  // with the frame the window manager gives it.
  if (plat::Window* window = m_dialog->GetWindow()) {
    const plat::GdiBox r = window->GetRect();
    window->SetRect(plat::PlaceOver(owner, r.right - r.left, r.bottom - r.top, window));
  }
  if (observer) observer->OnChooserLayout();
  // The lists exist only once Create has succeeded. The result is not needed: a folder that cannot
  // be read still appears, with its message and a way up.
  m_widget->OpenFolder(request.initialFolder.empty() ? fs::current_path().string() : request.initialFolder);
  if (!request.initialName.empty()) {
    m_widget->GetNameEdit()->SetText(CtbString(request.initialName));
    if (observer) observer->OnChooserSelectionChange();
  }
  if (CtwChooserNameEdit* edit = m_widget->GetNameEdit()) plat::WindowSystem::Current().SetFocus(edit->GetWindow());
  return true;
}

// Closes the dialog and answers what it held; without a finished dialog, the answer is a default
// one. Calling it again does no harm, as both pointers are then null.
plat::FileChooserAnswer CtwFileChooser::End() {
  plat::FileChooserAnswer answer;
  // Copied out first, since the widget is not used after the dialog goes.
  if (m_widget && m_widget->IsFinished()) answer = m_widget->GetAnswer();
  if (m_dialog) {
    // The owner is fetched while the dialog's window still exists, and enabled again only if it is
    // still a window by then.
    plat::Window* owner = m_dialog->GetWindow() ? m_dialog->GetWindow()->GetOwner() : nullptr;
    if (m_dialog->GetWindow()) m_dialog->DestroyWindow();
    if (owner && plat::WindowSystem::Current().IsWindow(owner)) owner->Enable(true);
  }
  m_dialog.reset();
  m_widget = nullptr;
  m_observer = nullptr;
  return answer;
}

plat::FileChooserAnswer CtwFileChooser::Run(const plat::FileChooserRequest& request,
                                            plat::FileChooserObserver* observer) {
  if (!Begin(request, observer)) return {};
  // Runs while the dialog is up but before the modal loop starts.
  if (m_shownHook) m_shownHook(*this);
  m_dialog->DoModal();
  return End();
}

// Works between Begin and End; otherwise it answers false and leaves the string as it was.
bool CtwFileChooser::GetCurrentFolder(std::string& folder) const {
  if (!m_widget) return false;
  folder = m_widget->GetFolder();
  return true;
}

bool CtwFileChooser::GetCurrentSpec(std::string& spec) const {
  if (!m_widget) return false;
  spec = m_widget->GetSpec();
  return true;
}

// The chooser is static, so the installed pointer stays good after this returns. Calling again
// gives the same one, and installs it again only if another has taken its place.
CtwFileChooser& RegisterWidgetFileChooser() {
  static CtwFileChooser chooser;
  if (&plat::CurrentFileChooser() != &chooser) plat::InstallFileChooser(&chooser);
  return chooser;
}
