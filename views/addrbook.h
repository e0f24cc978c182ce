// The address book: one list of entries and groups in memory, kept in addrbook.dat
// of the ADDRBOOK folder, seeded from addrbook.lst of the data directory, and
// offered to add-ons through six exports.
#pragma once

#include <tivor.h>

#include <cstddef>

constexpr WORD AB_ENTRY = 0;
constexpr WORD AB_GROUP = 1;

// Field limits in characters (the node's buffers hold one more for the NUL).
constexpr int AB_ADDRESS_MAX = 98;
constexpr int AB_FULLNAME_MAX = 80;
constexpr int AB_GROUPNAME_MAX = 98;
constexpr int AB_FAX_MAX = 19;

// On-disk record sizes: an entry, and a group before its members.
constexpr size_t AB_ENTRY_RECORD = 201;
constexpr size_t AB_GROUP_RECORD = 103;
constexpr size_t AB_MEMBER_RECORD = 99;

struct ADDRBOOKNODE {
  ADDRBOOKNODE FAR* lpNext;
  WORD wKind;  // AB_ENTRY or AB_GROUP
  // A handle that stays with the node for its life: windows and pickers keep it
  // instead of the pointer and look the node up again (FindAddressBookNode).
  DWORD dwId;
  char szName[100];                  // entry: its full name (up to 80); group: its name (up to 98)
  char szAddress[99];                // entry: service nickname or Internet address
  char szFax[20];                    // entry: fax number, may be empty
  WORD wCount;                       // group: members
  ADDRBOOKNODE FAR* FAR* lpMembers;  // group: the member entries
};
typedef ADDRBOOKNODE FAR* LPADDRBOOKNODE;

// The caller's record of GETADDRESSBOOK and SETADDRESSBOOK (201 bytes).
struct ADDRBOOKENTRY {
  char szAddress[100];
  char szFullName[81];
  char szFax[20];
};
typedef ADDRBOOKENTRY FAR* LPADDRBOOKENTRY;
static_assert(sizeof(ADDRBOOKENTRY) == 201, "ADDRBOOKENTRY");

extern LPADDRBOOKNODE lpAddrBook;
extern BOOL fAddrBookDirty;
extern LPADDRBOOKNODE lpAddrBookLast;
// Called after every change of the book, so that open windows and pickers can
// drop rows whose nodes went away.
extern void(FAR* lpfnAddrBookChanged)(void);

// Start-up and a change of data directory: imports addrbook.lst (deleted once the
// merged book is saved) and reads addrbook.dat. 1 loaded; 0 when addrbook.dat could
// not be read whole: the book holds what was read and is not saved over the file.
BOOL LoadAddressBook();
// The full name the book holds for an address (a resume's author); 0 when none.
BOOL AddressBookFullName(LPCSTR lpszNick, LPSTR lpszOut, size_t cbOut);
// 0 nothing to do; -1 not written (the old file stays, the event log says why);
// 1 written (or deleted, for an empty book).
int SaveAddressBook();
void ClearAddressBook();
BOOL InsertAddressBookEntry(LPCSTR lpszAddress, LPCSTR lpszFullName, LPCSTR lpszFax);
void DeleteAddressBookEntry(LPADDRBOOKNODE lpNode);
BOOL FindEntryByFullName(LPCSTR lpszFullName, LPADDRBOOKENTRY lpEntry);
LPADDRBOOKNODE FindEntryNodeByFullName(LPCSTR lpszFullName, LPADDRBOOKNODE lpExcept);
LPADDRBOOKNODE FindAddressBookGroup(LPCSTR lpszName);
LPADDRBOOKNODE FindAddressBookNode(DWORD dwId);
BOOL GetAddressBookGroupMember(LPCSTR lpszGroup, int iMember, LPSTR lpszOut, int cchOut);
BOOL IsAddressBookGroup(LPCSTR lpszName);
// Unlinks a node and puts it back at its place by name (after an edit of its name).
void ResortAddressBookNode(LPADDRBOOKNODE lpNode);
// Appends an entry to a group (no-op when already a member); 0 out of memory.
BOOL AddGroupMemberNode(LPADDRBOOKNODE lpGroup, LPADDRBOOKNODE lpEntry);
// The name a node is listed and matched by.
inline LPCSTR AddressBookKey(const ADDRBOOKNODE FAR* n) { return n->wKind == AB_ENTRY ? n->szAddress : n->szName; }
void NotifyAddressBookChanged();

// The two record kinds of addrbook.dat, field by field.
void WriteAddrBookEntryRecord(BYTE* p, const ADDRBOOKNODE FAR* lpNode);
void ReadAddrBookEntryRecord(const BYTE* p, size_t cb, LPADDRBOOKENTRY lpEntry);

// One line of addrbook.lst; 0 when the line holds no entry (no blank).
BOOL ParseAddressBookLine(LPCSTR lpszLine, LPADDRBOOKENTRY lpEntry);

WIN_BEGIN_DECLS
BOOL WINAPI GETADDRESSBOOK(LPCSTR lpszAddress, LPADDRBOOKENTRY lpEntry);
BOOL WINAPI SETADDRESSBOOK(LPCSTR lpszFullName, LPADDRBOOKENTRY lpEntry);
int WINAPI GETADDRESSBOOKGROUP(LPCSTR lpszGroup, LPSTR FAR* lplpszMembers);
BOOL WINAPI CREATEADDRESSBOOKGROUP(LPCSTR lpszGroup);
BOOL WINAPI DELETEADDRESSBOOKGROUP(LPCSTR lpszGroup);
BOOL WINAPI ADDADDRESSBOOKGROUPITEM(LPCSTR lpszGroup, LPCSTR lpszFullName);
WIN_END_DECLS
