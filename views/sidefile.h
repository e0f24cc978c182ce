// Whole-file helpers for the side files of the data folders.
#pragma once

#include <tivor.h>

// A plain 8.3 name (1-8 name characters, optionally "." and 1-3 more), nothing
// that could reach outside its folder.
BOOL IsSafeDosName(LPCSTR lpszName);
// Copies at most cbMax characters of a text into a zeroed record field.
inline void PutText(BYTE* lpField, const char* lpszText, size_t cbMax) {
  size_t n = 0;
  while (n < cbMax && lpszText[n]) ++n;
  for (size_t i = 0; i < n; ++i) lpField[i] = (BYTE)lpszText[i];
}
// Replaces the file with the text in one step: the old file stays until the new one
// is complete. 1 written; 0 failed (the old file is kept).
BOOL WriteSideFile(LPCSTR lpszName, int nFolder, const char* lpText, DWORD dwLength);
// Reads a whole file of a folder into a global block with a zero byte after it.
// Null when it is missing or cannot be read; the length in *lpdwLength.
LPSTR ReadSideFile(LPCSTR lpszName, int nFolder, DWORD* lpdwLength);

// A side file of fixed-size records and the list in memory it is loaded into. Every
// such store (resumes, help topics, index categories) loads and saves through the
// two functions below: a load takes every record or none.
struct SIDESTORE {
  LPCSTR lpszName;  // the file in its folder
  int nFolder;
  WORD cbRecord;  // bytes of a record in the file
  WORD cbNode;    // bytes of a node (program allocator, zero-filled)
  // A record into a fresh node.
  void (*lpfnRead)(LPVOID lpNode, const BYTE* lpRecord);
  // Takes the node into the list; FALSE when it is not kept (the store frees it).
  BOOL (*lpfnAdopt)(LPVOID lpNode);
  // A node into its record (zeroed first).
  void (*lpfnWrite)(BYTE* lpRecord, LPCVOID lpNode);
  // The list in file order: the node after lpNode, the first for null.
  LPVOID (*lpfnNext)(LPVOID lpNode);
  BOOL fDeleteWhenEmpty;  // an empty list deletes the file instead of writing it empty
};
enum { SS_OK = 0, SS_MISSING = 1, SS_DAMAGED = 2, SS_NOMEMORY = 3, SS_READ = 4, SS_WRITE = 5 };
// Reads the whole file and hands every record, in file order, to lpfnAdopt. SS_OK;
// SS_MISSING when there is no file; SS_DAMAGED when it holds no whole number of
// records (an event-log error; the file is kept as it is); SS_NOMEMORY or SS_READ
// when a block or a node cannot be had or the file cannot be read. Apart from SS_OK
// nothing is handed over: the nodes made so far are freed. *lpdwCount (may be null):
// records read.
int LoadSideStore(const SIDESTORE* lpStore, DWORD* lpdwCount);
// Replaces the file, in one step, with the records of every node of the list.
// SS_OK; SS_NOMEMORY or SS_WRITE with the old file kept.
int SaveSideStore(const SIDESTORE* lpStore);
// The same with the nodes given instead of the list.
int SaveSideNodes(const SIDESTORE* lpStore, LPVOID const* lplpNodes, DWORD dwCount);
