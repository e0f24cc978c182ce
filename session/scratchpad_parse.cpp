/*
 * Turns single zero-ended lines into names, numbers, dates and flags, keeping no state of its own
 * between calls. The larger parsers walk a pointer along the line: SpNumber and ConfTopic take it
 * by reference and leave it behind what they read, so the steps must follow the order of the
 * fields. Text is copied through SpCopyN or loops with the same limit, so an overlong field is cut
 * to its buffer. In the two header parsers a missing field leaves zero or an empty string, and the
 * return value tells whether enough was there to count as a header.
 */
#include "session/scratchpad_parse.h"

#include <cctype>
#include <cstring>

#include "msgbase/records.h"
#include "views/filelists.h"

// ---------------------------------------------------------------- text tools

void SpCopyN(LPSTR out, size_t cbOut, LPCSTR p, size_t n) {
  // cbOut must be at least 1: the subtraction is unsigned, and the closing zero needs its place.
  if (n >= cbOut) n = cbOut - 1;
  memcpy(out, p, n);
  out[n] = 0;
}

LPCSTR SpSkipBlanks(LPCSTR p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

BOOL SpStartsWith(LPCSTR line, LPCSTR text) { return strncmp(line, text, strlen(text)) == 0; }

BOOL SpStartsWithI(LPCSTR line, LPCSTR text) {
  // The casts matter: tolower is undefined for negative char values, which accented letters can
  // be.
  for (; *text; ++line, ++text)
    if (!*line || tolower((unsigned char)*line) != tolower((unsigned char)*text)) return FALSE;
  return TRUE;
}

BOOL SpIsRun(LPCSTR line, size_t len, char c, size_t n) {
  // The length is compared first, so the loop cannot read beyond the line.
  if (len != n) return FALSE;
  for (size_t i = 0; i < n; ++i)
    if (line[i] != c) return FALSE;
  return TRUE;
}

LPCSTR SpMarker(LPCSTR line, size_t len, LPCSTR name) {
  size_t n = strlen(name);
  // The line's first character is skipped unchecked; the length test makes sure that it and the
  // whole name are there.
  if (len < n + 1 || strncmp(line + 1, name, n) != 0) return nullptr;
  return line + 1 + n;
}

DWORD SpNumber(LPCSTR& p, BOOL* any) {
  unsigned long long v = 0;
  BOOL got = FALSE;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once v reaches the DWORD limit, so a digit run of whatever length cannot wrap
    // the 64-bit value, while p still passes all its digits. "4294967296" comes back as
    // 0xFFFFFFFF.
    if (v < 0xFFFFFFFFull) v = v * 10 + (unsigned)(*p - '0');
    ++p;
    got = TRUE;
  }
  if (any) *any = got;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v;
}

WORD SpWord16(DWORD v) { return (WORD)(v > 0xFFFF ? 0xFFFF : v); }

// Each field is tested alone, so day 31 passes in whatever month. Year 0 means not given, as the
// header and mail date parsers leave it when they find no digits.
BOOL SpHasDate(const DATEREC& d) { return d.wYear && d.wMonth >= 1 && d.wMonth <= 12 && d.wDay >= 1 && d.wDay <= 31; }

namespace {

LPCSTR WordEnd(LPCSTR p) {
  while (*p && *p != ' ' && *p != '\t') ++p;
  return p;
}

// "conference/topic" at p: both names; p moves past it and the blanks after it.
// False when there is no "/" before the first blank.
bool ConfTopic(LPCSTR& p, LPSTR conf, size_t cbConf, LPSTR topic, size_t cbTopic) {
  LPCSTR slash = nullptr;
  for (LPCSTR q = p; *q && *q != ' '; ++q)
    if (*q == '/') {
      slash = q;
      break;
    }
  // Here p has not moved, which tells the caller that no conference was named.
  if (!slash || slash == p) return false;
  SpCopyN(conf, cbConf, p, (size_t)(slash - p));
  LPCSTR t = slash + 1;
  LPCSTR e = WordEnd(t);
  SpCopyN(topic, cbTopic, t, (size_t)(e - t));
  p = SpSkipBlanks(e);
  // An empty topic returns false although conf is filled and p has moved: "tech/ #12" leaves p at
  // "#12". SpParseSeparatorHeader relies on that difference.
  return e > t;
}

}  // namespace

// ---------------------------------------------------------------- item headers

BOOL SpParseThreadHeader(LPCSTR p, SPTHREADHEADER* h) {
  // Example: "tech/news #12, bob (340)5Mar94 14:05 c11" gives tech, news, number 12, author "bob",
  // length 340, day 5, "Mar", year 94 for ExpandYear, 14:05 and a comment to 11. The clearing
  // keeps date and time at zero when the parse stops early for want of "(".
  memset(h, 0, sizeof *h);
  // A quoted header (">>>>...") names no conference.
  bool confTopic = *p != '>' && ConfTopic(p, h->szConference, sizeof h->szConference, h->szTopic, sizeof h->szTopic);
  if (*p == '#') ++p;
  BOOL numbered = FALSE;
  h->dwNumber = SpNumber(p, &numbered);
  if (*p == ',') ++p;
  p = SpSkipBlanks(p);
  LPCSTR open = strchr(p, '(');
  // The blank that parts the author from "(" is the header's layout, not the name's:
  // kept, no author would ever be the user's own address.
  size_t len = open ? (size_t)(open - p) : strlen(p);
  while (len && (p[len - 1] == ' ' || p[len - 1] == '\t')) --len;
  SpCopyN(h->szAuthor, sizeof h->szAuthor, p, len);
  if (!open) return FALSE;
  p = open + 1;
  h->dwLength = SpNumber(p);
  // Steps over the one character that closes the length, whatever it is; the day's digits must
  // follow directly.
  if (*p) ++p;
  DWORD day = SpNumber(p);
  char mon[4] = {0};
  int n = 0;
  // Everything up to the year's digits is passed, but only three characters are kept for the month
  // lookup.
  while (*p && !(*p >= '0' && *p <= '9')) {
    if (n < 3) mon[n++] = *p;
    ++p;
  }
  BOOL digits = FALSE;
  DWORD year = SpNumber(p, &digits);
  p = SpSkipBlanks(p);
  DWORD hour = SpNumber(p);
  if (*p == ':') ++p;
  DWORD minute = SpNumber(p);
  p = SpSkipBlanks(p);
  h->date.wDay = SpWord16(day);
  h->date.wMonth = (WORD)LookupMonth(mon, TRUE);
  h->date.wYear = digits ? ExpandYear(year) : 0;
  h->time.wHour = SpWord16(hour);
  h->time.wMinute = SpWord16(minute);
  if (*p == 'c') {
    ++p;
    p = SpSkipBlanks(p);
    h->fComment = TRUE;
    h->dwCommentTo = SpNumber(p);
  }
  // Length, date and time are not required: a header with a damaged date still starts a message.
  return confTopic && numbered && len;
}

BOOL SpIsThreadHeader(LPCSTR line) {
  SPTHREADHEADER h;
  return SpStartsWith(line, ">>>") && SpParseThreadHeader(line + 3, &h);
}

BOOL SpIsMailName(LPCSTR conf) { return lstrcmpi(conf, "mail") == 0; }
BOOL SpIsUsenetName(LPCSTR conf) { return lstrcmpi(conf, "UseNet") == 0; }

// Example: "tech/news #12, from bob, 340 chars, date" skips the word "from" and takes "bob" and
// 340. Parsing goes on after a missing part, so the caller still gets the fields that were found;
// complete only ever turns from true to false.
BOOL SpParseSeparatorHeader(LPCSTR line, SPSEPHEADER* h) {
  memset(h, 0, sizeof *h);
  LPCSTR p = line;
  LPCSTR before = p;
  bool complete = ConfTopic(p, h->szConference, sizeof h->szConference, h->szTopic, sizeof h->szTopic);
  // A "/" with no topic after it still names the conference.
  h->fConfTopic = complete || p != before;
  if (*p == '#') ++p;
  BOOL any = FALSE;
  h->dwNumber = SpNumber(p, &any);
  complete = complete && any;
  if (*p == ',') ++p;
  p = SpSkipBlanks(p);
  LPCSTR w = p;
  p = WordEnd(p);
  complete = complete && p > w;
  p = SpSkipBlanks(p);
  LPCSTR comma = strchr(p, ',');
  SpCopyN(h->szAuthor, sizeof h->szAuthor, p, comma ? (size_t)(comma - p) : strlen(p));
  complete = complete && comma && comma > p;
  // Without a comma p goes to the end of the line, so the length reads as 0 and lpszDate points at
  // an empty string.
  p = comma ? SpSkipBlanks(comma + 1) : p + strlen(p);
  h->dwLength = SpNumber(p, &any);
  complete = complete && any;
  LPCSTR c2 = strchr(p, ',');
  p = c2 ? SpSkipBlanks(c2 + 1) : p + strlen(p);
  h->lpszDate = p;
  if (complete && !SpIsMailName(h->szConference) && !SpIsUsenetName(h->szConference)) {
    DATEREC d;
    TIMEREC t;
    ParseServiceDate(p, &d, &t);
    complete = d.wMonth != 0;
  }
  return complete;
}

// The line must already be known to begin with "Memo ", since the first five characters are
// skipped untested.
BOOL SpParseMemoLine(LPCSTR line, DWORD* number, DWORD* length) {
  LPCSTR p = line + 5;  // after "Memo "
  if (*p == '#') ++p;
  *number = SpNumber(p);
  if (*p == ',') ++p;
  p = SpSkipBlanks(p);
  // q becomes null when strchr finds no "(", so the last branch sets it back to p and the length
  // is read straight after the number.
  LPCSTR q = p;
  if (*q == '(')
    ++q;
  else if ((q = strchr(p, '(')) != nullptr)
    ++q;
  else
    q = p;
  *length = SpNumber(q);
  return *length != 0;
}

DWORD SpParseRnewsLine(LPCSTR line) {
  LPCSTR p = line + 9;  // after "#! rnews "
  return SpNumber(p);
}

BOOL SpIsItemStart(LPCSTR line, size_t) {
  if (SpStartsWith(line, ">>>")) return SpIsThreadHeader(line);
  if (SpStartsWith(line, "Memo #")) {
    LPCSTR open = strchr(line, '(');
    // A length starting with 1 to 9 is required, so message text that merely begins with "Memo #"
    // does not end the item.
    return open && open[1] >= '1' && open[1] <= '9';
  }
  if (SpStartsWith(line, "#! rnews ")) return SpParseRnewsLine(line) != 0;
  return FALSE;
}

BOOL SpIsBlockStart(LPCSTR line, size_t len) {
  static const char* const kStarts[] = {"!*_ShowConfStart_", "!*_HelpListStart_", "!*_FileListStart_",
                                        "!*_HelpStart_",     "!*_ParListStart_",  "!*_ResumeStart_"};
  for (const char* s : kStarts)
    if (SpMarker(line, len, s)) return TRUE;
  return FALSE;
}

// Example: " tech/news (F) 12 new messages. READ ONLY" sets both flags. The full stop is looked
// for only after the topic word, so a dot in the topic's name does no harm.
void SpParseJoining(LPCSTR rest, SPJOINING* j) {
  j->wFlags = 0;
  LPCSTR p = SpSkipBlanks(rest);
  LPCSTR word = p;
  p = WordEnd(p);
  SpCopyN(j->szTopic, sizeof j->szTopic, word, (size_t)(p - word));
  p = SpSkipBlanks(p);
  if (*p == '(') {
    if (p[1] == 'F') j->wFlags |= TF_FILES;
    // Passes "(F)" but stops at the end of a shorter line.
    for (int i = 0; i < 3 && *p; ++i) ++p;
  }
  p = SpSkipBlanks(p);
  while (*p >= '0' && *p <= '9') ++p;
  LPCSTR dot = strchr(p, '.');
  if (!dot) return;
  p = SpSkipBlanks(dot + 1);
  size_t n = strlen(p);
  while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  // Length and prefix together demand the whole phrase; longer text after the full stop sets no
  // flag.
  if (n == 9 && SpStartsWithI(p, "READ ONLY")) j->wFlags |= TF_READONLY;
}

BOOL SpIsJoinedTopic(LPCSTR joined, LPCSTR conf, LPCSTR topic) {
  if (!*joined) return FALSE;
  if (lstrcmpi(joined, topic) == 0) return TRUE;
  size_t n = strlen(conf);
  // An empty conference is refused, or "/topic" would match. The conference is compared with case,
  // the topic without.
  return n && strncmp(joined, conf, n) == 0 && joined[n] == '/' && lstrcmpi(joined + n + 1, topic) == 0;
}

void SpBlockName(LPCSTR rest, LPSTR out, size_t cbOut) {
  rest = SpSkipBlanks(rest);
  size_t n = strlen(rest);
  while (n && (rest[n - 1] == ' ' || rest[n - 1] == '\t')) --n;
  SpCopyN(out, cbOut, rest, n);
}

void SpParseConfStart(LPCSTR rest, LPSTR conf, size_t cbConf, BOOL* noTopics) {
  LPCSTR p = SpSkipBlanks(rest);
  LPCSTR e = WordEnd(p);
  SpCopyN(conf, cbConf, p, (size_t)(e - p));
  *noTopics = *SpSkipBlanks(e) == '1';
}

// ---------------------------------------------------------------- mail headers

BOOL SpSplitHeader(LPCSTR line, size_t maxName, LPSTR name, LPCSTR* value) {
  // The first colon ends the name, so colons in the value, as in times, survive. The name buffer
  // needs maxName + 1 bytes, and value points into the line.
  LPCSTR colon = strchr(line, ':');
  if (!colon) return FALSE;
  SpCopyN(name, maxName + 1, line, (size_t)(colon - line));
  *value = SpSkipBlanks(colon + 1);
  return TRUE;
}

// Example: "Sat, 5 Mar 1994 14:05:09 GMT" skips to the comma, then gives 5, "Mar", 1994 and 14:05.
// Text that starts with no digit and has no comma leaves all fields 0. Hyphens between day, month
// and year pass as well.
void ParseMailDate(LPCSTR v, LPDATEREC d, LPTIMEREC t) {
  memset(d, 0, sizeof *d);
  memset(t, 0, sizeof *t);
  LPCSTR p = SpSkipBlanks(v);
  if (!(*p >= '0' && *p <= '9')) {
    LPCSTR comma = strchr(p, ',');
    if (!comma) return;
    p = SpSkipBlanks(comma + 1);
  }
  DWORD day = SpNumber(p);
  while (*p && !isalpha((unsigned char)*p)) ++p;
  char mon[4] = {0};
  int n = 0;
  while (isalpha((unsigned char)*p)) {
    if (n < 3) mon[n++] = *p;
    ++p;
  }
  d->wDay = SpWord16(day);
  d->wMonth = (WORD)LookupMonth(mon, FALSE);
  if (!*p) return;
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  BOOL digits = FALSE;
  DWORD year = SpNumber(p, &digits);
  d->wYear = digits ? ExpandYear(year) : 0;
  p = SpSkipBlanks(p);
  t->wHour = SpWord16(SpNumber(p));
  if (*p == ':') ++p;
  t->wMinute = SpWord16(SpNumber(p));
}

void SpParseAddress(LPCSTR v, LPCSTR cutDomain, SPADDRESS* a) {
  a->szAddress[0] = a->szFullName[0] = 0;
  LPCSTR p = SpSkipBlanks(v);
  if (*p == '"') {
    LPCSTR q = strchr(p + 1, '"');
    // An unclosed quote uses up the rest of the value, leaving the address empty.
    p = q ? SpSkipBlanks(q + 1) : p + strlen(p);
  }
  char* name = a->szAddress;
  size_t n = 0;
  bool angle = false, ended = false, closed = false;
  for (; *p; ++p) {
    if (*p == '<') {
      n = 0;
      angle = true;
      ended = false;
      continue;
    }
    if (angle && *p == '>') {
      closed = true;
      ++p;
      break;
    }
    if (!angle && (*p == ' ' || *p == '\t')) {
      ended = true;
      continue;
    }
    if (!ended && n < sizeof a->szAddress - 1) name[n++] = *p;
  }
  name[n] = 0;
  if (cutDomain && *cutDomain) {
    char* at = strchr(name, '@');
    if (at && lstrcmpi(at + 1, cutDomain) == 0) *at = 0;
  }
  if (!closed) return;
  p = SpSkipBlanks(p);
  if (*p != '(') return;
  ++p;
  size_t f = 0;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    // Inside quotes a ")" belongs to the name; the closing quote ends it instead.
    if (!quoted && *p == ')') break;
    if (f < sizeof a->szFullName - 1) a->szFullName[f++] = *p;
  }
  a->szFullName[f] = 0;
}

void SpCopyId(LPCSTR& p, LPSTR out, size_t cb) {
  size_t n = 0;
  bool angle = false;
  for (; *p; ++p) {
    if (*p == '<') {
      // Text before the bracket is discarded. From here blanks and commas belong to the id, until
      // ">" or the end.
      n = 0;
      angle = true;
      continue;
    }
    if (angle && *p == '>') {
      ++p;
      break;
    }
    if (!angle && (*p == ' ' || *p == '\t' || *p == ',')) break;
    if (n < cb - 1) out[n++] = *p;
  }
  out[n] = 0;
}

void SpParseMessageId(LPCSTR v, LPSTR out, size_t cb) {
  LPCSTR p = SpSkipBlanks(v);
  SpCopyId(p, out, cb);
}

BOOL SpMemoNumber(LPCSTR text, DWORD* number) {
  // On FALSE the number is left unwritten; "memo." without digits gives TRUE and 0.
  if (!SpStartsWithI(text, "memo.")) return FALSE;
  LPCSTR q = text + 5;
  *number = SpNumber(q);
  return TRUE;
}

BOOL SpParseInReplyTo(LPCSTR v, DWORD* memo, LPSTR id, size_t cbId) {
  // Emptied first, so that a memo reference returns with no id.
  id[0] = 0;
  LPCSTR p = SpSkipBlanks(v);
  if (*p == '<') ++p;
  if (SpMemoNumber(p, memo)) return TRUE;
  size_t n = 0;
  while (*p && *p != '>' && n < cbId - 1) id[n++] = *p++;
  id[n] = 0;
  return FALSE;
}

void SpParseReferences(LPCSTR v, void (*each)(void*, LPCSTR), void* user) {
  LPCSTR p = v;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (!*p) break;
    char id[80];
    LPCSTR before = p;
    SpCopyId(p, id, sizeof id);
    // Keeps the loop moving even if SpCopyId were to consume nothing.
    if (p == before) ++p;
    // "<>" yields no call. The id lives in this loop's buffer, so the callback must copy what it
    // keeps.
    if (id[0]) each(user, id);
  }
}

BOOL SpParseArticle(LPCSTR v, DWORD* number, LPSTR group, size_t cbGroup) {
  LPCSTR q = v;
  *number = SpNumber(q);
  // The number is already stored here, so it holds even on FALSE; the group is then untouched.
  if (!SpStartsWith(q, " of ")) return FALSE;
  q = SpSkipBlanks(q + 4);
  LPCSTR e = WordEnd(q);
  SpCopyN(group, cbGroup, q, (size_t)(e - q));
  return TRUE;
}

BOOL SpIsBinmailLine(LPCSTR line) {
  char name[21];
  LPCSTR value;
  // Only the start of the value is compared, so further text after "Binmail" is accepted.
  return SpSplitHeader(line, 19, name, &value) && lstrcmpi(name, "X-OLR") == 0 && SpStartsWithI(value, "Binmail");
}
