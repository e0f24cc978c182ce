// The new-user sign-up: the "New User Registration" wizard, then a dial-up that
// logs in with the service's shared sign-up account and answers its registration
// questions from what the user typed.
#pragma once

#include <windows.h>

/* The registration record: kept for the program run, so that a second sign-up
 * starts with the earlier answers; the card, address, phone and password are
 * cleared when a sign-up ends. */
extern char szRegName[31];
extern char szRegAddress1[41];
extern char szRegAddress2[41];
extern char szRegAddress3[41];
extern char szRegPhone[21];
extern WORD wCardType; /* CARD_ACCESS ... CARD_AMEX, or CARD_NONE */
extern char szCardNumber[21];
extern char szCardExpiry[6];
extern char szCardOwner[31];
extern char szRegPassword[15];
extern char szSpecialCode[11];
extern char szWantedNickname[15]; /* empty: the service chooses; afterwards the one given */

#define CARD_ACCESS 0
#define CARD_VISA 1
#define CARD_DINERS 2
#define CARD_AMEX 3
#define CARD_NONE 0xFFFF
#define CARD_TYPES 4

extern const char* const aszCardLetter[CARD_TYPES]; /* "A", "V", "D", "X" */
extern const char* const aszCardName[CARD_TYPES];

/* TVREG100, loaded while a sign-up runs (the wizard draws its pictures from it). */
extern HINSTANCE hSignUpLibrary;

#define SIGNUP_PAGES 13
/* The wizard's page; -1 once it was cancelled. */
extern int nSignUpPage;

/* 1 when the wizard was completed (whatever the dial-up gave); 0 when it was
 * cancelled or TVREG100.DLL is missing. */
int SignUpNewUser(HWND hwndParent);
BOOL CALLBACK SignUpWizardDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Drains waiting input, sends the text and CR, then discards the echo up to CR. */
void SignUpSendLine(HWND hDlg, LPCSTR lpszText);
/* Reads into a 32000-byte buffer (*lplpszText, AllocMem; the caller frees it) up to
 * marker 0, answering marker 1 ("More ?") with CR and dropping marker 2 (the
 * prompt's erasure); 1 with the text, 0 when the buffer cannot be had or the
 * line failed (then nSessionState is set). */
BOOL SignUpCaptureText(int nMarkers, LPCSTR FAR* lpMarkers, HWND hDlg, LPSTR FAR* lplpszText);
/* Plays the picture resource (type "DMFDATA") into the wizard's page frame. */
void PaintSignUpPicture(HDC hdc, HINSTANCE hLibrary, HWND hwndWizard, UINT uId);

/* 1 when the number (blanks allowed) has the type's length, prefix and check digit. */
BOOL IsValidCardNumber(WORD wType, LPCSTR lpszNumber);
/* 1 for "mm/yy" (20yy) or "mm/yyyy" that is not before this month. */
BOOL IsValidExpiry(LPCSTR lpszExpiry);
/* The same against a given year and month. */
BOOL IsValidExpiryAt(LPCSTR lpszExpiry, int nYear, int nMonth);
/* "mm/yy" into lpszOut (6 bytes) from any form IsValidExpiry reads; 0 when unreadable. */
BOOL NormaliseExpiry(LPCSTR lpszExpiry, LPSTR lpszOut);
/* 1 when a nickname offered by the service may be used: 1 to 14 letters, digits,
 * "_", "-" or ".", starting with a letter or digit. */
BOOL IsValidOfferedNickname(LPCSTR lpszNickname);

/* The dialogue of one registration try on an open line; leaves nSessionState. */
void RunSignUpDialogue(HWND hwndProgress, LPCSTR lpszLogin, LPCSTR lpszPassword);
/* Clears the card, address, phone and password of the record. */
void ClearRegistrationSecrets(void);
/* Set by the dialogue when the service's nickname replaced a taken one. */
extern BOOL fSignUpOtherNickname;
