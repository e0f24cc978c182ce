// The service double's parts that other dialogues share: the scenario, the line
// with its echo discipline and transfers, and the hook through which another
// dialogue (in its own vab_*.cpp file) takes over a connection.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vab {

struct Reply {
  std::string command, text, prompt;
};

struct Scenario {
  std::string dir;  // the scenario file's folder: file names are relative to it
  std::string nick = "alice", password = "secret";
  std::vector<std::string> banner;
  int more = 0;
  std::string page = "Page of news.";
  std::string prompt = "M:";
  std::vector<Reply> replies;
  std::vector<std::string> closing;
  std::string download_question;  // asked before the scratchpad download; only Y sends it
  int trailing_ms = -1;
  std::string trailing_text;
  bool silent_after_login = false, wrong_password = false, echo_password = false;
  int drop_after = 0;
  int idle_ms = 30000;
  // The connection dialogue.
  std::string scratchpad;  // file whose text the service's read adds to the scratchpad
  std::string usenet;      // file whose text the Usenet area's read adds
  std::string compressed;  // an ARC archive sent in place of compressing the scratchpad
  std::string area = "usenet";
  std::string record;  // folder that receives the log and every uploaded file
  // Failure switches of the first connection only (later ones go through).
  bool upl_error = false, damaged_arc = false;
  long drop_upload = -1, drop_download = -1;              // bytes of the transfer before the line drops
  std::string dialogue;                                   // another dialogue's name (vab_*.cpp)
  std::map<std::string, std::vector<std::string>> extra;  // statements for other dialogues
};

// One connection's line: input lines with their echo, output, transfers by lrzsz.
class Line {
 public:
  Line(int fd, const Scenario& sc) : fd_(fd), sc_(sc) {}
  void Log(const std::string& s);
  void Send(const std::string& s);
  // Silence for ms, keeping what arrives.
  void Wait(int ms);
  // Throws away whatever arrives until ms of silence.
  void Drain(int ms);
  // A line ending in CR, LF or CR LF; false when the peer closed or stayed silent.
  // echo: the characters come back as typed; echo_at_all false: not even the CR LF.
  bool ReadLine(bool echo, std::string& line, bool echo_at_all = true);
  // Runs a transfer program (rz or sz) in dir with the line as its input and output.
  // drop_after >= 0 closes the line after that many bytes of the transfer (counted in
  // the direction from the program when from_peer, else towards it). False when the
  // line dropped or the program failed.
  bool Transfer(const std::vector<std::string>& argv, const std::string& dir, long drop_after, bool from_peer);
  bool Dropped() const { return dropped_; }
  // For a dialogue that reads and writes the line itself (the sign-up).
  int Fd() const { return fd_; }
  std::string& Pending() { return pending_; }
  bool& SkipLf() { return skip_lf_; }
  const Scenario& Scene() const { return sc_; }

 private:
  int fd_;
  const Scenario& sc_;
  std::string pending_;
  bool skip_lf_ = false, dropped_ = false;
};

// A dialogue that replaces the connection dialogue when the scenario names it
// ("dialogue NAME"); its statements reach it through Scenario::extra.
struct Dialogue {
  const char* name;
  void (*run)(Line& line, const Scenario& sc, int session);
};
void AddDialogue(const Dialogue* d);
// The statements a dialogue reads itself (each key once; repeated keys append).
void AddStatement(const char* key);

}  // namespace vab
