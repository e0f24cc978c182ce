// TVDM loaded and bound by ordinal as the program binds it, for the settings dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "msgbase/texts.h"
#include "shell/shell.h"
#include "shell/tvdmbind.h"

struct TvdmLoaded {
  HINSTANCE hTvdm = 0;
  void Load() {
    hTvdm = LoadLibrary((std::string(TIVOR_TEST_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    ASSERT_GE(hTvdm, HINSTANCE(32));
    ASSERT_TRUE(BindTvdm(hTvdm));
    ASSERT_EQ(Tvdm.Init(hInst), 0);
  }
  void Free() {
    if (hTvdm >= HINSTANCE(32)) {
      if (Tvdm.Exit) Tvdm.Exit(hInst);
      FreeLibrary(hTvdm);
    }
    hTvdm = 0;
    Tvdm = TVDMENTRIES{};
  }
};
