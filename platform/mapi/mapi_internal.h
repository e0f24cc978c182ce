// The mail service's record of what was sent, for tests.
#pragma once

#include <string>
#include <vector>

namespace platform::mapi {

struct Sent {
  std::string subject, text;
  std::vector<std::string> to, cc, bcc, files;  // files: host paths
  std::vector<std::string> argv;                // the command as run (empty: none configured)
  unsigned long result = 0;
};
const std::vector<Sent>& SentMail();
void ClearSentMail();

}  // namespace platform::mapi
