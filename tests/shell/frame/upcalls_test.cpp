// The up-call records: once the shell has filled them, every row whose window is
// built is set, and the rows still empty are the ones waiting for a later window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/upcalls.h"
#include "session/upcalls.h"
#include "shell/shell.h"
#include "views/upcalls.h"

namespace {

struct Row {
  std::string part, name, who;
  bool built, set;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
#define MSGBASE_ROW(result, name, params, who, built, none) \
  rows.push_back({"MsgbaseHost", #name, who, built != 0, MsgbaseHost.lpfn##name != nullptr});
  MSGBASE_UPCALLS(MSGBASE_ROW)
#undef MSGBASE_ROW
#define SESSION_ROW(result, name, params, who, built, none) \
  rows.push_back({"SessionHost", #name, who, built != 0, SessionHost.lpfn##name != nullptr});
  SESSION_UPCALLS(SESSION_ROW)
#undef SESSION_ROW
#define VIEWS_ROW(result, name, params, who, built, none) \
  rows.push_back({"ViewsHost", #name, who, built != 0, ViewsHost.lpfn##name != nullptr});
  VIEWS_UPCALLS(VIEWS_ROW)
#undef VIEWS_ROW
  return rows;
}

TEST(Upcalls, EveryBuiltRowIsFilledAtStartUp) {
  MsgbaseHost = MSGBASEHOST{};
  SessionHost = SESSIONHOST{};
  ViewsHost = VIEWSHOST{};
  InstallUpcalls();
  std::vector<Row> rows = Rows();
  ASSERT_FALSE(rows.empty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.part + "." + r.name);
    EXPECT_FALSE(r.who.empty()) << "a row names what fills it";
    if (r.built) {
      EXPECT_TRUE(r.set) << r.who << " is built: its row must be filled";
    }
  }
  MsgbaseHost = MSGBASEHOST{};
  SessionHost = SESSIONHOST{};
  ViewsHost = VIEWSHOST{};
}

}  // namespace
