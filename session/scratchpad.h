// The scratchpad reader: the service's batch text of messages, mail, Usenet
// articles and marked blocks, read line by line into the message base and the
// side files of the data folders.
#pragma once

#include <tivor.h>

#include <cstddef>

struct SCRATCHPADSTATE {
  WORD wLineState;
  WORD wStyle;  // 1 thread header, 0 long separator, 2 short separator
  WORD fTitleFromText;
  char szConference[15];
  char szTopic[78];
  DWORD dwNumber;  // 0xFFFFFFFF: the topic's next local number
  DWORD dwCommentTo;
  DWORD dwLength;
  DWORD dwTextLength;
  DWORD dwCounted;
  char* lpText;
  DWORD dwCapacity;
  char szTitle[80];
  char szAuthor[100];
  char szMessageId[80];
  DATEREC date;
  TIMEREC time;
  WORD wTopicFlags;
  char szJoinedTopic[93];  // the topic of the last Joining line, which wTopicFlags are for
  WORD fScanInReplyTo;
  WORD fScanBinmail;
  WORD fBinmail;
  WORD wItemId;  // kept between calls
  char szHelpTopic[41];
  char szFileList[15];
  WORD fNoTopics;
  WORD fTopicListEnded;  // reset by each conference description
  WORD wLabelMode;       // 4 conference/topic, 3 resume, 2 participants, 1 help, 0 file list
  WORD wStoreError;
  WORD fStopRequested;
  HTOPIC hLastTopic;
};

extern SCRATCHPADSTATE spState;
extern HWND hwndStatusDlg;

// 1 when every message was stored and the database saved; 0 otherwise.
BOOL ReadScratchpad(HWND hwndParent, LPCSTR lpszFile, WORD fUsenet);
// Reads the downloads the connect run leaves in the current directory and moves
// each file read into the archive directory (stem.001, older copies shifting up to
// .009). 1 when every file present was read.
BOOL ReadDownloadedScratchpads(HWND hwndParent);

// Turns an ARC-compressed download back into text under the same name: the first
// member is extracted in place; the file stays as it is when that fails.
void UncompressDownload(LPCSTR lpszFile);

// The parsers of its lines (ParseMailDate among them).
#include "session/scratchpad_parse.h"
