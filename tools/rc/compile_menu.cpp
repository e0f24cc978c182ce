// Menus: MENUITEM and POPUP trees in the Windows 3.1 menu template.
#include "compiler.h"

namespace rc {
namespace {

// Menu item flags.
constexpr uint16_t MF_GRAYED = 0x01, MF_DISABLED = 0x02, MF_CHECKED = 0x08, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
                   MF_MENUBREAK = 0x40, MF_END = 0x80, MF_HELP = 0x4000;

}  // namespace

// Builds a menu in two passes: MenuItems parses the nested statements into a tree, and EncodeMenu
// writes it out depth first. The tree is needed because the last item of each level carries
// MF_END, which is known only once the level is complete.
Bytes Compiler::Menu() {
  std::vector<MenuItem> items = MenuItems();
  if (items.empty()) FailStatement("a menu needs at least one item");
  Bytes b;
  PutWord(b, 0);  // version
  PutWord(b, 0);  // header size
  EncodeMenu(b, items);
  return b;
}

// Options may be separated by commas or just follow each other: "GRAYED, CHECKED" and "GRAYED
// CHECKED" both give 0x09.
uint16_t Compiler::MenuOptions() {
  uint16_t f = 0;
  for (;;) {
    size_t save = pos_;
    bool comma = Accept(",");
    const Token& t = Peek();
    uint16_t bit = 0;
    if (Is(t, "GRAYED"))
      bit = MF_GRAYED;
    else if (Is(t, "INACTIVE"))
      bit = MF_DISABLED;
    else if (Is(t, "CHECKED"))
      bit = MF_CHECKED;
    else if (Is(t, "MENUBARBREAK"))
      bit = MF_MENUBARBREAK;
    else if (Is(t, "MENUBREAK"))
      bit = MF_MENUBREAK;
    else if (Is(t, "HELP"))
      bit = MF_HELP;
    if (!bit) {
      // Puts back a comma that was not followed by an option, so the error names the comma.
      pos_ = save;
      if (comma) Fail("unknown menu item option");
      return f;
    }
    Next();
    f |= bit;
  }
}

std::vector<Compiler::MenuItem> Compiler::MenuItems() {
  Begin();
  std::vector<MenuItem> items;
  while (!AcceptEnd()) {
    MenuItem m;
    if (Is(Peek(), "MENUITEM")) {
      Next();
      if (Is(Peek(), "SEPARATOR")) {
        // A separator keeps the MenuItem defaults and takes no text, id or options.
        Next();
      } else {
        if (Peek().kind != Tok::String) Fail("expected the menu item's text");
        m.text = Next().bytes;
        Expect(",", "before the menu item's id");
        m.id = Word16("a menu id");
        m.flags = MenuOptions();
      }
    } else if (Is(Peek(), "POPUP")) {
      Next();
      if (Peek().kind != Tok::String) Fail("expected the popup's text");
      m.text = Next().bytes;
      m.flags = uint16_t(MenuOptions() | MF_POPUP);
      m.popup = true;
      m.children = MenuItems();
      if (m.children.empty()) Fail("a POPUP needs at least one item");
    } else {
      Fail("expected MENUITEM or POPUP");
    }
    items.push_back(std::move(m));
  }
  return items;
}

void Compiler::EncodeMenu(Bytes& b, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    // A grayed last item is written as 0x01 | 0x80 = 0x81.
    PutWord(b, m.flags | (i + 1 == items.size() ? MF_END : 0));
    // A popup has no id word; its children follow its text directly and end with their own MF_END.
    if (!m.popup) PutWord(b, m.id);
    PutString(b, m.text);
    if (m.popup) EncodeMenu(b, m.children);
  }
}

}  // namespace rc
