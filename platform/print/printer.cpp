// The printer device: printer DCs, their page at 300 dots per inch, and the
// document calls that write each document as a PDF file and hand it on.
#include "print/printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/config.h"
#include "dos/dos.h"
#include "gdi/gdi_internal.h"
#include "gdi/metarec.h"

// Keeps one Job per printer DC in a shared PrintState and turns the GDI calls recorded on that DC
// into pages of a PDF file. CreatePrinterDC picks a printer and fixes the page size. StartDoc then
// opens the PDF, StartPage starts a fresh metafile recording, EndPage plays that recording onto
// the PDF, and EndDoc closes the file, runs the configured command on it and adds it to the
// printed list. A failed page or an abort goes through Abandon, which deletes the partial file.
// Escape reaches the same functions by escape code.
extern char** environ;

namespace platform::print {
namespace {

constexpr int kDpi = 300;

// State of one printer DC. While inDoc is true, pdf is an open surface and path names its file.
// EndDoc empties path once the file is complete, so a path still set marks a file that Drop will
// delete.
struct Job {
  std::string device;
  DEVMODE dm{};
  Page page{};
  bool infoOnly = false;
  bool inDoc = false;
  bool inPage = false;
  int pages = 0;
  std::string doc, path;
  cairo_surface_t* pdf = nullptr;
  ABORTPROC abort = nullptr;
};

// std::map keeps a Job at the same address until its own entry is erased, so a pointer from JobOf
// stays good while other DCs come and go.
struct PrintState {
  std::map<HDC, Job> jobs;
  std::vector<Printed> printed;
  int failAfter = 0, failWith = 0;
  int startDocFail = 0;
  int nextJob = 1;
};

PrintState& P() {
  static PrintState p;
  return p;
}

Job* JobOf(HDC hdc) {
  auto it = P().jobs.find(hdc);
  return it == P().jobs.end() ? nullptr : &it->second;
}

// Splits at commas and trims spaces, keeping empty fields so positions hold: "Laser, PDF,,x" gives
// "Laser", "PDF", "" and "x". An empty string gives one empty field.
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t cut = s.find(',', start);
    std::string part = s.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    out.push_back(part);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return out;
}

bool SameName(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// A new page for the recording DC; the attributes the program set carry over.
void BeginRecording(gdi::DcObj& dc) {
  // Replacing the recorder drops what was drawn on the old one. The records below restate the DC's
  // attributes because a page's metafile inherits nothing from the page before.
  dc.rec = std::make_unique<gdi::MetaRec>();
  const gdi::DcAttrs& a = dc.a;
  gdi::Rec(dc, META_SETMAPMODE, {a.mapMode});
  // Metafile records store parameters in the reverse order of the GDI call, so y comes before x
  // and cy before cx.
  gdi::Rec(dc, META_SETWINDOWORG, {int(a.wOrg.y), int(a.wOrg.x)});
  gdi::Rec(dc, META_SETVIEWPORTORG, {int(a.vOrg.y), int(a.vOrg.x)});
  // Extents take effect in these two modes alone, and must follow the map mode record to be
  // honoured on playback.
  if (a.mapMode == MM_ISOTROPIC || a.mapMode == MM_ANISOTROPIC) {
    gdi::Rec(dc, META_SETWINDOWEXT, {int(a.wExt.cy), int(a.wExt.cx)});
    gdi::Rec(dc, META_SETVIEWPORTEXT, {int(a.vExt.cy), int(a.vExt.cx)});
  }
  // A colour goes in as its low word, then its high word: 0x00112233 becomes 0x2233 and 0x0011.
  gdi::Rec(dc, META_SETTEXTCOLOR, {int(a.text & 0xFFFF), int(a.text >> 16)});
  gdi::Rec(dc, META_SETBKCOLOR, {int(a.bk & 0xFFFF), int(a.bk >> 16)});
  gdi::Rec(dc, META_SETBKMODE, {a.bkMode});
  gdi::Rec(dc, META_SETTEXTALIGN, {int(a.align)});
  gdi::Rec(dc, META_SETPOLYFILLMODE, {a.polyFill});
  for (HGDIOBJ h : {a.pen, a.brush, a.font})
    if (h) gdi::RecSelect(dc, h);
}

// Makes a file name stem of at most 40 characters from the title: letters, digits, "-" and "_"
// stay, a space becomes "_", the rest is dropped. "Q1 report: a/b" gives "Q1_report_ab". Slashes
// fall out, so a title adds no folder level.
std::string SafeName(const std::string& doc) {
  std::string out;
  for (char c : doc) {
    if (out.size() >= 40) break;
    out += (std::isalnum(uint8_t(c)) || c == '-' || c == '_') ? c : (c == ' ' ? '_' : '\0');
    if (out.back() == '\0') out.pop_back();
  }
  return out.empty() ? std::string("document") : out;
}

std::string OutputFolder() {
  std::string f = config::Get("printer", "folder");
  if (f.empty()) f = config::DataHome() + "/printed";
  return f;
}

// The command's words, without a shell; the file goes last.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // The flag in tells an empty quoted word from no word: a "b c" "" gives three words, the last
  // one empty. An unclosed quote runs to the end of the string.
  bool quoted = false, in = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      in = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in) out.push_back(cur);
      cur.clear();
      in = false;
    } else {
      cur += c;
      in = true;
    }
  }
  if (in) out.push_back(cur);
  return out;
}

// Runs the command and blocks until it exits. The result is its exit code, or -1 when the command
// is blank, can't be started or is ended by a signal.
int RunCommand(const std::string& command, const std::string& file) {
  std::vector<std::string> words = Words(command);
  if (words.empty()) return -1;
  // Added after the split, so a path with spaces stays one argument.
  words.push_back(file);
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change between here and the spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // With /dev/null as standard input, a command that reads input gets end of file at once instead
  // of hanging EndDoc.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Closes an unfinished document and removes its file. Calling it again, or with no document open,
// does nothing more, since pdf and path are cleared.
void Drop(Job& j) {
  if (j.pdf) {
    // Finishing may still write to the file, so it comes before the unlink.
    cairo_surface_finish(j.pdf);
    cairo_surface_destroy(j.pdf);
    j.pdf = nullptr;
  }
  if (!j.path.empty()) ::unlink(j.path.c_str());
  j.path.clear();
  j.inDoc = j.inPage = false;
}

// Drops the document, gives the DC a fresh recording and hands code back, so a caller can return
// the result directly.
int Abandon(HDC hdc, Job& j, int code) {
  Drop(j);
  if (gdi::DcObj* dc = gdi::GetDc(hdc)) BeginRecording(*dc);
  return code;
}

}  // namespace

bool DefaultDevice(Device& out) {
  char buf[256];
  GetProfileString("windows", "device", "", buf, sizeof buf);
  std::vector<std::string> f = SplitComma(buf);
  // All three fields must be present and the name filled in; otherwise out is left as it was.
  if (f.size() < 3 || f[0].empty()) return false;
  out = Device{f[0], f[1], f[2]};
  return true;
}

std::vector<Device> Devices() {
  std::vector<Device> out;
  char keys[2048] = {0};
  int n = GetProfileString("devices", nullptr, "", keys, sizeof keys);
  // With a null key name the call returns the key names one after another, each ended by NUL, with
  // an empty string closing the list.
  for (const char* k = keys; k < keys + n && *k; k += std::strlen(k) + 1) {
    char v[256];
    GetProfileString("devices", k, "", v, sizeof v);
    std::vector<std::string> f = SplitComma(v);
    out.push_back(Device{k, f.empty() ? "" : f[0], f.size() > 1 ? f[1] : ""});
  }
  return out;
}

void DefaultDevMode(const char* device, DEVMODE& dm) {
  std::memset(&dm, 0, sizeof dm);
  std::strncpy(dm.dmDeviceName, device ? device : "", CCHDEVICENAME - 1);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0100;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmCopies = 1;
  dm.dmPrintQuality = kDpi;
  dm.dmColor = DMCOLOR_COLOR;
}

// Letter is 8.5 x 11 inches, 2550 x 3300 dots at 300 per inch. Other paper sizes than A4 and legal
// fall back to it, as does a paper size whose dmFields bit is not set.
Page PageFor(const DEVMODE* dm) {
  bool a4 = dm && (dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize == DMPAPER_A4;
  bool legal = dm && (dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize == DMPAPER_LEGAL;
  Page p{};
  p.physW = a4 ? 2480 : 2550;
  p.physH = a4 ? 3508 : legal ? 4200 : 3300;
  p.offX = 75;
  p.offY = 75;
  // The swap must come before the printable size is worked out. Portrait letter leaves 2550 - 150
  // = 2400 by 3300 - 150 = 3150 dots; landscape gives 3150 by 2400.
  if (dm && (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(p.physW, p.physH);
  p.horzRes = p.physW - 2 * p.offX;
  p.vertRes = p.physH - 2 * p.offY;
  return p;
}

HDC CreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* dm, bool infoOnly) {
  (void)port;
  Device def;
  bool haveDefault = DefaultDevice(def);
  std::string name;
  // A device name decides alone when given, matched without regard to case and stored in WIN.INI's
  // spelling. The driver name is looked at when no device is named, and then selects the default
  // printer.
  if (device && *device) {
    for (const Device& d : Devices())
      if (SameName(d.name, device)) name = d.name;
    if (name.empty() && haveDefault && SameName(def.name, device)) name = def.name;
  } else if (driver && (SameName("PDF", driver) || SameName(def.driver, driver)) && haveDefault) {
    name = def.name;
  }
  if (name.empty()) return 0;
  auto dc = std::make_unique<gdi::DcObj>();
  dc->type = gdi::DcType::Printer;
  // The attributes are filled in before BeginRecording, which copies them into the first metafile.
  dc->a.pen = GetStockObject(BLACK_PEN);
  dc->a.brush = GetStockObject(WHITE_BRUSH);
  dc->a.font = GetStockObject(DEVICE_DEFAULT_FONT);
  dc->a.palette = GetStockObject(DEFAULT_PALETTE);
  gdi::DcObj* raw = dc.get();
  HDC h = gdi::InsertDc(std::move(dc));
  if (!h) return 0;
  BeginRecording(*raw);
  Job& j = P().jobs[h];
  // Clears whatever an earlier DC may have left under the same handle value.
  j = Job{};
  j.device = name;
  j.infoOnly = infoOnly;
  if (dm && dm->dmSize >= sizeof(DEVMODE) - 2 * 13) {
    std::memcpy(&j.dm, dm, sizeof(DEVMODE));
  } else {
    DefaultDevMode(name.c_str(), j.dm);
  }
  j.page = PageFor(&j.dm);
  return h;
}

int Caps(HDC hdc, int cap) {
  Job* j = JobOf(hdc);
  // A DC without a Job is answered with the default letter page.
  Page p = j ? j->page : PageFor(nullptr);
  switch (cap) {
    case DRIVERVERSION:
      return 0x0100;
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZSIZE:
      // Dots to whole millimetres, rounded down: 2400 * 254 / 3000 = 203.
      return p.horzRes * 254 / (kDpi * 10);
    case VERTSIZE:
      return p.vertRes * 254 / (kDpi * 10);
    case HORZRES:
      return p.horzRes;
    case VERTRES:
      return p.vertRes;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDpi;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case NUMBRUSHES:
    case NUMPENS:
      return -1;
    case NUMFONTS:
      return 0;
    case ASPECTX:
    case ASPECTY:
      return 300;
    case ASPECTXY:
      // The diagonal of the 300 by 300 aspect, 300 * 1.414, cut to a whole number.
      return 424;
    case RASTERCAPS:
      return RC_BITBLT | RC_BANDING | RC_STRETCHBLT | RC_STRETCHDIB | RC_DIBTODEV | RC_BITMAP64 | RC_BIGFONT;
    case TEXTCAPS:
      return TC_OP_CHARACTER | TC_SA_DOUBLE | TC_SA_INTEGER | TC_SA_CONTIN | TC_UA_ABLE | TC_SO_ABLE;
    case CLIPCAPS:
      return CP_RECTANGLE;
    case CURVECAPS:
      return CC_CIRCLES | CC_ELLIPSES | CC_WIDE | CC_STYLED | CC_INTERIORS;
    case LINECAPS:
      return LC_POLYLINE | LC_WIDE | LC_STYLED | LC_INTERIORS;
    case POLYGONALCAPS:
      return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON | PC_WIDE | PC_INTERIORS;
    default:
      return 0;
  }
}

// Drop runs before the erase, so an open document loses its surface and its partial file. A
// finished PDF stays, because EndDoc has emptied path.
void Forget(HDC hdc) {
  auto it = P().jobs.find(hdc);
  if (it == P().jobs.end()) return;
  Drop(it->second);
  P().jobs.erase(it);
}

const std::vector<Printed>& Jobs() { return P().printed; }
void ClearJobs() { P().printed.clear(); }
void InjectEndPageError(int n, int spError) {
  P().failAfter = spError ? n : 0;
  P().failWith = spError;
}
void InjectStartDocError(int spError) { P().startDocFail = spError; }

}  // namespace platform::print

using namespace platform::print;
namespace gdi = platform::gdi;

extern "C" {

WINAPI_EXPORT int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
  Job* j = JobOf(hdc);
  if (!j) return SP_ERROR;
  j->abort = proc;
  return 1;
}

WINAPI_EXPORT int WINAPI StartDoc(HDC hdc, const DOCINFO FAR* di) {
  Job* j = JobOf(hdc);
  if (!j || j->infoOnly || j->inDoc) return SP_ERROR;
  // An injected error is used up by the first StartDoc that passes the checks above.
  if (int e = P().startDocFail) {
    P().startDocFail = 0;
    return e;
  }
  j->doc = (di && di->lpszDocName) ? di->lpszDocName : "";
  std::string path;
  // An output name is resolved as a DOS path; a missing or empty one, or "FILE:", gets a numbered
  // file in the output folder.
  if (di && di->lpszOutput && *di->lpszOutput && strcasecmp(di->lpszOutput, "FILE:") != 0) {
    platform::dos::Resolved r;
    if (platform::dos::Resolve(di->lpszOutput, r) != 0 || r.is_dir) return SP_ERROR;
    path = r.host;
  } else {
    std::string folder = OutputFolder();
    std::error_code ec;
    // A folder that can't be made is not reported here; creating the surface then fails and gives
    // SP_OUTOFDISK.
    std::filesystem::create_directories(folder, ec);
    std::string base = folder + "/" + SafeName(j->doc);
    // Takes the first free number, so earlier output is kept: with memo-1.pdf present the next is
    // memo-2.pdf. After 9999 taken names path stays empty.
    for (int n = 1; n < 10000; ++n) {
      std::string candidate = base + "-" + std::to_string(n) + ".pdf";
      struct stat st;
      if (::stat(candidate.c_str(), &st) != 0) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) return SP_OUTOFDISK;
  }
  // Cairo measures PDF pages in points, 72 to the inch: 2550 dots become 612 points and 3300
  // become 792.
  double wPt = j->page.physW * 72.0 / kDpi, hPt = j->page.physH * 72.0 / kDpi;
  j->pdf = cairo_pdf_surface_create(path.c_str(), wPt, hPt);
  if (cairo_surface_status(j->pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(j->pdf);
    j->pdf = nullptr;
    return SP_OUTOFDISK;
  }
  if (!j->doc.empty()) cairo_pdf_surface_set_metadata(j->pdf, CAIRO_PDF_METADATA_TITLE, j->doc.c_str());
  // Cairo would otherwise stamp the current time, and two runs of the same document would differ.
  cairo_pdf_surface_set_metadata(j->pdf, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00Z");
  // Stored once the surface exists, so a failed start leaves Drop nothing to delete.
  j->path = path;
  j->inDoc = true;
  j->pages = 0;
  if (gdi::DcObj* dc = gdi::GetDc(hdc)) BeginRecording(*dc);
  // Job numbers start at 1, which keeps success apart from the negative SP_ codes.
  return P().nextJob++;
}

WINAPI_EXPORT int WINAPI StartPage(HDC hdc) {
  Job* j = JobOf(hdc);
  if (!j || !j->inDoc) return SP_ERROR;
  // A repeated StartPage within a page leaves the drawing so far in place.
  if (!j->inPage) {
    if (gdi::DcObj* dc = gdi::GetDc(hdc)) BeginRecording(*dc);
    j->inPage = true;
  }
  return 1;
}

WINAPI_EXPORT int WINAPI EndPage(HDC hdc) {
  Job* j = JobOf(hdc);
  gdi::DcObj* dc = gdi::GetDc(hdc);
  if (!j || !dc || !j->inDoc) return SP_ERROR;
  // The abort procedure is asked once per page, before the page is drawn; a zero answer gives up
  // the whole document, not just this page.
  if (j->abort && !j->abort(hdc, 0)) return Abandon(hdc, *j, SP_APPABORT);
  PrintState& s = P();
  // Counts down to the injected failure: with failAfter 2 the first EndPage draws as usual and the
  // second one fails.
  if (s.failAfter > 0 && --s.failAfter == 0) {
    int e = s.failWith;
    s.failWith = 0;
    return Abandon(hdc, *j, e);
  }
  std::vector<uint8_t> mf = dc->rec ? dc->rec->Finish() : std::vector<uint8_t>{};
  cairo_t* cr = cairo_create(j->pdf);
  // Device dots of the printable area, on a page measured in points.
  cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
  // Coming after the scale, the offset is in device dots: 75 dots move the origin 18 points, to
  // the corner of the printable area.
  cairo_translate(cr, j->page.offX, j->page.offY);
  DrawPage(cr, mf);
  cairo_show_page(cr);
  // Read before the context is destroyed; a cairo error sticks, so one check covers all the
  // drawing above.
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  if (st != CAIRO_STATUS_SUCCESS) return Abandon(hdc, *j, st == CAIRO_STATUS_NO_MEMORY ? SP_OUTOFMEMORY : SP_OUTOFDISK);
  ++j->pages;
  j->inPage = false;
  BeginRecording(*dc);
  return 1;
}

WINAPI_EXPORT int WINAPI EndDoc(HDC hdc) {
  Job* j = JobOf(hdc);
  if (!j || !j->inDoc) return SP_ERROR;
  // A page still open is printed first. If that fails, EndPage has already abandoned the document,
  // so nothing here may touch pdf again.
  if (j->inPage) {
    int r = EndPage(hdc);
    if (r < 0) return r;
  }
  // Finishing flushes the file, so a write error can show up here for the first time; the status
  // has to be read after it and before the destroy.
  cairo_surface_finish(j->pdf);
  cairo_status_t st = cairo_surface_status(j->pdf);
  cairo_surface_destroy(j->pdf);
  j->pdf = nullptr;
  j->inDoc = false;
  if (st != CAIRO_STATUS_SUCCESS) {
    ::unlink(j->path.c_str());
    j->path.clear();
    return SP_OUTOFDISK;
  }
  Printed p;
  p.doc = j->doc;
  p.path = j->path;
  p.pages = j->pages;
  std::string command = platform::config::Get("printer", "command");
  if (!command.empty()) {
    p.commandStatus = RunCommand(command, p.path);
    p.handed = p.commandStatus == 0;
  }
  // The document is listed even when its command failed; the PDF stays on disk and commandStatus
  // holds the result.
  P().printed.push_back(p);
  j->path.clear();
  if (!command.empty() && !p.handed) return SP_ERROR;
  return 1;
}

WINAPI_EXPORT int WINAPI AbortDoc(HDC hdc) {
  Job* j = JobOf(hdc);
  if (!j) return SP_ERROR;
  Abandon(hdc, *j, 0);
  return 1;
}

WINAPI_EXPORT int WINAPI Escape(HDC hdc, int esc, int cbIn, LPCSTR in, void FAR* out) {
  Job* j = JobOf(hdc);
  if (!j) return 0;
  switch (esc) {
    case QUERYESCSUPPORT: {
      if (!in || cbIn < 2) return 0;
      // The code asked about is the first two bytes, low byte first, read as a signed 16-bit
      // number. The cases below must stay in step with those of the outer switch.
      int code = int(int16_t(uint8_t(in[0]) | (uint8_t(in[1]) << 8)));
      switch (code) {
        case NEWFRAME:
        case ABORTDOC:
        case QUERYESCSUPPORT:
        case SETABORTPROC:
        case STARTDOC:
        case ENDDOC:
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET:
        case GETSCALINGFACTOR:
        case GETTECHNOLOGY:
          return 1;
        default:
          return 0;
      }
    }
    case NEWFRAME: {
      if (!j->inPage) StartPage(hdc);
      return EndPage(hdc);
    }
    case ABORTDOC:
      return AbortDoc(hdc);
    case SETABORTPROC:
      return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
      // The title comes with a byte count and may lack a NUL, so cbIn bytes are copied and then
      // cut at the first NUL.
      std::string name = in ? std::string(in, size_t(std::max(cbIn, 0))) : std::string();
      name = name.c_str();
      DOCINFO di{sizeof(DOCINFO), name.c_str(), nullptr};
      int r = StartDoc(hdc, &di);
      if (r > 0) StartPage(hdc);
      // The escape reports plain success as 1, not the job number.
      return r > 0 ? 1 : r;
    }
    case ENDDOC:
      return EndDoc(hdc);
    case GETPHYSPAGESIZE:
      if (!out) return 0;
      *static_cast<POINT*>(out) = POINT{j->page.physW, j->page.physH};
      return 1;
    case GETPRINTINGOFFSET:
      if (!out) return 0;
      *static_cast<POINT*>(out) = POINT{j->page.offX, j->page.offY};
      return 1;
    case GETSCALINGFACTOR:
      if (!out) return 0;
      *static_cast<POINT*>(out) = POINT{0, 0};
      return 1;
    case GETTECHNOLOGY:
      if (!out) return 0;
      std::strcpy(static_cast<char*>(out), "PDF");
      return 1;
    default:
      return 0;
  }
}
}
