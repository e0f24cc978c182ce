// The scratchpad's line forms, parsed without any state: markers, thread and
// separator headers, Memo and Joining lines, mail headers, addresses and dates.
#pragma once

#include <tivor.h>

#include <cstddef>

// ---- text tools
// At most cbOut - 1 of the n characters, zero-ended.
void SpCopyN(LPSTR lpszOut, size_t cbOut, LPCSTR p, size_t n);
LPCSTR SpSkipBlanks(LPCSTR p);  // blanks and tabs
BOOL SpStartsWith(LPCSTR lpszLine, LPCSTR lpszText);
BOOL SpStartsWithI(LPCSTR lpszLine, LPCSTR lpszText);  // in any case
// The line is exactly n times c.
BOOL SpIsRun(LPCSTR lpszLine, size_t cbLine, char c, size_t n);
// A marker stands from the line's second character: the text after it, or null.
LPCSTR SpMarker(LPCSTR lpszLine, size_t cbLine, LPCSTR lpszName);
// A run of decimal digits (0 when there is none, 0xFFFFFFFF when it overflows); p
// moves past it; *lpfAny tells whether there was a digit.
DWORD SpNumber(LPCSTR& p, BOOL* lpfAny = nullptr);
WORD SpWord16(DWORD dwValue);  // capped at 0xFFFF
// A date whose fields are all possible.
BOOL SpHasDate(const DATEREC& date);

// ---- headers that start items
// A thread header after its ">>>": conference/topic, an optional "#" and the number,
// the author up to "(", then the length, the date ("5Mar94" or "5Mar1994"), the time
// and a "c" with the number commented on. Complete (TRUE) when it holds
// conference/topic, a number, an author and "(": only such a line starts a message.
struct SPTHREADHEADER {
  char szConference[15];
  char szTopic[78];
  char szAuthor[100];
  DWORD dwNumber, dwLength, dwCommentTo;
  DATEREC date;
  TIMEREC time;
  BOOL fComment;  // a "c" comment-to: the title is not taken from the text
};
BOOL SpParseThreadHeader(LPCSTR lpszAfterMarker, SPTHREADHEADER* lpHeader);
BOOL SpIsThreadHeader(LPCSTR lpszLine);  // ">>>" and a complete header

// The header line after a separator: "conference/topic #number, word author, length
// ..., service date". Complete (TRUE) when it holds all of them and, outside mail
// and UseNet, a date with a month.
struct SPSEPHEADER {
  char szConference[15];
  char szTopic[78];
  char szAuthor[100];
  DWORD dwNumber, dwLength;
  LPCSTR lpszDate;  // into the line
  BOOL fConfTopic;  // the line named a conference and topic
};
BOOL SpParseSeparatorHeader(LPCSTR lpszLine, SPSEPHEADER* lpHeader);
BOOL SpIsMailName(LPCSTR lpszConference);    // "mail" in any case
BOOL SpIsUsenetName(LPCSTR lpszConference);  // "UseNet" in any case

// "Memo #n, (length": TRUE when the length is not 0.
BOOL SpParseMemoLine(LPCSTR lpszLine, DWORD* lpdwNumber, DWORD* lpdwLength);
// "#! rnews n": the length, 0 when absent.
DWORD SpParseRnewsLine(LPCSTR lpszLine);
// A line that can only start a new item (a complete thread header, a Memo or an
// article with a length): it ends an item that declared more text than it had.
BOOL SpIsItemStart(LPCSTR lpszLine, size_t cbLine);
// One of the start markers of a side block.
BOOL SpIsBlockStart(LPCSTR lpszLine, size_t cbLine);

// "Joining <topic> (F) n new messages. READ ONLY" after "Joining".
struct SPJOINING {
  char szTopic[93];  // the word after "Joining": a topic or conference/topic
  WORD wFlags;       // TF_FILES and TF_READONLY
};
void SpParseJoining(LPCSTR lpszRest, SPJOINING* lpJoining);
// Whether the flags of a Joining line for lpszJoined are the topic's.
BOOL SpIsJoinedTopic(LPCSTR lpszJoined, LPCSTR lpszConference, LPCSTR lpszTopic);

// The rest of a block's start marker: blanks before and after are not the name's.
void SpBlockName(LPCSTR lpszRest, LPSTR lpszOut, size_t cbOut);
// "!*_ShowConfStart_ conference 1": the conference and whether its topics are not
// to be created.
void SpParseConfStart(LPCSTR lpszRest, LPSTR lpszConference, size_t cbConference, BOOL* lpfNoTopics);

// ---- mail and article headers
// Header name (at most cchMaxName characters) and value of a "Name: value" line.
BOOL SpSplitHeader(LPCSTR lpszLine, size_t cchMaxName, LPSTR lpszName, LPCSTR* lplpszValue);
// The mail "Date" header: weekday optional, two- or four-digit year, seconds and
// zone ignored. Fields not given stay 0.
void ParseMailDate(LPCSTR lpszValue, LPDATEREC lpDate, LPTIMEREC lpTime);
// "From" and "Reply-To": the address (a part in quotes skipped, the one in angle
// brackets preferred), cut at "@" + lpszCutDomain when one is given (in any case),
// and the full name in parentheses after the brackets.
struct SPADDRESS {
  char szAddress[99];
  char szFullName[80];
};
void SpParseAddress(LPCSTR lpszValue, LPCSTR lpszCutDomain, SPADDRESS* lpAddress);
// A Message-Id: the text in angle brackets (or up to a blank or comma), at most
// cbOut - 1 characters; p moves past it.
void SpCopyId(LPCSTR& p, LPSTR lpszOut, size_t cbOut);
void SpParseMessageId(LPCSTR lpszValue, LPSTR lpszOut, size_t cbOut);
// "memo.n" (in any case) at the start: TRUE and the number.
BOOL SpMemoNumber(LPCSTR lpszText, DWORD* lpdwNumber);
// In-Reply-To: TRUE with the number for "<memo.n"; otherwise the id (up to ">").
BOOL SpParseInReplyTo(LPCSTR lpszValue, DWORD* lpdwMemo, LPSTR lpszId, size_t cbId);
// References: every id in turn, separated by blanks and commas.
void SpParseReferences(LPCSTR lpszValue, void (*lpfnId)(void* lpUser, LPCSTR lpszId), void* lpUser);
// "Article: n of group": the number, and the group when " of " follows.
BOOL SpParseArticle(LPCSTR lpszValue, DWORD* lpdwNumber, LPSTR lpszGroup, size_t cbGroup);
// "X-OLR: Binmail" (name and value in any case).
BOOL SpIsBinmailLine(LPCSTR lpszLine);
