// Signatures: texts in the signatures folder (<name>.sig, the text and one NUL) that the
// compose windows put into a new message; the Signature Editor and New Signature
// dialogs.
#pragma once

#include <windows.h>

#include <string>

constexpr char SIGNATURE_GLOBAL[] = "GLOBAL";
// The largest signature read or written: what an edit control holds.
constexpr size_t SIGNATURE_MAX = 30000;

// The text of a signature, up to its first NUL; FALSE when it has no file or the file
// cannot be read whole (a file larger than SIGNATURE_MAX is refused).
BOOL ReadSignatureText(LPCSTR lpszName, std::string& text);
// Writes the file through a temporary file; the old file stays when this fails.
BOOL WriteSignatureText(LPCSTR lpszName, const std::string& text);
// The signature a topic uses: its own, or GLOBAL.
void TopicSignatureName(LPCSTR lpszTopicSignature, LPSTR lpszOut, size_t cbOut);

// The dialogs (templates 6191 and 6326).
BOOL CALLBACK SignatureDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK NewSignatureDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int SignatureSettings(HWND hwndOwner);
// The editor's signature saved from the dialog; 0 when refused (a message says why).
BOOL SaveSignature(HWND hDlg, int nIndex);
void LoadSignature(HWND hDlg, int nIndex);
