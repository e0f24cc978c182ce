// TVDM's entries as the program binds them: by ordinal, from the loaded library.
#pragma once

#include <windows.h>

// The entry at the ordinal with its own type restored, or null while TVDM is not loaded.
template <typename Fn>
Fn TvdmEntry(int nOrdinal) {
  HMODULE hTvdm = GetModuleHandle("TVDM");
  if (!hTvdm) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hTvdm, MAKEINTRESOURCE(nOrdinal))));
}
