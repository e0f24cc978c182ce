// setup.inf: the file read once into a normalised image, and lookups of its
// sections, lines, keys and comma-separated fields.
//
// Image: lines end in a zero byte, a section header is preceded by two zero
// bytes, blanks and tabs outside double quotes are dropped (the quotes stay),
// ";" starts a comment to the line end, and the image ends in 0, 0, 0x1A.
#pragma once

#include <windows.h>

// Normalises cbText bytes of setup.inf into lpImage; with lpImage NULL only
// counts. Returns the image size (end mark included).
DWORD NormaliseInfText(LPCSTR lpText, DWORD cbText, LPSTR lpImage);

// Reads the file (the path itself, then under the install directory's SYSTEM
// folder, then under the install directory, then the Windows and system folders
// and the PATH) into an image. NULL when it is found nowhere or memory fails.
// The first image loaded becomes the default image.
LPSTR LoadInfImage(LPCSTR lpszPath);
// Makes an image of text in memory (the same rules); also becomes the default
// image when there is none.
LPSTR MakeInfImage(LPCSTR lpText, DWORD cbText);
void FreeInfImage(LPSTR lpImage);
LPSTR GetDefaultInfImage(void);
// The directory LoadInfImage also searches (the install directory).
void SetInfInstallDir(LPCSTR lpszDir);

// First line of the section, NULL when missing or empty (lpImage NULL: default).
LPCSTR FindInfSection(LPCSTR lpImage, LPCSTR lpszSection);
LPCSTR NextInfLine(LPCSTR lpLine);
UINT CountInfLines(LPCSTR lpLine);
// 1 with the value in lpOut, 0 with lpOut empty.
int GetInfKey(LPCSTR lpImage, LPCSTR lpszSection, LPCSTR lpszKey, LPSTR lpOut, UINT cbOut);
// Field n (from 1; 0 is the key part before "="): 1 with it, 0 with lpOut empty.
int GetInfField(LPCSTR lpLine, int nField, LPSTR lpOut, UINT cbOut);
// "section.key", split at the last ".", looked up in the default image.
int GetInfReference(LPCSTR lpszRef, LPSTR lpOut, UINT cbOut);
// Replaces the window's text and each descendant's text that is a reference.
void SubstituteInfTexts(HWND hwnd);
