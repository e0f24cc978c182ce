// The printer device as GDI and the test kit reach it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::print {

// A printer DC (or information context) for the device named, 0 when WIN.INI
// knows no such printer.
HDC CreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* dm, bool infoOnly);
// GetDeviceCaps of a printer DC.
int Caps(HDC hdc, int cap);
// The printer DC goes: a document still open is abandoned.
void Forget(HDC hdc);

// The default printer of WIN.INI: "name,driver,port" split; false when none is set.
struct Device {
  std::string name, driver, port;
};
bool DefaultDevice(Device& out);
// Every printer WIN.INI's [devices] lists.
std::vector<Device> Devices();

// The page of a DEVMODE (null: the default): physical size and printable
// offset in device dots, at 300 dots per inch.
struct Page {
  int physW, physH, offX, offY, horzRes, vertRes;
};
Page PageFor(const DEVMODE* dm);
void DefaultDevMode(const char* device, DEVMODE& dm);

// What was printed, for tests and the status the shell shows.
struct Printed {
  std::string doc;
  std::string path;  // the PDF written
  int pages = 0;
  bool handed = false;  // given to the print command
  int commandStatus = 0;
};
const std::vector<Printed>& Jobs();
void ClearJobs();
// Makes the n-th EndPage from now (1: the next) fail with this SP_ code; 0 clears.
void InjectEndPageError(int n, int spError);
// Makes the next StartDoc fail with this SP_ code.
void InjectStartDocError(int spError);

// Draws a page's metafile (the bytes of a Windows metafile, in device dots of
// the printable area) on a cairo context set to device dots.
void DrawPage(void* cairo, const std::vector<uint8_t>& metafile);

}  // namespace platform::print
