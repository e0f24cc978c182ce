// Dialogs: the DIALOG header, its options and each control statement.
#include "compiler.h"

namespace rc {
namespace {

// Parses a DIALOG statement into a Windows 3.1 dialog template. Dialog reads the position, the
// options up to BEGIN, and then one control at a time through ParseControl, which fills a Control
// from the statement's keyword. Nothing is written until all controls are read, because the header
// holds their count and the final style. The fields must be written in exactly this order, as the
// template has no tags or offsets.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                   WS_VSCROLL = 0x00200000;
constexpr uint32_t DS_SETFONT = 0x40;

// The position in the list gives the class byte, from 0x80 for BUTTON to 0x85 for COMBOBOX. 0
// means no match, and the class is then written by name.
uint8_t PredefinedClass(const std::string& name) {
  static const char* const kNames[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (int i = 0; i < 6; ++i)
    if (Upper(name) == kNames[i]) return uint8_t(0x80 + i);
  return 0;
}

}  // namespace

void Compiler::Comma() { Expect(",", "between arguments"); }

// A quoted string is the text itself; anything else must be a number, which the template marks
// with 0xFF.
void Compiler::ControlText(Control& c) {
  if (Peek().kind == Tok::String) {
    c.text = Next().bytes;
  } else {
    c.textOrdinal = true;
    c.ordinal = Word16("a control text ordinal");
  }
}

void Compiler::Rect(Control& c) {
  c.x = Word16("x");
  Comma();
  c.y = Word16("y");
  Comma();
  c.cx = Word16("width");
  Comma();
  c.cy = Word16("height");
}

// Returns false without consuming anything when the keyword is unknown, so Dialog can report the
// error at that word.
bool Compiler::ParseControl(Control& c) {
  const Token& kw = Peek();
  struct Kind {
    const char* word;
    uint8_t cls;
    uint32_t style;
    bool text;
  };
  // Each row gives the class byte, the style added to WS_CHILD and WS_VISIBLE, and whether a text
  // argument comes before the id. DEFPUSHBUTTON thus starts as 0x50010001.
  static const Kind kKinds[] = {
      {"LTEXT", 0x82, 0x0000 | WS_GROUP, true},
      {"RTEXT", 0x82, 0x0002 | WS_GROUP, true},
      {"CTEXT", 0x82, 0x0001 | WS_GROUP, true},
      {"PUSHBUTTON", 0x80, 0x00 | WS_TABSTOP, true},
      {"DEFPUSHBUTTON", 0x80, 0x01 | WS_TABSTOP, true},
      {"CHECKBOX", 0x80, 0x02 | WS_TABSTOP, true},
      {"AUTOCHECKBOX", 0x80, 0x03 | WS_TABSTOP, true},
      {"RADIOBUTTON", 0x80, 0x04 | WS_TABSTOP, true},
      {"STATE3", 0x80, 0x05 | WS_TABSTOP, true},
      {"AUTO3STATE", 0x80, 0x06 | WS_TABSTOP, true},
      {"GROUPBOX", 0x80, 0x07, true},
      {"AUTORADIOBUTTON", 0x80, 0x09 | WS_TABSTOP, true},
      {"EDITTEXT", 0x81, 0x0000 | WS_BORDER | WS_TABSTOP, false},
      {"LISTBOX", 0x83, 0x0001 | WS_BORDER, false},
      {"SCROLLBAR", 0x84, 0x0000, false},
      {"COMBOBOX", 0x85, 0x0001 | WS_TABSTOP, false},
  };
  c = Control{};
  if (Is(kw, "CONTROL")) {
    Next();
    ControlText(c);
    Comma();
    c.id = Word16("a control id");
    Comma();
    const Token& cls = Peek();
    if (cls.kind == Tok::String)
      c.classText = cls.bytes;
    else if (cls.kind == Tok::Ident)
      c.classText = Text(cls.text);
    else
      Fail("expected the control's class");
    Next();
    c.classByte = PredefinedClass(std::string(c.classText.begin(), c.classText.end()));
    Comma();
    c.style = Style(WS_CHILD | WS_VISIBLE);
    Comma();
    Rect(c);
    return true;
  }
  if (Is(kw, "ICON")) {
    Next();
    ControlText(c);
    Comma();
    c.id = Word16("a control id");
    Comma();
    c.x = Word16("x");
    Comma();
    c.y = Word16("y");
    // The size is optional for an icon and stays 0 when left out; a style can be given only after
    // a size.
    c.cx = c.cy = 0;
    c.classByte = 0x82;
    c.style = WS_CHILD | WS_VISIBLE | 0x03;  // SS_ICON
    if (Accept(",")) {
      c.cx = Word16("width");
      Comma();
      c.cy = Word16("height");
      if (Accept(",")) c.style = Style(c.style);
    }
    return true;
  }
  for (const Kind& k : kKinds) {
    if (!Is(kw, k.word)) continue;
    Next();
    if (k.text) {
      ControlText(c);
      Comma();
    }
    c.id = Word16("a control id");
    Comma();
    Rect(c);
    c.classByte = k.cls;
    c.style = WS_CHILD | WS_VISIBLE | k.style;
    // The written style is applied on top of the defaults, so dropping one takes NOT, as in NOT
    // WS_TABSTOP.
    if (Accept(",")) c.style = Style(c.style);
    return true;
  }
  return false;
}

Bytes Compiler::Dialog() {
  uint16_t x = Word16("x");
  Comma();
  uint16_t y = Word16("y");
  Comma();
  uint16_t cx = Word16("width");
  Comma();
  uint16_t cy = Word16("height");
  uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
  bool hasCaption = false, hasFont = false, menuOrdinal = false;
  Bytes caption, face, menu, cls;
  uint16_t points = 0, menuId = 0;
  while (!AtBegin()) {
    const Token& t = Peek();
    if (Is(t, "STYLE")) {
      Next();
      // Starts from 0, so a STYLE statement replaces the default popup style instead of adding to
      // it.
      style = Style(0);
    } else if (Is(t, "CAPTION")) {
      Next();
      if (Peek().kind != Tok::String) Fail("expected the caption text");
      caption = Next().bytes;
      hasCaption = true;
    } else if (Is(t, "FONT")) {
      Next();
      points = Word16("a point size");
      Comma();
      if (Peek().kind != Tok::String) Fail("expected the font's face name");
      face = Next().bytes;
      hasFont = true;
    } else if (Is(t, "MENU")) {
      Next();
      Id m = Name();
      if (m.isName)
        menu = Text(m.name);
      else
        menuOrdinal = true, menuId = m.number;
    } else if (Is(t, "CLASS")) {
      Next();
      const Token& c = Peek();
      if (c.kind == Tok::String)
        cls = c.bytes;
      else if (c.kind == Tok::Ident)
        cls = Text(c.text);
      else
        Fail("expected the dialog's class name");
      Next();
    } else {
      Fail("expected STYLE, CAPTION, FONT, MENU, CLASS or BEGIN");
    }
  }
  // Added after the loop, so CAPTION and FONT have their effect whether they stand before or after
  // STYLE.
  if (hasCaption) style |= WS_CAPTION;
  if (hasFont) style |= DS_SETFONT;
  Begin();
  std::vector<Control> controls;
  while (!AcceptEnd()) {
    Control c;
    if (!ParseControl(c)) Fail("expected a control statement");
    controls.push_back(std::move(c));
  }
  // The template stores the count in a single byte.
  if (controls.size() > 255) FailStatement("a dialog holds at most 255 controls");
  Bytes b;
  PutDword(b, style);
  PutByte(b, uint32_t(controls.size()));
  PutWord(b, x);
  PutWord(b, y);
  PutWord(b, cx);
  PutWord(b, cy);
  // The menu is either 0xFF and a number or a string, which is empty when no menu was named.
  if (menuOrdinal) {
    PutByte(b, 0xFF);
    PutWord(b, menuId);
  } else {
    PutString(b, menu);
  }
  PutString(b, cls);
  PutString(b, caption);
  if (style & DS_SETFONT) {
    // The style bit tells the reader of the template that a point size and face name follow, so a
    // bit set through STYLE alone has nothing to back it.
    if (!hasFont) FailStatement("DS_SETFONT needs a FONT statement");
    PutWord(b, points);
    PutString(b, face);
  }
  for (const Control& c : controls) {
    PutWord(b, c.x);
    PutWord(b, c.y);
    PutWord(b, c.cx);
    PutWord(b, c.cy);
    PutWord(b, c.id);
    PutDword(b, c.style);
    // A class byte has its high bit set and takes the place of the name string.
    if (c.classByte)
      PutByte(b, c.classByte);
    else
      PutString(b, c.classText);
    if (c.textOrdinal) {
      PutByte(b, 0xFF);
      PutWord(b, c.ordinal);
    } else {
      PutString(b, c.text);
    }
    PutByte(b, 0);  // no creation data
  }
  return b;
}

}  // namespace rc
