/* The 16-bit C run time's names that the host's C library lacks: far string and memory
 * functions, case helpers, number conversions and the DOS date and time.
 *
 * The case helpers (strupr, stricmp, ...) follow the run time's "C" locale: only the
 * letters a..z and A..Z change case. For code page 1252 use AnsiUpper and lstrcmpi.
 * The time of day comes from the platform's clock (tests may set it), never straight
 * from the host: use PlatformTime in place of time(). */
#ifndef WIN_CRT_H
#define WIN_CRT_H

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include "win/types.h"

/* Far forms: pointers are all alike here. */
#define _fstrcpy strcpy
#define _fstrncpy strncpy
#define _fstrcat strcat
#define _fstrncat strncat
#define _fstrlen strlen
#define _fstrcmp strcmp
#define _fstrncmp strncmp
#define _fstrchr strchr
#define _fstrrchr strrchr
#define _fstrstr strstr
#define _fstrspn strspn
#define _fstrcspn strcspn
#define _fstrpbrk strpbrk
#define _fstrtok strtok
#define _fstrdup strdup
#define _fmalloc malloc
#define _fcalloc calloc
#define _frealloc realloc
#define _ffree free
#define _fmemcpy memcpy
#define _fmemmove memmove
#define _fmemset memset
#define _fmemcmp memcmp
#define _fmemchr memchr
#define _fmemccpy memccpy
#define _fstricmp strcasecmp
#define _fstrnicmp strncasecmp
#define _fstrupr strupr
#define _fstrlwr strlwr
#define stricmp strcasecmp
#define strnicmp strncasecmp
#define _stricmp strcasecmp
#define _strnicmp strncasecmp
#define _strupr strupr
#define _strlwr strlwr
#define _itoa itoa
#define _ltoa ltoa
#define _ultoa ultoa

static inline char* strupr(char* s) {
  char* p;
  if (!s) return s;
  for (p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
  return s;
}

static inline char* strlwr(char* s) {
  char* p;
  if (!s) return s;
  for (p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
  return s;
}

/* Unsigned digits of v in radix (2..36) into buf; "" for a bad radix. */
static inline char* ultoa(unsigned long v, char* buf, int radix) {
  char tmp[33];
  int n = 0, i = 0;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return buf;
  }
  v &= 0xFFFFFFFFul; /* the run time's long is 32 bits */
  do {
    int d = (int)(v % (unsigned)radix);
    tmp[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= (unsigned)radix;
  } while (v);
  while (n) buf[i++] = tmp[--n];
  buf[i] = 0;
  return buf;
}

/* A negative value gets a sign in radix 10 only, as the run time does. */
static inline char* ltoa(long v, char* buf, int radix) {
  int32_t x = (int32_t)v;
  if (radix == 10 && x < 0) {
    buf[0] = '-';
    ultoa((unsigned long)(0u - (uint32_t)x), buf + 1, radix);
    return buf;
  }
  return ultoa((unsigned long)(uint32_t)x, buf, radix);
}

/* int is 16 bits in the run time: other radixes show the 16-bit pattern. */
static inline char* itoa(int v, char* buf, int radix) {
  if (radix == 10) return ltoa((long)v, buf, radix);
  return ultoa((unsigned long)(uint16_t)v, buf, radix);
}

WIN_BEGIN_DECLS

struct dosdate_t {
  unsigned char day;       /* 1..31 */
  unsigned char month;     /* 1..12 */
  unsigned int year;       /* 1980..2099 */
  unsigned char dayofweek; /* 0 = Sunday */
};

struct dostime_t {
  unsigned char hour;    /* 0..23 */
  unsigned char minute;  /* 0..59 */
  unsigned char second;  /* 0..59 */
  unsigned char hsecond; /* 0..99 */
};

/* The local date and time of the platform's clock. */
WINAPI_EXPORT void _dos_getdate(struct dosdate_t* date);
WINAPI_EXPORT void _dos_gettime(struct dostime_t* time);
/* Seconds since 1970 by the platform's clock; also stored through t when not NULL. */
WINAPI_EXPORT time_t PlatformTime(time_t* t);
/* "mm/dd/yy" and "hh:mm:ss" into a buffer of at least 9 bytes. */
WINAPI_EXPORT char* _strdate(char* buf);
WINAPI_EXPORT char* _strtime(char* buf);

WIN_END_DECLS

#endif
