// Draws the sign-up wizard's six pictures on a recording DC and writes each as a
// placeable metafile (signup1000.wmf ... signup1005.wmf) into the folder given.
//
//   tvreg100_draw FOLDER
//
// Every picture is drawn in one logical space, kBoxWidth x kBoxHeight, which the
// placeable header's bounding box gives; the wizard maps it onto its page frame.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records six pictures as metafiles and writes each to its own file behind a placeable header.
// main walks kPages; for each page Draw paints the panel, the page's emblem and its text on a
// metafile DC, and the recorded bits are appended to the bytes from PlaceableHeader. The emblem
// functions share fixed coordinates on the left panel and draw through Shape, Line and Text, which
// create and delete their own GDI objects. Later shapes cover earlier ones, so the order of calls
// matters throughout.
constexpr int kBoxWidth = 1600;
constexpr int kBoxHeight = 1000;
// At 400 units per inch the box of 1600 by 1000 is 4 by 2.5 inches.
constexpr int kInch = 400;   // logical units per inch
constexpr int kPanel = 470;  // the coloured panel on the left

constexpr COLORREF kPanelColour = RGB(0, 84, 120);
constexpr COLORREF kPanelLight = RGB(40, 140, 180);
constexpr COLORREF kAccent = RGB(240, 176, 32);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// One picture: id goes into the file name, lines are the body text already broken by hand, and
// emblem draws on the left panel.
struct Page {
  int id;
  const char* heading;
  std::vector<const char*> lines;
  void (*emblem)(HDC);
};

HFONT Font(int height, int weight) {
  // The negative height asks for character height, without internal leading. The caller deletes
  // the font.
  return CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

// Fills a shape with a brush and outlines it with a pen, then lets both go.
template <class F>
void Shape(HDC hdc, COLORREF fill, COLORREF line, int width, F&& draw) {
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, width, line);
  HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, p);
  draw();
  // The old objects go back first, since a brush or pen must not be deleted while it is selected
  // into a DC.
  SelectObject(hdc, ob);
  SelectObject(hdc, op);
  DeleteObject(b);
  DeleteObject(p);
}

void Line(HDC hdc, COLORREF c, int width, std::initializer_list<POINT> pts) {
  HPEN p = CreatePen(PS_SOLID, width, c);
  HGDIOBJ op = SelectObject(hdc, p);
  // Polyline joins consecutive points: two make a single stroke, the seven in Badge a scribbled
  // signature.
  std::vector<POINT> v(pts);
  Polyline(hdc, v.data(), int(v.size()));
  SelectObject(hdc, op);
  DeleteObject(p);
}

void Text(HDC hdc, int x, int y, const char* s, int height, int weight, COLORREF c) {
  HFONT f = Font(height, weight);
  HGDIOBJ of = SelectObject(hdc, f);
  // The text colour stays set in the DC, so each call sets its own.
  SetTextColor(hdc, c);
  TextOut(hdc, x, y, s, int(std::strlen(s)));
  SelectObject(hdc, of);
  DeleteObject(f);
}

// The Vab emblem: two speech bubbles, one answering the other.
void Conversation(HDC hdc) {
  Shape(hdc, kWhite, kInk, 6, [&] { RoundRect(hdc, 70, 260, 330, 440, 60, 60); });
  Shape(hdc, kWhite, kInk, 6, [&] {
    POINT tail[3] = {{120, 436}, {110, 510}, {190, 436}};
    Polygon(hdc, tail, 3);
  });
  // Covers the outline between bubble and tail, so that they read as one shape. The bubble's lower
  // edge is at y = 440 and the patch runs from 430 to 444, a little narrower than the tail's top,
  // which spans x 120 to 190. The second bubble gets the same patch at its edge of 680.
  Shape(hdc, kWhite, kWhite, 1, [&] { Rectangle(hdc, 124, 430, 186, 444); });
  Shape(hdc, kAccent, kInk, 6, [&] { RoundRect(hdc, 150, 500, 410, 680, 60, 60); });
  Shape(hdc, kAccent, kInk, 6, [&] {
    POINT tail[3] = {{340, 676}, {370, 750}, {290, 676}};
    Polygon(hdc, tail, 3);
  });
  Shape(hdc, kAccent, kAccent, 1, [&] { Rectangle(hdc, 294, 670, 338, 684); });
  for (int i = 0; i < 3; ++i) {
    // Three dots in each bubble, 60 apart: the upper ones start at x = 130, 190 and 250.
    Shape(hdc, kPanelColour, kPanelColour, 1, [&] { Ellipse(hdc, 130 + i * 60, 330, 170 + i * 60, 370); });
    Shape(hdc, kInk, kInk, 1, [&] { Ellipse(hdc, 210 + i * 60, 570, 250 + i * 60, 610); });
  }
}

// A charge card beside a modem with its lights.
void CardAndModem(HDC hdc) {
  Shape(hdc, kAccent, kInk, 6, [&] { RoundRect(hdc, 60, 220, 400, 430, 40, 40); });
  Shape(hdc, kInk, kInk, 1, [&] { Rectangle(hdc, 62, 260, 398, 305); });
  Shape(hdc, kWhite, kGrey, 3, [&] { Rectangle(hdc, 100, 340, 220, 380); });
  // Four blocks 50 wide with gaps of 20: 100 to 150, 170 to 220, 240 to 290 and 310 to 360.
  for (int i = 0; i < 4; ++i) Shape(hdc, kInk, kInk, 1, [&] { Rectangle(hdc, 100 + i * 70, 395, 150 + i * 70, 410); });
  Shape(hdc, RGB(210, 210, 210), kInk, 6, [&] { RoundRect(hdc, 60, 560, 410, 700, 30, 30); });
  Shape(hdc, RGB(170, 170, 170), kInk, 4, [&] { Rectangle(hdc, 60, 660, 410, 700); });
  COLORREF lights[4] = {RGB(0, 200, 0), RGB(0, 200, 0), RGB(230, 0, 0), RGB(230, 200, 0)};
  for (int i = 0; i < 4; ++i)
    Shape(hdc, lights[i], kInk, 3, [&] { Ellipse(hdc, 100 + i * 60, 600, 130 + i * 60, 630); });
  // The cable leaves the modem's right edge at x = 410 and turns down at 450, still inside the
  // panel's 470.
  Line(hdc, kInk, 8, {{410, 630}, {450, 630}, {450, 760}});
}

// A name badge on its clip.
void Badge(HDC hdc) {
  Shape(hdc, kWhite, kInk, 6, [&] { RoundRect(hdc, 60, 280, 410, 620, 40, 40); });
  // The band has the badge's width and corner size, so its top corners match; the plain rectangle
  // after it fills in the rounded lower ones.
  Shape(hdc, kAccent, kInk, 6, [&] { RoundRect(hdc, 60, 280, 410, 400, 40, 40); });
  Shape(hdc, kAccent, kAccent, 1, [&] { Rectangle(hdc, 64, 360, 407, 398); });
  // The clip comes after the band, because it overlaps the badge's top edge at y = 280.
  Shape(hdc, RGB(210, 210, 210), kInk, 6, [&] { RoundRect(hdc, 190, 220, 280, 300, 20, 20); });
  Text(hdc, 120, 305, "HELLO", 60, 700, kInk);
  Line(hdc, kInk, 10, {{110, 520}, {150, 470}, {190, 530}, {240, 460}, {290, 520}, {340, 480}, {370, 500}});
  Line(hdc, kGrey, 4, {{100, 560}, {370, 560}});
}

// A page of prices and terms with a pen.
void Document(HDC hdc) {
  Shape(hdc, kWhite, kInk, 6, [&] {
    // The sheet's top right corner is cut from (320, 200) to (390, 270); the fold drawn next has
    // that cut as its long side.
    POINT sheet[5] = {{90, 200}, {320, 200}, {390, 270}, {390, 760}, {90, 760}};
    Polygon(hdc, sheet, 5);
  });
  Shape(hdc, RGB(210, 210, 210), kInk, 4, [&] {
    POINT fold[3] = {{320, 200}, {320, 270}, {390, 270}};
    Polygon(hdc, fold, 3);
  });
  for (int i = 0; i < 8; ++i) Line(hdc, kGrey, 6, {{130, 320 + i * 50}, {i % 3 == 2 ? 270 : 350, 320 + i * 50}});
  Text(hdc, 130, 690, "\xa3", 60, 700, kPanelColour);
  Shape(hdc, kAccent, kInk, 4, [&] {
    POINT pen[4] = {{330, 720}, {430, 520}, {460, 535}, {360, 735}};
    Polygon(hdc, pen, 4);
  });
}

// An arrow pointing on.
void Arrow(HDC hdc) {
  Shape(hdc, kPanelLight, kWhite, 6, [&] { Ellipse(hdc, 60, 280, 410, 630); });
  Shape(hdc, kAccent, kInk, 6, [&] {
    // Symmetrical about y = 455, the centre of the disc: the shaft runs from 410 to 500, the head
    // from 330 to 580, and the tip is at 455.
    POINT arrow[7] = {{120, 410}, {240, 410}, {240, 330}, {360, 455}, {240, 580}, {240, 500}, {120, 500}};
    Polygon(hdc, arrow, 7);
  });
}

// A tick in a ring.
void Tick(HDC hdc) {
  // The wide pen is centred on the ellipse's edge, so the ring reaches about 12 units to either
  // side of it.
  Shape(hdc, kWhite, kAccent, 24, [&] { Ellipse(hdc, 60, 280, 410, 630); });
  Shape(hdc, RGB(0, 160, 60), kInk, 4, [&] {
    POINT tick[6] = {{120, 450}, {170, 400}, {220, 460}, {340, 330}, {380, 380}, {220, 560}};
    Polygon(hdc, tick, 6);
  });
}

// Nothing wraps the lines, so each must fit between x = 550 and the box's edge at 1600. Line i
// starts at y = 250 + 72 * i, so the eighth is at 754; a tenth, at 898, is the last that still
// fits above 1000.
const Page kPages[] = {
    {1000,
     "Welcome to Vab",
     {"This wizard opens your own account on", "the Vab conferencing service.", "",
      "Tivor asks for your details first; then", "it dials Vab and signs you up while", "you watch.", "",
      "Click Next to go on."},
     Conversation},
    {1001,
     "What you need",
     {"Before you start, have these ready:", "", "  - your name, address and phone", "  - a credit or charge card",
      "  - your modem, switched on and", "    plugged into the phone line"},
     CardAndModem},
    {1002,
     "Your nickname",
     {"On Vab everyone is known by a", "nickname of 2 to 14 characters.", "", "Choose the one you would like, or",
      "leave it to Vab to choose one", "for you."},
     Badge},
    {1003,
     "Prices and terms",
     {"While you are connected, Vab shows", "its prices and its terms and", "conditions. You can print them.", "",
      "Your account is opened only when", "you have agreed to both."},
     Document},
    {1004,
     "Ready to begin",
     {"On the next pages you fill in your", "details, your payment, a nickname", "and a password.", "",
      "You can go back to any page", "before Tivor dials."},
     Arrow},
    {1005,
     "That is all",
     {"Tivor has everything it needs.", "", "Click Continue to dial Vab and", "create your account.", "",
      "This takes a few minutes."},
     Tick},
};

void Draw(HDC hdc, const Page& page) {
  // Without this, each text would paint a box in the background colour over the panel.
  SetBkMode(hdc, TRANSPARENT);
  Shape(hdc, kPanelColour, kPanelColour, 1, [&] { Rectangle(hdc, 0, 0, kPanel, kBoxHeight); });
  Shape(hdc, kPanelLight, kPanelLight, 1, [&] { Rectangle(hdc, kPanel - 24, 0, kPanel, kBoxHeight); });
  Text(hdc, 60, 60, "Tivor", 90, 700, kWhite);
  Text(hdc, 60, 880, "New User Registration", 36, 400, kWhite);
  page.emblem(hdc);
  int x = kPanel + 80, y = 80;
  Text(hdc, x, y, page.heading, 80, 700, kPanelColour);
  Line(hdc, kAccent, 10, {{x, y + 110}, {kBoxWidth - 80, y + 110}});
  y += 170;
  for (const char* s : page.lines) {
    // An empty string draws nothing but still moves y down, which leaves a blank line.
    if (*s) Text(hdc, x, y, s, 50, 400, kInk);
    y += 72;
  }
}

// Stores a word low byte first, as metafiles need: 0x1234 becomes 0x34, 0x12. The vector must
// already reach past at + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t w) {
  v[at] = uint8_t(w);
  v[at + 1] = uint8_t(w >> 8);
}

// The 22-byte placeable header: key, no handle, the bounding box, units per inch,
// reserved, and the check word (the XOR of the ten words before it).
std::vector<uint8_t> PlaceableHeader() {
  // Starts as zeros, so the handle at 4 and the reserved double word at 16 need no writing.
  std::vector<uint8_t> h(PLACEABLEMETAHEADER_BYTES, 0);
  Put16(h, 0, uint16_t(PLACEABLE_METAFILE_KEY & 0xFFFF));
  Put16(h, 2, uint16_t(PLACEABLE_METAFILE_KEY >> 16));
  Put16(h, 6, 0);
  Put16(h, 8, 0);
  Put16(h, 10, kBoxWidth);
  Put16(h, 12, kBoxHeight);
  Put16(h, 14, kInch);
  uint16_t sum = 0;
  // Runs after the other fields are set, since it reads them back. The box and inch words 1600,
  // 1000 and 400 give 0x0438 together, and the two halves of the key are XORed into that.
  for (int i = 0; i < 10; ++i) sum ^= uint16_t(h[i * 2] | (h[i * 2 + 1] << 8));
  Put16(h, 20, sum);
  return h;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it can
  // also fail itself when buffered data cannot be written out.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// Returns 2 for wrong arguments and 1 at the first picture that fails, leaving the files already
// written. The folder must exist, since nothing here creates it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tvreg100_draw FOLDER\n");
    return 2;
  }
  for (const Page& page : kPages) {
    HDC hdc = CreateMetaFile(nullptr);
    if (!hdc) {
      std::fprintf(stderr, "tvreg100_draw: no metafile DC\n");
      return 1;
    }
    Draw(hdc, page);
    HMETAFILE hmf = CloseMetaFile(hdc);
    // The first call, without a buffer, only asks for the size. A failed CloseMetaFile gives 0 and
    // so ends in the same error as an empty recording.
    DWORD n = hmf ? GetMetaFileBitsEx(hmf, 0, nullptr) : 0;
    std::vector<uint8_t> bytes = PlaceableHeader(), bits(n);
    if (!n || GetMetaFileBitsEx(hmf, n, bits.data()) != n) {
      std::fprintf(stderr, "tvreg100_draw: picture %d was not recorded\n", page.id);
      return 1;
    }
    // The bits have been copied out by now, so the metafile is no longer needed.
    DeleteMetaFile(hmf);
    bytes.insert(bytes.end(), bits.begin(), bits.end());
    std::string path = std::string(argv[1]) + "/signup" + std::to_string(page.id) + ".wmf";
    if (!Write(path, bytes)) {
      std::fprintf(stderr, "tvreg100_draw: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
