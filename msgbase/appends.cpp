// Held appends of CREATEMSG (see appends.h).
#include "appends.h"

#include "eventlog.h"
#include "files.h"
#include "msgindex.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace appends {
namespace {

constexpr size_t kTextCap = 128 * 1024;
constexpr size_t kSlotCap = THDREC_SIZE * 480;
constexpr size_t kOffsetField = 172;  // dwTextOffset, then dwTextLength

struct HeldText {
  DWORD number, offset, length;
};

struct State {
  HTOPIC topic = nullptr;
  std::vector<BYTE> text;  // the texts from textBase on
  std::vector<HeldText> texts;
  DWORD textBase = 0;
  bool textKnown = false;   // textBase is the .TXT's end and its handle's position
  std::vector<BYTE> slots;  // whole slots from slotBase on
  DWORD slotBase = 0;
  bool slotKnown = false;  // slotBase follows the file's last whole slot
  bool roomKnown = false;
  DWORD room = 0;        // bytes that may still be held
  bool holding = false;  // the current message is held
  bool failed = false;
};

State S;

DWORD Get32(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }

void Fail(const char* ext) {
  S.failed = true;
  char msg[120];
  snprintf(msg, sizeof msg, "Database write failure: %s.%s", S.topic ? S.topic->rec.szFileName : "", ext);
  ADDEVENTLOGITEM(LOG_ERROR | LOG_DATABASE, msg);
}

void MeasureRoom() {
  char drive = GetPathDrive(szDataDir);
  S.room = drive >= 'A' && drive <= 'Z' ? GetFreeDiskSpace(drive - 'A' + 1) : 0;
  S.roomKnown = true;
}

HMSG NodeOf(DWORD number) {
  HTOPIC t = S.topic;
  if (!t || (t->rec.wFlags & TF_NOTLOADED) || !t->lpIndex) return nullptr;
  return IndexFindNumber(t, number);
}

// Texts from `end` on did not reach the file: their messages keep no text, in
// memory and in the held slots, so that no slot points past the file.
void CutBackTexts(DWORD end) {
  for (const HeldText& h : S.texts) {
    if (!h.length || h.offset + h.length <= end) continue;
    HMSG m = NodeOf(h.number);
    if (m && m->rec.dwTextOffset == h.offset && m->rec.dwTextLength == h.length)
      m->rec.dwTextOffset = m->rec.dwTextLength = 0;
  }
  for (size_t at = 0; at + THDREC_SIZE <= S.slots.size(); at += THDREC_SIZE) {
    BYTE* p = S.slots.data() + at + kOffsetField;
    DWORD off = Get32(p), len = Get32(p + 4);
    if (len && off + len > end) memset(p, 0, 8);
  }
}

bool WriteHeldText() {
  if (S.text.empty()) return true;
  long done = -1;
  if (hTxtFile != HFILE_ERROR && lpTxtTopic == S.topic && _llseek(hTxtFile, (LONG)S.textBase, 0) == (LONG)S.textBase)
    done = _hwrite(hTxtFile, reinterpret_cast<LPCSTR>(S.text.data()), (long)S.text.size());
  if (done == (long)S.text.size()) {
    S.textBase += (DWORD)done;
    S.text.clear();
    S.texts.clear();
    return true;
  }
  CutBackTexts(S.textBase + (DWORD)(done < 0 ? 0 : done));
  S.text.clear();
  S.texts.clear();
  S.textKnown = false;
  Fail("TXT");
  return false;
}

bool WriteHeldSlots() {
  if (S.slots.empty()) return true;
  long done = -1;
  if (hThdFile != HFILE_ERROR && lpThdTopic == S.topic && _llseek(hThdFile, (LONG)S.slotBase, 0) == (LONG)S.slotBase)
    done = _hwrite(hThdFile, reinterpret_cast<LPCSTR>(S.slots.data()), (long)S.slots.size());
  const bool ok = done == (long)S.slots.size();
  if (ok) {
    S.slotBase += (DWORD)done;
    S.slots.clear();
    return true;
  }
  // The messages stay in memory without slots (the next slot goes after the last
  // whole one, where theirs would have been).
  const size_t whole = done < 0 ? 0 : (size_t)done / THDREC_SIZE * THDREC_SIZE;
  for (size_t at = whole; at + THDREC_SIZE <= S.slots.size(); at += THDREC_SIZE) {
    HMSG m = NodeOf(Get32(S.slots.data() + at));
    if (m && m->rec.dwThdPos == S.slotBase + at) m->rec.dwThdPos = kNoSlot;
  }
  S.slots.clear();
  S.slotKnown = false;
  Fail("THD");
  return false;
}

bool Holds() { return !S.text.empty() || !S.slots.empty(); }

}  // namespace

bool WriteHeld() {
  if (!Holds()) return true;
  // Texts first: the slots point at them.
  bool ok = WriteHeldText();
  ok = WriteHeldSlots() && ok;
  S.roomKnown = false;
  return ok;
}

bool SlotHeld(HTOPIC t, DWORD pos) {
  return t && t == S.topic && S.slotKnown && pos >= S.slotBase && pos - S.slotBase < S.slots.size() &&
         (pos - S.slotBase) % THDREC_SIZE == 0;
}

void Reset() {
  S.text.clear();
  S.texts.clear();
  S.slots.clear();
  S.textKnown = S.slotKnown = S.roomKnown = S.holding = false;
  S.topic = nullptr;
}

bool TakeFailure() {
  bool f = S.failed;
  S.failed = false;
  return f;
}

void Begin(HTOPIC t, DWORD len, BOOL fReplaced, DWORD oldPos) {
  if (S.topic != t) {
    WriteHeld();
    Reset();
    S.topic = t;
  }
  const DWORD need = len + (fReplaced ? 0 : (DWORD)THDREC_SIZE);
  if (S.text.size() + len > kTextCap || S.slots.size() + THDREC_SIZE > kSlotCap) WriteHeld();
  if (!S.roomKnown || need > S.room) {
    WriteHeld();
    MeasureRoom();
  }
  S.holding = len <= kTextCap && need <= S.room && (!fReplaced || SlotHeld(t, oldPos));
  // Direct writes go after everything held.
  if (!S.holding) WriteHeld();
}

int PutText(HFILE h, HMSG m, const char* text, DWORD len) {
  if (!S.textKnown) {
    LONG end = _llseek(h, 0, 2);
    if (end < 0) {
      m->rec.dwTextOffset = m->rec.dwTextLength = 0;
      return CM_WRITEERROR;
    }
    S.textBase = (DWORD)end;
    S.textKnown = true;
  }
  const DWORD at = S.textBase + (DWORD)S.text.size();
  m->rec.dwTextOffset = at;
  m->rec.dwTextLength = len;
  if (!len) return CM_OK;
  if (S.holding) {
    S.text.insert(S.text.end(), text, text + len);
    S.texts.push_back({m->rec.dwNumber, at, len});
    S.room -= len;
    return CM_OK;
  }
  if (!WriteAll(h, text, len)) {
    // Whatever part went out is junk before the next text.
    S.textKnown = false;
    m->rec.dwTextOffset = m->rec.dwTextLength = 0;
    return CM_WRITEERROR;
  }
  S.textBase += len;
  return CM_OK;
}

bool SlotPos(HFILE h, BOOL fReplaced, DWORD oldPos, DWORD* pos) {
  if (fReplaced) {
    *pos = oldPos;
    return true;
  }
  if (!S.slotKnown) {
    // A torn slot left by a crash or a short write is overwritten: slots stay aligned.
    LONG end = _llseek(h, 0, 2);
    if (end < 0) return false;
    S.slotBase = (DWORD)(end / (LONG)THDREC_SIZE) * (DWORD)THDREC_SIZE;
    S.slotKnown = true;
  }
  *pos = S.slotBase + (DWORD)S.slots.size();
  return true;
}

int PutSlot(HFILE h, HMSG m) {
  BYTE buf[THDREC_SIZE];
  WriteThdRec(buf, &m->rec);
  const DWORD pos = m->rec.dwThdPos;
  const bool append = S.slotKnown && pos == S.slotBase + S.slots.size();
  if (S.holding) {
    if (append) {
      S.slots.insert(S.slots.end(), buf, buf + sizeof buf);
      S.room -= (DWORD)sizeof buf;
    } else {
      memcpy(S.slots.data() + (pos - S.slotBase), buf, sizeof buf);
    }
    return CM_OK;
  }
  if (_llseek(h, (LONG)pos, 0) != (LONG)pos || !WriteAll(h, buf, sizeof buf)) {
    S.slotKnown = false;
    if (append) m->rec.dwThdPos = kNoSlot;
    return CM_WRITEERROR;
  }
  if (append) S.slotBase += (DWORD)sizeof buf;
  return CM_OK;
}

}  // namespace appends
