/*
 * Runs the dialogs that browse the mail directory and have its files downloaded, sent, erased,
 * renamed or exported. The Open functions pass a file name, if there is one, as the dialog's
 * lParam; WM_INITDIALOG fills the fields from it, edits switch the OK button, and OK hands the
 * fields to a Queue function of maildir. The directory dialog has two uses: browsing, where its
 * buttons open the other dialogs, and picking, where it writes the chosen name into the caller's
 * buffer. Dialog state lives in variables of this module, so a nested directory dialog needs the
 * outer one's pointer put back afterwards. Services of the shell come through pointers in abHost,
 * tested before use.
 */
#include "views/maildirdlg.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "msgbase/files.h"
#include "msgbase/msgbase.h"
#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"
#include "res/addrbook.h"
#include "views/addrbookpick.h"
#include "views/addrbookui.h"
#include "views/maildir.h"

namespace {

// One flag for each kind of dialog. The dialog procedure gives it to DialogPieces and the handler
// gives the same one to DialogDefault, so the two must stay paired when a dialog is added.
BOOL fInDefDir, fInDefDownload, fInDefSend, fInDefErase, fInDefRename, fInDefExport;
LPSTR lpszPickBuffer;       // the picker's caller's buffer; 0 in browse mode
char szLastDirectory[144];  // the Download dialog's last directory, kept across uses
BOOL fLocalFile;            // the Send File dialog's file is a local file

// Without the shell's function the buffer stays as it was, so callers must bring one that already
// holds a valid string: an empty one or the last directory.
void ExtensionDirectory(LPCSTR name, LPSTR dir, size_t cb) {
  if (abHost.lpfnExtensionDirectory) abHost.lpfnExtensionDirectory(name, dir, cb);
}

// The name of the selected row: the text before its first TAB, at most 14 characters.
BOOL SelectedName(HWND hDlg, LPSTR name) {
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  name[0] = 0;
  // With no selection the name is already empty, so DirOk can use the buffer without looking at
  // the result.
  if (sel == LB_ERR) return FALSE;
  char row[260] = {};
  // LB_GETTEXTLEN does not count the closing zero, so 259 characters are the most that fit; a
  // longer row counts as no selection.
  if (SendMessage(list, LB_GETTEXTLEN, (WPARAM)sel, 0) >= (LRESULT)sizeof row) return FALSE;
  SendMessage(list, LB_GETTEXT, (WPARAM)sel, (LPARAM)row);
  size_t n = std::strcspn(row, "\t");
  if (n > (size_t)MAILNAME_MAX) n = MAILNAME_MAX;
  std::memcpy(name, row, n);
  name[n] = 0;
  return n > 0;
}

// The "&Filename..." button or the label in its place, with a given name or without mail.lst.
BOOL ButtonOrLabel(HWND hDlg, LPCSTR name) {
  // The label also shows when mail.lst is missing and no name was given. TRUE therefore does not
  // prove that there is a name, and callers test the pointer before they use it.
  BOOL fLabel = (name && *name) || !MailListExists();
  ShowItem(hDlg, IDC_MF_PICK, !fLabel);
  ShowItem(hDlg, IDC_MF_LABEL, fLabel);
  return fLabel;
}

// ---------------------------------------------------------------- Mail Directory

LRESULT DirInit(HWND hDlg, LPSTR buffer) {
  // A null buffer means browsing, any other means picking. The pointer is kept until the dialog
  // ends, so the caller's buffer must live as long as the dialog.
  lpszPickBuffer = buffer;
  if (!MailListExists()) {
    if (IsMailDirQueued())
      ShowTextBox(hDlg, 472, MB_OK | MB_ICONEXCLAMATION, IDS_MD_MARKEDDIR);
    else if (ShowTextBox(hDlg, 473, MB_YESNO | MB_ICONQUESTION, IDS_MD_DIRMISSING) == IDYES)
      QueueMailDirRequest();
    // The dialog ends with 1 although nothing was picked. The empty buffer tells the caller so,
    // which is why callers of PickMailFile test the name as well as the result.
    if (buffer) buffer[0] = 0;
    EndDialog(hDlg, 1);
    return 1;
  }
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  // The lambda captures nothing, as ReadMailList takes a plain function pointer; the list's window
  // handle travels through the user pointer instead.
  ReadMailList([](LPCSTR row, void* u) { SendMessage((HWND)(uintptr_t)u, LB_ADDSTRING, 0, (LPARAM)row); },
               (void*)(uintptr_t)GetDlgItem(hDlg, IDC_AB_LIST));
  SetCursor(old);
  HWND list = GetDlgItem(hDlg, IDC_AB_LIST);
  BOOL rows = SendMessage(list, LB_GETCOUNT, 0, 0) > 0;
  if (rows) SendMessage(list, LB_SETCURSEL, 0, 0);
  // These buttons act on the selected row, so an empty list disables them. Update needs no row and
  // is left out here: it stays usable for an empty listing and is hidden only while picking.
  for (int id : {IDC_MD_DOWNLOAD, IDC_MD_ERASE, IDC_MD_BINMAIL, IDC_MD_EXPORT, IDC_MD_RENAME}) {
    EnableItem(hDlg, id, rows);
    if (buffer) ShowItem(hDlg, id, FALSE);
  }
  if (buffer) {
    ShowItem(hDlg, IDC_MD_UPDATE, FALSE);
    EnableItem(hDlg, IDOK, rows);
  } else {
    // While browsing there is nothing to confirm or cancel, so OK becomes the Close button and
    // Cancel goes away.
    SetDlgItemText(hDlg, IDOK, LoadText(IDS_MD_CLOSE));
    ShowItem(hDlg, IDCANCEL, FALSE);
  }
  return 1;
}

void DirOk(HWND hDlg) {
  if (lpszPickBuffer) {
    char name[MAILNAME_MAX + 1];
    SelectedName(hDlg, name);
    // Up to 16 bytes with the zero may be written, so buffers given to the picker are declared
    // with 16. Without a selected row the result is an empty name.
    lstrcpyn(lpszPickBuffer, name, 16);
  }
  EndDialog(hDlg, 1);
}

LRESULT DirHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  char name[MAILNAME_MAX + 1];
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILDIR, (int)wParam);
    case WM_INITDIALOG:
      return DirInit(hDlg, reinterpret_cast<LPSTR>(lParam));
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT FAR*>(lParam);
      // An item number of -1 comes from an empty list box; there is no row text to fetch or draw.
      if (d->itemID == (UINT)-1) return 1;
      char row[260] = {};
      if (SendMessage(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0) < (LRESULT)sizeof row)
        SendMessage(d->hwndItem, LB_GETTEXT, d->itemID, (LPARAM)row);
      int x0 = ItemLeft(hDlg, IDC_AB_LIST);
      // The columns follow the captions above the list: a caption at 110 over a list starting at
      // 10 puts its column at 100. Moving a label in the dialog template moves the column too.
      int xs[3] = {2, ItemLeft(hDlg, IDC_AB_LABEL2) - x0, ItemLeft(hDlg, IDC_AB_LABEL3) - x0};
      DrawTabbedRow(d, row, xs, 3);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          DirOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MD_UPDATE:
          // A request that is already waiting is only reported; otherwise the user is asked before
          // a new one is queued.
          if (IsMailDirQueued())
            ShowTextBox(hDlg, 472, MB_OK | MB_ICONEXCLAMATION, IDS_MD_MARKEDUPDATE);
          else if (ShowTextBox(hDlg, 473, MB_YESNO | MB_ICONQUESTION, IDS_MD_UPDATE) == IDYES)
            QueueMailDirRequest();
          return 1;
        case IDC_MD_DOWNLOAD:
          // A given name makes the opened dialog hide its own pick button, so the row chosen here
          // is the file it starts with.
          if (SelectedName(hDlg, name)) OpenMailDownload(hDlg, name);
          return 1;
        case IDC_MD_BINMAIL:
          if (SelectedName(hDlg, name)) OpenSendFile(hDlg, name);
          return 1;
        case IDC_MD_EXPORT:
          if (SelectedName(hDlg, name)) OpenMailExport(hDlg, name);
          return 1;
        case IDC_MD_RENAME:
          if (SelectedName(hDlg, name)) OpenMailRename(hDlg, name);
          return 1;
        case IDC_MD_ERASE:
          // Erase is queued straight from the list, without the Erase dialog; QueueMailErase shows
          // the outcome.
          if (SelectedName(hDlg, name)) QueueMailErase(hDlg, name);
          return 1;
        case IDC_AB_LIST:
          // The notification code is in the high word of lParam, the 16-bit Windows layout of
          // WM_COMMAND. The other handlers here read it the same way.
          if (HIWORD(lParam) == LBN_DBLCLK) {
            if (lpszPickBuffer)
              DirOk(hDlg);
            else if (SelectedName(hDlg, name))
              OpenMailDownload(hDlg, name);
          }
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefDir, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Download

void DownloadEnable(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME) && ItemHasText(hDlg, IDC_MF_DIRECTORY));
}

// The result goes into szLastDirectory, so the next Download dialog opened without a name starts
// with it. If the shell offers no function, the former directory is shown again.
void WorkOutDirectory(HWND hDlg, LPCSTR name) {
  ExtensionDirectory(name, szLastDirectory, sizeof szLastDirectory);
  SetDlgItemText(hDlg, IDC_MF_DIRECTORY, szLastDirectory);
}

LRESULT DownloadHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILDOWNLOAD, (int)wParam);
    case WM_INITDIALOG: {
      LPCSTR name = reinterpret_cast<LPCSTR>(lParam);
      SendDlgItemMessage(hDlg, IDC_MF_NAME, EM_LIMITTEXT, MAILNAME_MAX, 0);
      // 143 characters and the closing zero fill the 144 bytes of the directory buffers.
      SendDlgItemMessage(hDlg, IDC_MF_DIRECTORY, EM_LIMITTEXT, 143, 0);
      SetDlgItemText(hDlg, IDC_MF_DIRECTORY, szLastDirectory);
      // A given name needs no picking, and without mail.lst there is nothing to pick from, so
      // either case hides the button. In the second case a name can still be typed.
      if ((name && *name) || !MailListExists()) {
        if (name && *name) {
          SetDlgItemText(hDlg, IDC_MF_NAME, name);
          WorkOutDirectory(hDlg, name);
        }
        ShowItem(hDlg, IDC_MF_PICK, FALSE);
      }
      DownloadEnable(hDlg);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char name[MAILNAME_MAX + 1], dir[144];
          GetItemText(hDlg, IDC_MF_NAME, name, sizeof name);
          GetItemText(hDlg, IDC_MF_DIRECTORY, dir, sizeof dir);
          // A refused or already queued file leaves the dialog open, so the user can change the
          // fields after the message.
          if (QueueMailDownload(hDlg, name, dir)) EndDialog(hDlg, 1);
          return 1;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MF_PICK: {
          char name[16];
          // The picker also returns 1 when mail.lst is missing or no row was selected; the test
          // for text keeps the present name in those cases.
          if (PickMailFile(hDlg, name) == 1 && name[0]) {
            SetDlgItemText(hDlg, IDC_MF_NAME, name);
            WorkOutDirectory(hDlg, name);
          }
          return 1;
        }
        case IDC_MF_NAME:
        case IDC_MF_DIRECTORY:
          if (HIWORD(lParam) == EN_CHANGE) DownloadEnable(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefDownload, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Send File

void SendEnable(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME) && ItemHasText(hDlg, IDC_MF_RECIPIENTS));
}

void SendUuencodeClicked(HWND hDlg) {
  BOOL uu = IsDlgButtonChecked(hDlg, IDC_MF_UUENCODE);
  // Disabling a box does not clear its check mark, so SendOk can still pass the cover note on.
  // QueueBinmail leaves it out for uuencoded mail.
  EnableItem(hDlg, IDC_MF_COVERNOTE, !uu);
  if (fUencode) EnableItem(hDlg, IDC_MF_DELETE, !uu);
}

void SendOk(HWND hDlg) {
  char file[261], recipients[144];
  GetItemText(hDlg, IDC_MF_NAME, file, sizeof file);
  BOOL uu = IsDlgButtonChecked(hDlg, IDC_MF_UUENCODE) ? TRUE : FALSE;
  // Only a local path can be checked on this disk; a name from the mail directory stands for a
  // file at the service.
  if (fLocalFile && !FileExists(file)) {
    ShowTextBox(hDlg, 0, MB_OK | MB_ICONEXCLAMATION, IDS_MD_NOTFOUND, file);
    HWND h = GetDlgItem(hDlg, IDC_MF_NAME);
    SetFocus(h);
    // This is the 16-bit form of EM_SETSEL, with start and end packed into lParam. 0 and -1 select
    // the whole path, so that typing replaces it.
    SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, -1));
    return;
  }
  GetItemText(hDlg, IDC_MF_RECIPIENTS, recipients, sizeof recipients);
  // The dialog closes whatever the answer is. QueueBinmail has by then told the user about an
  // equal request that is waiting.
  QueueBinmail(hDlg, file, fLocalFile, recipients, IsDlgButtonChecked(hDlg, IDC_MF_COVERNOTE) ? TRUE : FALSE,
               IsDlgButtonChecked(hDlg, IDC_MF_DELETE) ? TRUE : FALSE, uu, fUencode);
  EndDialog(hDlg, 1);
}

LRESULT SendHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_SENDFILE, (int)wParam);
    case WM_INITDIALOG: {
      LPCSTR name = reinterpret_cast<LPCSTR>(lParam);
      SendDlgItemMessage(hDlg, IDC_MF_NAME, EM_LIMITTEXT, 260, 0);
      SendDlgItemMessage(hDlg, IDC_MF_RECIPIENTS, EM_LIMITTEXT, 143, 0);
      // Opening without a name means sending a local file. The flag is set once here and later
      // decides both the file check in SendOk and the local flag of the request.
      fLocalFile = !(name && *name);
      ShowItem(hDlg, IDC_MF_PICK, fLocalFile);
      ShowItem(hDlg, IDC_MF_LABEL, !fLocalFile);
      if (!fLocalFile) SetDlgItemText(hDlg, IDC_MF_NAME, name);
      char author[100] = {};
      if (abHost.lpfnLastMessageAuthor) abHost.lpfnLastMessageAuthor(author, sizeof author);
      // The author of the last message is offered as the recipient, so a reply with a file needs
      // no typing. Without the shell's function the field starts empty.
      SetDlgItemText(hDlg, IDC_MF_RECIPIENTS, author);
      CheckDlgButton(hDlg, IDC_MF_COVERNOTE, 1);
      SendEnable(hDlg);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          SendOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MF_PICK: {
          char path[261];
          GetItemText(hDlg, IDC_MF_NAME, path, sizeof path);
          // The button here opens the shell's file dialog, not the mail directory, as it shows
          // only for a local file. The present path goes in as the starting value and changes only
          // when the dialog succeeds.
          if (abHost.lpfnOpenFileDialog && abHost.lpfnOpenFileDialog(hDlg, "Binmail File", path, sizeof path, TRUE))
            SetDlgItemText(hDlg, IDC_MF_NAME, path);
          return 1;
        }
        case IDC_MF_SENDTO: {
          // The list goes both ways: the picker gets the present recipients and the field is
          // rewritten only when it returns 1.
          char list[RECIPIENTS_SIZE];
          GetItemText(hDlg, IDC_MF_RECIPIENTS, list, sizeof list);
          if (RunMailPicker(hDlg, list) == 1) SetDlgItemText(hDlg, IDC_MF_RECIPIENTS, list);
          SetFocus(GetDlgItem(hDlg, IDC_MF_RECIPIENTS));
          return 1;
        }
        case IDC_MF_UUENCODE:
          SendUuencodeClicked(hDlg);
          return 1;
        case IDC_MF_NAME:
        case IDC_MF_RECIPIENTS:
          if (HIWORD(lParam) == EN_CHANGE) SendEnable(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefSend, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Erase

LRESULT EraseHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILERASE, (int)wParam);
    case WM_INITDIALOG: {
      LPCSTR name = reinterpret_cast<LPCSTR>(lParam);
      SendDlgItemMessage(hDlg, IDC_MF_NAME, EM_LIMITTEXT, MAILNAME_MAX, 0);
      // ButtonOrLabel must run whether or not there is a name, so it comes first in the condition;
      // the pointer test then covers a missing mail.lst with a null name.
      if (ButtonOrLabel(hDlg, name) && name) SetDlgItemText(hDlg, IDC_MF_NAME, name);
      EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME));
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char name[MAILNAME_MAX + 1];
          GetItemText(hDlg, IDC_MF_NAME, name, sizeof name);
          if (QueueMailErase(hDlg, name)) EndDialog(hDlg, 1);
          return 1;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MF_PICK: {
          char name[16];
          if (PickMailFile(hDlg, name) == 1 && name[0]) SetDlgItemText(hDlg, IDC_MF_NAME, name);
          return 1;
        }
        case IDC_MF_NAME:
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME));
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefErase, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Rename

void RenameEnable(HWND hDlg) {
  EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_OLDNAME) && ItemHasText(hDlg, IDC_MF_NEWNAME));
}

LRESULT RenameHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILRENAME, (int)wParam);
    case WM_INITDIALOG: {
      LPCSTR name = reinterpret_cast<LPCSTR>(lParam);
      SendDlgItemMessage(hDlg, IDC_MF_OLDNAME, EM_LIMITTEXT, MAILNAME_MAX, 0);
      SendDlgItemMessage(hDlg, IDC_MF_NEWNAME, EM_LIMITTEXT, MAILNAME_MAX, 0);
      BOOL label = ButtonOrLabel(hDlg, name);
      if (label && name && *name) {
        SetDlgItemText(hDlg, IDC_MF_OLDNAME, name);
        // The old name is known, so typing starts in the field that is still empty.
        SetFocus(GetDlgItem(hDlg, IDC_MF_NEWNAME));
      } else {
        SetFocus(GetDlgItem(hDlg, IDC_MF_OLDNAME));
      }
      RenameEnable(hDlg);
      // 0 tells Windows that the focus has been set here. Returning 1 would let it move the focus
      // to the dialog's first control and undo the SetFocus calls above.
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char from[MAILNAME_MAX + 1], to[MAILNAME_MAX + 1];
          GetItemText(hDlg, IDC_MF_OLDNAME, from, sizeof from);
          GetItemText(hDlg, IDC_MF_NEWNAME, to, sizeof to);
          if (QueueMailRename(hDlg, from, to)) EndDialog(hDlg, 1);
          return 1;
        }
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MF_PICK: {
          char name[16];
          if (PickMailFile(hDlg, name) == 1 && name[0]) {
            SetDlgItemText(hDlg, IDC_MF_OLDNAME, name);
            SetFocus(GetDlgItem(hDlg, IDC_MF_NEWNAME));
          }
          return 1;
        }
        case IDC_MF_OLDNAME:
        case IDC_MF_NEWNAME:
          if (HIWORD(lParam) == EN_CHANGE) RenameEnable(hDlg);
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefRename, hDlg, uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- Export

void ComboText(HWND hDlg, int id, LPSTR out, int cb) {
  HWND combo = GetDlgItem(hDlg, id);
  LRESULT sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
  LRESULT len = sel == CB_ERR ? CB_ERR : SendMessage(combo, CB_GETLBTEXTLEN, (WPARAM)sel, 0);
  out[0] = 0;
  if (len != CB_ERR && len < cb)
    SendMessage(combo, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)out);
  else
    GetItemText(hDlg, id, out, cb);
  out[cb - 1] = 0;
}

void ExportOk(HWND hDlg) {
  char name[261], conf[15], topic[78];
  GetItemText(hDlg, IDC_MF_NAME, name, sizeof name);
  ComboText(hDlg, IDC_MF_CONFERENCE, conf, sizeof conf);
  ComboText(hDlg, IDC_MF_TOPIC, topic, sizeof topic);
  HCONF c = OPENCONFERENCE(conf);
  // The topic is looked up only to see whether it keeps files. A conference or topic that does not
  // open leaves t null, and the export is then queued without the question.
  HTOPIC t = c ? OPENTOPIC(c, topic) : nullptr;
  if (t && !(t->rec.wFlags & TF_FILES) &&
      ShowTextBox(hDlg, 479, MB_YESNO | MB_ICONQUESTION, IDS_MD_NOFILELIST) != IDYES) {
    // After a No the dialog stays open on the topic field, so another topic can be chosen.
    SetFocus(GetDlgItem(hDlg, IDC_MF_TOPIC));
    return;
  }
  // A name longer than the record's 14 characters is refused there, not cut.
  if (QueueMailExport(hDlg, name, conf, topic, IsDlgButtonChecked(hDlg, IDC_MF_DELETE) ? TRUE : FALSE))
    EndDialog(hDlg, 1);
}

LRESULT ExportHandler(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_TVDMHELPID:
      return ControlHelpText(IDD_MAILEXPORT, (int)wParam);
    case WM_INITDIALOG: {
      LPCSTR name = reinterpret_cast<LPCSTR>(lParam);
      SendDlgItemMessage(hDlg, IDC_MF_NAME, EM_LIMITTEXT, 260, 0);
      if (ButtonOrLabel(hDlg, name) && name) SetDlgItemText(hDlg, IDC_MF_NAME, name);
      char conf[15] = {}, topic[78] = {};
      // The defaults are fetched before the combos are filled, because the topic list depends on
      // the conference. Without the shell's functions the fields show plain text or stay empty.
      if (abHost.lpfnDefaultExportTopic) abHost.lpfnDefaultExportTopic(conf, sizeof conf, topic, sizeof topic);
      if (abHost.lpfnFillConferenceCombo)
        abHost.lpfnFillConferenceCombo(GetDlgItem(hDlg, IDC_MF_CONFERENCE), conf);
      else
        SetDlgItemText(hDlg, IDC_MF_CONFERENCE, conf);
      if (abHost.lpfnFillTopicCombo)
        abHost.lpfnFillTopicCombo(GetDlgItem(hDlg, IDC_MF_TOPIC), conf, topic);
      else
        SetDlgItemText(hDlg, IDC_MF_TOPIC, topic);
      EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME));
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ExportOk(hDlg);
          return 1;
        case IDCANCEL:
          EndDialog(hDlg, 0);
          return 1;
        case IDC_MF_PICK: {
          char name[16];
          if (PickMailFile(hDlg, name) == 1 && name[0]) SetDlgItemText(hDlg, IDC_MF_NAME, name);
          return 1;
        }
        case IDC_MF_CONFERENCE:
          // Only choosing from the list refills the topics; typing a conference name does not. The
          // empty last argument drops the former topic, which belonged to another conference.
          if (HIWORD(lParam) == CBN_SELCHANGE && abHost.lpfnFillTopicCombo) {
            char conf[15];
            ComboText(hDlg, IDC_MF_CONFERENCE, conf, sizeof conf);
            abHost.lpfnFillTopicCombo(GetDlgItem(hDlg, IDC_MF_TOPIC), conf, "");
          }
          return 1;
        case IDC_MF_NAME:
          if (HIWORD(lParam) == EN_CHANGE) EnableItem(hDlg, IDOK, ItemHasText(hDlg, IDC_MF_NAME));
          return 1;
      }
      break;
  }
  return DialogDefault(&fInDefExport, hDlg, uMsg, wParam, lParam);
}

}  // namespace

BOOL CALLBACK MailDirDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefDir, DirHandler, h, m, w, l);
}
BOOL CALLBACK DownloadMailFileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefDownload, DownloadHandler, h, m, w, l);
}
BOOL CALLBACK SendFileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefSend, SendHandler, h, m, w, l);
}
BOOL CALLBACK EraseMailFileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefErase, EraseHandler, h, m, w, l);
}
BOOL CALLBACK RenameMailFileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefRename, RenameHandler, h, m, w, l);
}
BOOL CALLBACK ExportMailFileDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DialogPieces(&fInDefExport, ExportHandler, h, m, w, l);
}

int OpenMailDirectory(HWND hwndOwner) {
  // A picker opened from within another directory dialog overwrites the shared pointer. Putting it
  // back lets the outer dialog go on in its own mode.
  LPSTR saved = lpszPickBuffer;
  int r = TvdmDialog(hwndOwner, IDD_MAILDIR, MailDirDlgProc, 0);
  lpszPickBuffer = saved;
  return r;
}

// lpszName needs 16 bytes and is emptied first, so it is a valid string after Cancel too. A result
// of 1 alone does not mean that a name was picked.
int PickMailFile(HWND hwndOwner, LPSTR lpszName) {
  lpszName[0] = 0;
  LPSTR saved = lpszPickBuffer;
  int r = TvdmDialog(hwndOwner, IDD_MAILDIR, MailDirDlgProc, reinterpret_cast<LPARAM>(lpszName));
  lpszPickBuffer = saved;
  return r;
}

int OpenMailDownload(HWND o, LPCSTR n) {
  return TvdmDialog(o, IDD_MAILDOWNLOAD, DownloadMailFileDlgProc, reinterpret_cast<LPARAM>(n));
}
int OpenSendFile(HWND o, LPCSTR n) { return TvdmDialog(o, IDD_SENDFILE, SendFileDlgProc, reinterpret_cast<LPARAM>(n)); }
int OpenMailErase(HWND o, LPCSTR n) {
  return TvdmDialog(o, IDD_MAILERASE, EraseMailFileDlgProc, reinterpret_cast<LPARAM>(n));
}
int OpenMailRename(HWND o, LPCSTR n) {
  return TvdmDialog(o, IDD_MAILRENAME, RenameMailFileDlgProc, reinterpret_cast<LPARAM>(n));
}
int OpenMailExport(HWND o, LPCSTR n) {
  return TvdmDialog(o, IDD_MAILEXPORT, ExportMailFileDlgProc, reinterpret_cast<LPARAM>(n));
}

BOOL QueueUploadFile(HWND hwndOwner) {
  char path[261] = {};
  // Cancelling the file dialog ends quietly, as does a shell without one; only an upload that is
  // already waiting brings a message.
  if (!abHost.lpfnOpenFileDialog || !abHost.lpfnOpenFileDialog(hwndOwner, "Upload File", path, sizeof path, FALSE))
    return FALSE;
  MAILUPLOADOBJ r;
  BuildMailUploadObject(&r, path);
  if (FINDOBJECT(&r)) {
    ShowTextBox(hwndOwner, 471, MB_OK | MB_ICONEXCLAMATION, IDS_MD_UPLOADQUEUED, path);
    return FALSE;
  }
  return PUTOBJECT(0, &r, nullptr) != 0;
}

void BinmailCoverNote(HWND hwndOwner, HMSG hMsg) {
  if (!hMsg) return;
  // The text is a buffer that must be given back. The name and size are copied out first, so it
  // can be freed before the question waits for the user.
  if (LPSTR text = GETMSGTEXT(hMsg)) {
    char name[MAILNAME_MAX + 1];
    DWORD size;
    BOOL found = ParseBinmailCoverNote(text, name, &size);
    FREEMSGTEXTBUFFER(text);
    if (found &&
        ShowTextBox(hwndOwner, 542, MB_YESNO | MB_ICONQUESTION, IDS_MD_COVERNOTE, name, (unsigned long)size) == IDYES) {
      // Cleared because ExtensionDirectory may leave it untouched; the request then goes out with
      // an empty directory.
      char dir[144] = {};
      ExtensionDirectory(name, dir, sizeof dir);
      QueueMailDownload(hwndOwner, name, dir);
    }
  }
  // The question comes once per message.
  GetSetMsgBinmail(hMsg, 0);
}

// A selection in the text comes first, and the title is used only without one. In a selection a
// foreign character ends the name, while in the title it empties the name. Both stop after 14
// characters, so the buffer needs 15 bytes.
void DownloadFileName(LPCSTR text, LONG selStart, LONG selEnd, LPCSTR title, LPSTR name) {
  name[0] = 0;
  auto fileChar = [](char c) { return c == '.' || IsFileNameChar((unsigned char)c); };
  if (text && selStart >= 0 && selEnd > selStart) {
    LONG len = (LONG)std::strlen(text);
    if (selEnd > len) selEnd = len;
    LONG i = selStart;
    while (i < selEnd && !fileChar(text[i])) ++i;
    // Fewer than two characters left is too little for a name. A selection that starts behind the
    // end of the text gives a negative difference and also ends here.
    if (selEnd - i < 2) return;
    int n = 0;
    while (i < selEnd && n < MAILNAME_MAX && fileChar(text[i])) name[n++] = text[i++];
    name[n] = 0;
    return;
  }
  const char* p = title ? title : "";
  while (*p == ' ') ++p;
  // lstrcmpi compares whole strings, so the first six characters are copied out with their own
  // zero. "Title: report.zip 20K" then gives "report.zip".
  if (std::strlen(p) >= 6 && lstrcmpi(std::string(p, 6).c_str(), "title:") == 0) {
    p += 6;
    while (*p == ' ') ++p;
  }
  int n = 0;
  for (; p[n] && p[n] != ' ' && n < MAILNAME_MAX; ++n) {
    if (!fileChar(p[n])) {
      name[0] = 0;
      return;
    }
    name[n] = p[n];
  }
  name[n] = 0;
}

// Only fills the record; queuing it is left to the caller. *r is written only when the result is
// TRUE, and its file name can be empty when DownloadFileName finds none.
BOOL BuildDownloadFileRequest(HWND owner, HTOPIC t, LPCSTR text, LONG selStart, LONG selEnd, LPCSTR title,
                              DOWNLOADOBJ* r) {
  if (!t) return FALSE;
  if (!(t->rec.wFlags & TF_FILES) && ShowTextBox(owner, 479, MB_YESNO | MB_ICONQUESTION, IDS_MD_NOFILELIST) != IDYES)
    return FALSE;
  char name[MAILNAME_MAX + 1], dir[144] = {};
  DownloadFileName(text, selStart, selEnd, title, name);
  ExtensionDirectory(name, dir, sizeof dir);
  // Either name may come back null, and the record then gets an empty string in its place.
  LPCSTR conf = GETCONFERENCENAME(t->hConf), topic = GETTOPICNAME(t);
  BuildDownloadObject(r, conf ? conf : "", topic ? topic : "", name, "", dir, 0);
  return TRUE;
}
