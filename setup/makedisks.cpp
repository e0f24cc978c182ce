// Build tool: lays out the install disks from setup.inf. Each [files] entry
// goes to its disk's folder, compressed in the SZDD format (Setup's
// VerInstallFile expands it) with the program's mode bits; SETUP.EXE and
// SETUP.INF stand plain on disk 1.
//   setup_makedisks <bin folder> <out folder> <SETUP.INF> <folder of shipped files>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ver/szdd.h"
#include "setup/copyengine.h"
#include "setup/setupinf.h"

namespace fs = std::filesystem;

namespace {

// Turns setup.inf into a tree of disk folders, going through the [files] lines and the sections
// they refer to. Each entry is parsed, given a folder from [disks], looked up among the built or
// shipped files, then compressed and written. An entry that fails is reported and the run goes on,
// so the exit code covers the whole list. The output folder is emptied first, and the inf image
// must stay allocated until the last line has been read.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The parent folders are made first because opening an ofstream does not create them. The mode is
// set once the stream is closed, so a read-only mode cannot hinder the writing.
bool WriteAll(const fs::path& p, const std::vector<uint8_t>& b, fs::perms mode) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  if (!out) return false;
  out.close();
  fs::permissions(p, mode);
  return true;
}

std::string DiskFolder(LPCSTR image, char disk) {
  char key[2] = {disk, 0}, value[260], path[260];
  if (!GetInfKey(image, "disks", key, value, sizeof value)) return {};
  // GetInfField reads a field from a whole inf line, so the bare value gets a dummy key in front.
  std::string line = std::string("x=") + value;
  GetInfField(line.c_str(), 1, path, sizeof path);
  std::string p = path;
  while (p.size() >= 2 && p[0] == '.' && (p[1] == '\\' || p[1] == '/')) p = p.substr(2);
  if (p == ".") p.clear();
  for (char& c : p)
    if (c == '\\') c = '/';
  // Every disk lies under DISK1: ".\DISK2" becomes "DISK1/DISK2", and "." gives plain "DISK1". An
  // empty result is kept for a disk that [disks] does not list.
  return "DISK1" + (p.empty() ? std::string() : "/" + p);
}

// Finds a file of the build (or one shipped in the tree) by its DOS name.
fs::path Find(const fs::path& bin, const fs::path& shipped, const std::string& name) {
  // A shipped file wins over a built one of the same name. A program built without an extension
  // also matches, so "SETUP.EXE" may be found as "SETUP".
  for (const fs::path& dir : {shipped, bin}) {
    if (fs::exists(dir / name)) return dir / name;
    std::string stem = fs::path(name).stem().string();
    if (fs::exists(dir / stem) && fs::path(name).extension() == ".EXE") return dir / stem;
  }
  return {};
}

bool Put(LPCSTR image, const fs::path& bin, const fs::path& shipped, const fs::path& out, LPCSTR entry) {
  char disk, rel[128], name[16];
  if (!ParseFileEntry(entry, &disk, rel, sizeof rel, name, sizeof name)) {
    std::fprintf(stderr, "setup_makedisks: entry %s is not one Setup copies\n", entry);
    return false;
  }
  std::string folder = DiskFolder(image, disk);
  fs::path from = Find(bin, shipped, name);
  if (folder.empty() || from.empty()) {
    std::fprintf(stderr, "setup_makedisks: no disk or file for %s\n", entry);
    return false;
  }
  std::string r = rel;
  for (char& c : r)
    if (c == '\\') c = '/';
  fs::path to = out / folder / r / name;
  std::vector<uint8_t> data = ReadAll(from);
  std::string n = name;
  return WriteAll(to, platform::ver::Compress(data, n.back()), fs::status(from).permissions());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: setup_makedisks <bin> <out> <SETUP.INF> <shipped>\n");
    return 2;
  }
  fs::path bin = argv[1], out = argv[2], inf = argv[3], shipped = argv[4];
  std::vector<uint8_t> text = ReadAll(inf);
  LPSTR image = MakeInfImage(reinterpret_cast<const char*>(text.data()), DWORD(text.size()));
  fs::remove_all(out);
  bool ok = true;
  char entry[260];
  for (LPCSTR line = FindInfSection(image, "files"); line; line = NextInfLine(line)) {
    GetInfField(line, 1, entry, sizeof entry);
    if (entry[0] == '#') {
      // An entry such as "#name" stands for the section "name". This goes one level deep: entries
      // in there are passed to Put as files.
      for (LPCSTR l = FindInfSection(image, entry + 1); l; l = NextInfLine(l)) {
        char e[260];
        GetInfField(l, 1, e, sizeof e);
        // Put stands left of the && so that it still runs after an earlier failure.
        ok = Put(image, bin, shipped, out, e) && ok;
      }
    } else {
      ok = Put(image, bin, shipped, out, entry) && ok;
    }
  }
  fs::create_directories(out / "DISK1");
  // Copied after the loop with overwriting on, so the plain files replace whatever an entry may
  // have put there.
  fs::copy_file(inf, out / "DISK1" / "SETUP.INF", fs::copy_options::overwrite_existing);
  fs::copy_file(bin / "SETUP.EXE", out / "DISK1" / "SETUP.EXE", fs::copy_options::overwrite_existing);
  FreeInfImage(image);
  return ok ? 0 : 1;
}
