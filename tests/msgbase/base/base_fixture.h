// The message base's fixture (shared, header-only, so that other folders' tests
// can derive from BaseTest without linking the support library), and the
// hand-written byte fixtures of this folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/msgbase_fixture.h"

#ifdef TIVOR_MSGBASE_FIXTURES
// Bytes from tests/fixtures/msgbase/<name> (see tivortest::ReadFixtureBytes).
inline std::string FixtureBytes(const std::string& name) {
  return tivortest::ReadFixtureBytes("msgbase", TIVOR_MSGBASE_FIXTURES, name);
}
#endif
