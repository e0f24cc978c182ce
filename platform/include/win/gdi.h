/* GDI: device contexts, drawing objects, text, bitmaps and metafiles. */
#ifndef WIN_GDI_H
#define WIN_GDI_H

#include "win/types.h"

/* ---- Binary raster operations (SetROP2) ---- */
#define R2_BLACK 1
/* Each code is one more than a four-bit truth table over pen P and destination D, with bit number
   2*P + D. R2_XORPEN is 7, so its table is 6 (0110), set where exactly one of P and D is 1. */
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

/* ---- Ternary raster operations: bits 16-23 are the truth table over P, S, D ---- */
#define SRCCOPY 0x00CC0020L
/* The truth-table bit number is 4*P + 2*S + D. For this one, S OR D is true at bits 1, 2, 3, 5, 6
   and 7, which gives 0xEE. */
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
/* The table 0xF0 depends on the pattern alone, so no source DC is needed. The same test finds the
   other source-free codes: bits 2 and 3 repeat bits 0 and 1, and bits 6 and 7 repeat bits 4 and 5. */
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

/* ---- Stock objects ---- */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
/* An alias with the same number, so a switch cannot have a case for both names. BS_HOLLOW, the
   STRETCH_ names and several FW_ weights are aliases too. */
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

/* ---- Object types (GetObject on a region is not supported, as on Windows 3.1) ---- */
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10

/* ---- Pens ---- */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

/* ---- Brushes ---- */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define DIB_RGB_COLORS 0
/* The colour table then holds 16-bit indexes into the DC's palette instead of RGBQUADs, so its
   size changes: 256 colours take 512 bytes rather than 1024. */
#define DIB_PAL_COLORS 1

/* ---- Background modes, fill modes, stretch modes ---- */
#define TRANSPARENT 1
#define OPAQUE 2

#define ALTERNATE 1
#define WINDING 2

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

/* ---- Mapping modes ---- */
#define MM_TEXT 1
/* In MM_LOMETRIC through MM_TWIPS the scale is fixed and y grows upward, so points below the
   origin have negative y. MM_TEXT counts pixels with y growing downward. A twip is 1/1440 inch, so
   15 twips make one pixel at 96 pixels per inch. */
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

/* The top byte is not zero, so no plain RGB colour can equal this value, white (0x00FFFFFF)
   included. */
#define CLR_INVALID 0xFFFFFFFFL

/* ---- Regions ---- */
#define ERROR 0
/* The region results grow with complexity from ERROR at 0, so a caller can test for failure by
   comparing with zero. An empty region is NULLREGION, a success and not an error. */
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

/* ---- Text alignment ---- */
#define TA_NOUPDATECP 0x0000
#define TA_UPDATECP 0x0001
#define TA_LEFT 0x0000
#define TA_RIGHT 0x0002
/* This value contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. Mask the whole
   group and compare: (align & TA_CENTER) == TA_RIGHT is true for right alignment but not for
   centred text, while align & TA_RIGHT is nonzero for both. */
#define TA_CENTER 0x0006
#define TA_TOP 0x0000
#define TA_BOTTOM 0x0008
#define TA_BASELINE 0x0018

#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

/* ---- DrawText ---- */
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
/* With this flag the high byte of the format carries the tab width in characters, so it overlaps
   the flags from DT_NOCLIP up. A width of 8 is 0x0800, the same bit as DT_NOPREFIX. */
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

/* ---- Fonts ---- */
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
/* Splits lfClipPrecision: the low four bits are one choice from a list, the higher ones are
   independent flags. For example, 0x12 & CLIP_MASK gives 2, CLIP_STROKE_PRECIS, and leaves
   CLIP_LH_ANGLES aside. */
#define CLIP_MASK 0x0F
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define CLIP_EMBEDDED 0x80

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define FF_DONTCARE 0x00
/* The family sits in the high four bits and the pitch in the low two, so one byte holds both:
   FF_SWISS | VARIABLE_PITCH is 0x22. Mask with 0xF0 before comparing a family. */
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

/* tmPitchAndFamily bits */
#define TMPF_FIXED_PITCH 0x01
/* The pitch bit before this one reads backwards in Windows: TMPF_FIXED_PITCH set means a
   variable-pitch font, and clear means a fixed-pitch one. */
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

/* Font types given to enumeration callbacks */
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define NTM_REGULAR 0x00000040L
#define NTM_BOLD 0x00000020L
#define NTM_ITALIC 0x00000001L

/* ---- GetDeviceCaps ---- */
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
/* Turns point sizes into pixel heights as points * LOGPIXELSY / 72. At 96 pixels per inch a
   12-point font is 16 pixels, passed as lfHeight -16. */
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define CAPS1 94

/* These are answers to the TECHNOLOGY query and share only the prefix with the DrawText flags. The
   numbers collide: DT_RASDISPLAY and DT_CENTER are both 1. */
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define CC_NONE 0x0000
/* The capability words from here on are bit sets, so test them with &. The _NONE names are zero
   and need a comparison with the whole word instead. */
#define CC_CIRCLES 0x0001
#define CC_PIE 0x0002
#define CC_CHORD 0x0004
#define CC_ELLIPSES 0x0008
#define CC_WIDE 0x0010
#define CC_STYLED 0x0020
#define CC_WIDESTYLED 0x0040
#define CC_INTERIORS 0x0080
#define CC_ROUNDRECT 0x0100

#define LC_NONE 0x0000
#define LC_POLYLINE 0x0002
#define LC_MARKER 0x0004
#define LC_POLYMARKER 0x0008
#define LC_WIDE 0x0010
#define LC_STYLED 0x0020
#define LC_WIDESTYLED 0x0040
#define LC_INTERIORS 0x0080

#define PC_NONE 0x0000
#define PC_POLYGON 0x0001
#define PC_RECTANGLE 0x0002
#define PC_WINDPOLYGON 0x0004
#define PC_SCANLINE 0x0008
#define PC_WIDE 0x0010
#define PC_STYLED 0x0020
#define PC_WIDESTYLED 0x0040
#define PC_INTERIORS 0x0080

#define CP_NONE 0x0000
#define CP_RECTANGLE 0x0001
#define CP_REGION 0x0002

#define TC_OP_CHARACTER 0x0001
#define TC_OP_STROKE 0x0002
#define TC_CP_STROKE 0x0004
#define TC_CR_90 0x0008
#define TC_CR_ANY 0x0010
#define TC_SF_X_YINDEP 0x0020
#define TC_SA_DOUBLE 0x0040
#define TC_SA_INTEGER 0x0080
#define TC_SA_CONTIN 0x0100
#define TC_EA_DOUBLE 0x0200
#define TC_IA_ABLE 0x0400
#define TC_UA_ABLE 0x0800
#define TC_SO_ABLE 0x1000
#define TC_RA_ABLE 0x2000
#define TC_VA_ABLE 0x4000
#define TC_RESERVED 0x8000

#define RC_NONE 0x0000
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE 0x0020
#define RC_SAVEBITMAP 0x0040
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS 0x8000

#define C1_TRANSPARENT 0x0001

/* ---- DIBs ---- */
#define BI_RGB 0L
/* The run-length forms fit one depth each, 8 bits per pixel here and 4 for BI_RLE4. Their row
   lengths vary, so biSizeImage has to give the byte count, which may be 0 for BI_RGB. */
#define BI_RLE8 1L
#define BI_RLE4 2L
/* Passed as dwInit to CreateDIBitmap to fill the new bitmap from lpvBits and lpbmi. Without it the
   bitmap's pixels are not initialised from them. */
#define CBM_INIT 0x00000004L

/* ---- Metafile record functions ---- */
#define META_EOF 0x0000
#define META_SAVEDC 0x001E
#define META_REALIZEPALETTE 0x0035
#define META_SETPALENTRIES 0x0037
#define META_CREATEPALETTE 0x00F7
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_RESTOREDC 0x0127
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
/* The parameter is an index into the playback handle table, not a handle. Create records put their
   object in the lowest free slot, so skipping one while playing shifts the later indexes. */
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_DIBCREATEPATTERNBRUSH 0x0142
/* Frees a slot of the handle table, which the next create record then takes again. Playback must
   keep this reuse order or later selections pick the wrong object. */
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_SETBKCOLOR 0x0201
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_OFFSETVIEWPORTORG 0x0211
/* For fixed-size records the high byte is the number of parameter words: 0x02 here, so the record
   is 3 + 2 = 5 words long. The parameters are stored last argument first, y before x. Records with
   variable data, such as META_TEXTOUT, must be measured by rdSize. */
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_OFFSETCLIPRGN 0x0220
#define META_FILLREGION 0x0228
#define META_SETMAPPERFLAGS 0x0231
#define META_SELECTPALETTE 0x0234
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_SCALEWINDOWEXT 0x0410
#define META_SCALEVIEWPORTEXT 0x0412
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_RECTANGLE 0x041B
#define META_SETPIXEL 0x041F
#define META_FRAMEREGION 0x0429
#define META_TEXTOUT 0x0521
#define META_POLYPOLYGON 0x0538
#define META_EXTFLOODFILL 0x0548
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_ESCAPE 0x0626
#define META_CREATEREGION 0x06FF
#define META_ARC 0x0817
#define META_PIE 0x081A
#define META_CHORD 0x0830
#define META_BITBLT 0x0922
#define META_DIBBITBLT 0x0940
#define META_EXTTEXTOUT 0x0A32
#define META_STRETCHBLT 0x0B23
#define META_DIBSTRETCHBLT 0x0B41
#define META_SETDIBTODEV 0x0D33
#define META_STRETCHDIB 0x0F43

/* The key that opens a placeable metafile (22-byte header before the METAHEADER). */
#define PLACEABLE_METAFILE_KEY 0x9AC6CDD7L

/* ---- Icons and cursors ---- */
#ifndef IDI_APPLICATION
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
/* The guard tests only IDI_APPLICATION, so a header that defines that name beforehand must supply
   the whole IDI_ group. The numbers overlap the cursor ids below: 32513 is IDI_HAND to LoadIcon
   and IDC_IBEAM to LoadCursor. */
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#endif
#ifndef IDC_ARROW
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#endif

/* ---- Records ---- */

/* The Windows 3.1 LOGFONT: 16-bit fields, 50 bytes with no padding. Where it is stored,
 * LogFontToBytes/LogFontFromBytes give the little-endian form. */
typedef struct tagLOGFONT {
  /* Negative asks for a character height, positive for a cell height that includes internal
     leading, and 0 for a default size. */
  int16_t lfHeight;
  int16_t lfWidth;
  /* Tenths of a degree, counterclockwise: 900 turns the line of text to run upward. */
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  /* Holds at most 31 characters and the terminator. */
  char lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *NPLOGFONT, *LPLOGFONT;
/* Five 16-bit fields, eight bytes and the 32-byte face name: 10 + 8 + 32 = 50. A change to any
   field of LOGFONT breaks this sum and the stored form. */
#define LOGFONT_BYTES 50

/* tmHeight is tmAscent + tmDescent and already includes the internal leading. External leading is
   outside it, so lines of text are spaced by tmHeight + tmExternalLeading. */
typedef struct tagTEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
} TEXTMETRIC, *PTEXTMETRIC, *NPTEXTMETRIC, *LPTEXTMETRIC;

/* Repeats the fields of TEXTMETRIC in the same order and with the same types, so an enumeration
   callback can cast its TEXTMETRIC pointer to this type. Keep the two in step, and put additions
   after the shared part. */
typedef struct tagNEWTEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
  /* From here on the fields exist only for TrueType faces, so a callback must check
     TRUETYPE_FONTTYPE in nFontType before it reads them. */
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRIC, *PNEWTEXTMETRIC, *NPNEWTEXTMETRIC, *LPNEWTEXTMETRIC;

typedef struct tagENUMLOGFONT {
  /* Must stay the first member: EnumFontFamilies hands the callback an ENUMLOGFONT through a
     LOGFONT pointer, and the cast back relies on both having the same address. */
  LOGFONT elfLogFont;
  char elfFullName[LF_FULLFACESIZE];
  char elfStyle[LF_FACESIZE];
} ENUMLOGFONT, *LPENUMLOGFONT;

/* lpLogFont is an ENUMLOGFONT for EnumFontFamilies and a LOGFONT for EnumFonts;
 * lpTextMetric is a NEWTEXTMETRIC for TrueType faces, otherwise a TEXTMETRIC. */
typedef int(CALLBACK* FONTENUMPROC)(const LOGFONT FAR* lpLogFont, const TEXTMETRIC FAR* lpTextMetric, int nFontType,
                                    LPARAM lParam);
typedef FONTENUMPROC OLDFONTENUMPROC;
typedef FONTENUMPROC FONTENUMPROCA;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  /* Only x is the pen width; y is not used. Width 0 gives a pen one pixel wide in every mapping
     mode. */
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *NPLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  /* Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a handle for the pattern styles, and
     nothing for BS_SOLID or BS_NULL. */
  int lbHatch;
} LOGBRUSH, *PLOGBRUSH, *NPLOGBRUSH, *LPLOGBRUSH;

typedef struct tagBITMAP {
  int bmType;
  int bmWidth;
  int bmHeight;
  /* Rows of a device-dependent bitmap are padded to 16 bits, while DIB rows are padded to 32. A
     monochrome row of 10 pixels takes 2 bytes here and 4 in a DIB. */
  int bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void FAR* bmBits;
} BITMAP, *PBITMAP, *NPBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  /* Blue comes first, the reverse of PALETTEENTRY and of a COLORREF, whose low byte is red.
     Copying between them without swapping exchanges red and blue. */
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  /* A positive height means the rows are stored bottom-up, so the first row in memory is the
     lowest on screen. Each row takes ((biWidth * biBitCount + 31) / 32) * 4 bytes: 5 pixels at 24
     bits are 120 bits, padded to 16 bytes. */
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  /* Zero means the full table for the depth, so 8 bits per pixel implies 256 entries. Work out the
     table size from this before looking for the pixels behind it in a packed DIB. */
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  /* Stands for a table of variable length, so sizeof(BITMAPINFO) has room for one colour. A
     256-colour table needs the header plus 256 * 4 = 1024 bytes. */
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREHEADER {
  /* The first field tells the two DIB headers apart: 12 for this one, 40 for BITMAPINFOHEADER. A
     colour table after this header is made of 3-byte RGBTRIPLEs. */
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  /* Two-byte packing puts this field at offset 2 and makes the header 14 bytes, as in the file.
     With default alignment it would move to offset 4 and every later field would be misread. */
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;

typedef struct tagMETAHEADER {
  WORD mtType;
  WORD mtHeaderSize;
  WORD mtVersion;
  /* Counts 16-bit words, header included, as do mtHeaderSize and mtMaxRecord. The packed header is
     18 bytes, so its own size is 9 words. */
  DWORD mtSize;
  /* The number of handle-table slots playback needs, that is, the most objects alive at one time
     and not the number of create records. */
  WORD mtNoObjects;
  DWORD mtMaxRecord;
  WORD mtNoParameters;
} METAHEADER, *LPMETAHEADER;

typedef struct tagMETARECORD {
  DWORD rdSize; /* in 16-bit words, header included */
  WORD rdFunction;
  /* First of rdSize - 3 parameter words. The next record starts rdSize words after this one, so a
     walk must reject sizes below 3, or a size of 0 would keep it on the same record. */
  WORD rdParm[1];
} METARECORD, *PMETARECORD, *LPMETARECORD;
#pragma pack(pop)

/* The 22 bytes before a placeable metafile, in their file order. */
typedef struct tagPLACEABLEMETAHEADER {
  DWORD key;
  WORD hmf;
  int16_t left, top, right, bottom;
  /* Metafile units per inch, which give the box its physical size. A box 2880 units wide with inch
     1440 is two inches, or 192 pixels at 96 per inch. */
  WORD inch;
  DWORD reserved;
  /* The exclusive-or of the ten 16-bit words before it, so changing any earlier field means
     computing it again. */
  WORD checksum;
} PLACEABLEMETAHEADER, *LPPLACEABLEMETAHEADER;
/* Use this and not sizeof when stepping over the header: the structure is declared after the
   packing ends, so its DWORD alignment rounds 22 bytes up to 24. */
#define PLACEABLEMETAHEADER_BYTES 22

typedef struct tagHANDLETABLE {
  /* Declared with one entry but used with as many as the metafile's object count. Object indexes
     in the records point into this array. */
  HGDIOBJ objectHandle[1];
} HANDLETABLE, *PHANDLETABLE, *LPHANDLETABLE;

typedef struct tagMETAFILEPICT {
  int mm;
  /* In a fixed-scale mapping mode the extents are the picture's size in that mode's units. For
     MM_ISOTROPIC and MM_ANISOTROPIC they suggest a size in 0.01 mm units, where 2540 is one inch. */
  int xExt;
  int yExt;
  HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

typedef int(CALLBACK* MFENUMPROC)(HDC hdc, HANDLETABLE FAR* lpht, METARECORD FAR* lpmr, int nObj, LPARAM lParam);
typedef BOOL(CALLBACK* GRAYSTRINGPROC)(HDC hdc, LPARAM lpData, int cch);
typedef void(CALLBACK* LINEDDAPROC)(int x, int y, LPARAM lpData);
typedef int(CALLBACK* GOBJENUMPROC)(void FAR* lpLogObject, LPARAM lpData);

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  /* Variable length: a palette of n colours needs 4 + 4 * n bytes, so 256 colours take 1028. */
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

WIN_BEGIN_DECLS

/* ---- Device contexts ---- */
HDC WINAPI CreateCompatibleDC(HDC hdc);
/* "DISPLAY" gives a context on the screen; other drivers fail for now (0). */
/* Fills from a point with the current brush: up to a border colour, or over
 * the pixels of one colour (FLOODFILLSURFACE). */
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1
BOOL WINAPI FloodFill(HDC hdc, int nXStart, int nYStart, COLORREF crFill);
/* crFill changes meaning with the type: the colour that stops the fill for FLOODFILLBORDER, the
   colour that is replaced for FLOODFILLSURFACE. The fill itself is painted with the selected brush
   in both cases. */
BOOL WINAPI ExtFloodFill(HDC hdc, int nXStart, int nYStart, COLORREF crFill, UINT fuFillType);
HDC WINAPI CreateDC(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszOutput, const void FAR* lpInitData);
HDC WINAPI CreateIC(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszOutput, const void FAR* lpInitData);
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
/* A positive level is a value returned by SaveDC and also discards the states saved after it; -1
   goes back to the latest one. */
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
int WINAPI GetDeviceCaps(HDC hdc, int iCapability);
DWORD WINAPI GetDCOrg(HDC hdc);

/* ---- Objects ---- */
HGDIOBJ WINAPI GetStockObject(int fnObject);
/* Returns the object that was selected before. Keep it and select it back before deleting your
   own, since an object must not be deleted while a DC holds it. */
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
int WINAPI GetObject(HGDIOBJ hgdiobj, int cbBuffer, void FAR* lpvObject);
BOOL WINAPI UnrealizeObject(HGDIOBJ hgdiobj);
BOOL WINAPI IsGDIObject(HGDIOBJ hobj);
HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF clrref);
HPEN WINAPI CreatePenIndirect(const LOGPEN FAR* lplgpn);
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref);
HBRUSH WINAPI CreateHatchBrush(int fnStyle, COLORREF clrref);
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbmp);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH FAR* lplb);
HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL hglbDIBPacked, UINT fnColorSpec);
DWORD WINAPI SetBrushOrg(HDC hdc, int nXOrg, int nYOrg);
DWORD WINAPI GetBrushOrg(HDC hdc);
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF clrref);
HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl);
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack);
/* Maps the palette chosen with SelectPalette to the device, so the order is select, realize, draw.
   Palettes go through SelectPalette and not SelectObject. */
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe);
UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF clrref);

/* ---- Attributes ---- */
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int fnBkMode);
int WINAPI GetBkMode(HDC hdc);
int WINAPI SetROP2(HDC hdc, int fnDrawMode);
int WINAPI GetROP2(HDC hdc);
int WINAPI SetPolyFillMode(HDC hdc, int fnMode);
int WINAPI GetPolyFillMode(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int fnStretchMode);
int WINAPI GetStretchBltMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT fuAlign);
UINT WINAPI GetTextAlign(HDC hdc);
int WINAPI SetTextCharacterExtra(HDC hdc, int nCharExtra);
int WINAPI GetTextCharacterExtra(HDC hdc);
/* Spreads nBreakExtra over nBreakCount break characters: 12 units over 4 spaces widen each by 3.
   Measure the line first, and reset with 0, 0 before the next one. */
int WINAPI SetTextJustification(HDC hdc, int nBreakExtra, int nBreakCount);
DWORD WINAPI SetMapperFlags(HDC hdc, DWORD fdwMatch);

/* ---- Coordinates ---- */
int WINAPI SetMapMode(HDC hdc, int fnMapMode);
int WINAPI GetMapMode(HDC hdc);
DWORD WINAPI SetWindowOrg(HDC hdc, int nXOrigin, int nYOrigin);
DWORD WINAPI GetWindowOrg(HDC hdc);
/* Takes effect only in MM_ISOTROPIC and MM_ANISOTROPIC. A point maps as (x - window origin) *
   viewport extent / window extent + viewport origin, so with extents 1000 and 200 and zero
   origins, 500 becomes 100. For MM_ISOTROPIC set this before the viewport extent, which is then
   adjusted to keep both axes equal. */
DWORD WINAPI SetWindowExt(HDC hdc, int nXExtent, int nYExtent);
DWORD WINAPI GetWindowExt(HDC hdc);
DWORD WINAPI SetViewportOrg(HDC hdc, int nXOrigin, int nYOrigin);
DWORD WINAPI GetViewportOrg(HDC hdc);
DWORD WINAPI SetViewportExt(HDC hdc, int nXExtent, int nYExtent);
DWORD WINAPI GetViewportExt(HDC hdc);
DWORD WINAPI OffsetWindowOrg(HDC hdc, int nXOffset, int nYOffset);
DWORD WINAPI OffsetViewportOrg(HDC hdc, int nXOffset, int nYOffset);
DWORD WINAPI ScaleWindowExt(HDC hdc, int nXNum, int nXDenom, int nYNum, int nYDenom);
DWORD WINAPI ScaleViewportExt(HDC hdc, int nXNum, int nXDenom, int nYNum, int nYDenom);
BOOL WINAPI LPtoDP(HDC hdc, POINT FAR* lppt, int cPoints);
BOOL WINAPI DPtoLP(HDC hdc, POINT FAR* lppt, int cPoints);

/* ---- Regions and clipping ---- */
HRGN WINAPI CreateRectRgn(int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
HRGN WINAPI CreateRectRgnIndirect(const RECT FAR* lprc);
HRGN WINAPI CreateEllipticRgn(int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
HRGN WINAPI CreateEllipticRgnIndirect(const RECT FAR* lprc);
HRGN WINAPI CreateRoundRectRgn(int nLeftRect, int nTopRect, int nRightRect, int nBottomRect, int nWidthEllipse,
                               int nHeightEllipse);
HRGN WINAPI CreatePolygonRgn(const POINT FAR* lppt, int cPoints, int fnPolyFillMode);
HRGN WINAPI CreatePolyPolygonRgn(const POINT FAR* lppt, const int FAR* lpPolyCounts, int nCount, int fnPolyFillMode);
void WINAPI SetRectRgn(HRGN hrgn, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
/* hrgnDest must be an existing region, whose old contents are replaced; it may also be one of the
   sources. RGN_COPY uses hrgnSrc1 alone. */
int WINAPI CombineRgn(HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, int fnCombineMode);
BOOL WINAPI EqualRgn(HRGN hrgnSrc1, HRGN hrgnSrc2);
int WINAPI OffsetRgn(HRGN hrgn, int nXOffset, int nYOffset);
int WINAPI GetRgnBox(HRGN hrgn, RECT FAR* lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, int nXPos, int nYPos);
BOOL WINAPI RectInRegion(HRGN hrgn, const RECT FAR* lprc);
BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int nWidth, int nHeight);
BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn);
/* The DC works with a copy, so the caller still owns hrgn and must delete it. A zero region
   removes the clipping; coordinates are device units. */
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
int WINAPI IntersectClipRect(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
int WINAPI ExcludeClipRect(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
int WINAPI OffsetClipRgn(HDC hdc, int nXOffset, int nYOffset);
int WINAPI GetClipBox(HDC hdc, RECT FAR* lprc);
BOOL WINAPI PtVisible(HDC hdc, int nXPos, int nYPos);
BOOL WINAPI RectVisible(HDC hdc, const RECT FAR* lprc);

/* ---- Lines and shapes ---- */
DWORD WINAPI MoveTo(HDC hdc, int nXPos, int nYPos);
BOOL WINAPI MoveToEx(HDC hdc, int nXPos, int nYPos, POINT FAR* lpPoint);
DWORD WINAPI GetCurrentPosition(HDC hdc);
/* Draws up to the end point but not the point itself, then makes it the current position, so
   joined segments do not paint a shared pixel twice. */
BOOL WINAPI LineTo(HDC hdc, int nXEnd, int nYEnd);
BOOL WINAPI Polyline(HDC hdc, const POINT FAR* lppt, int cPoints);
BOOL WINAPI Polygon(HDC hdc, const POINT FAR* lppt, int cPoints);
/* The points of all polygons lie one after another in lppt. Counts of {4, 3} consume seven points,
   the first four for the first polygon. */
BOOL WINAPI PolyPolygon(HDC hdc, const POINT FAR* lppt, const int FAR* lpPolyCounts, int cPolygons);
BOOL WINAPI Rectangle(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
BOOL WINAPI RoundRect(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect, int nWidth, int nHeight);
BOOL WINAPI Ellipse(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
BOOL WINAPI Arc(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect, int nXStartArc, int nYStartArc,
                int nXEndArc, int nYEndArc);
BOOL WINAPI Pie(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect, int nxr1, int nyr1, int nxr2,
                int nyr2);
BOOL WINAPI Chord(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect, int nXRadial1, int nYRadial1,
                  int nXRadial2, int nYRadial2);
COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref);
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos);
void WINAPI LineDDA(int nXStart, int nYStart, int nXEnd, int nYEnd, LINEDDAPROC lpLineFunc, LPARAM lpData);

/* Rectangle fills (USER in Windows 3.1; here with the rest of the drawing). */
int WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr);
int WINAPI FrameRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr);
void WINAPI InvertRect(HDC hdc, const RECT FAR* lprc);
void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* lprc);

/* ---- Bitmaps and blits ---- */
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT cbPlanes, UINT cbBits, const void FAR* lpvBits);
HBITMAP WINAPI CreateBitmapIndirect(BITMAP FAR* lpbm);
/* Pass the screen or window DC rather than a fresh memory DC. A new memory DC holds a 1 by 1
   monochrome bitmap, and a bitmap compatible with it would be monochrome too. */
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight);
HBITMAP WINAPI CreateDiscardableBitmap(HDC hdc, int nWidth, int nHeight);
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER FAR* lpbmih, DWORD dwInit, const void FAR* lpvBits,
                              const BITMAPINFO FAR* lpbmi, UINT fnColorUse);
LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG cbBuffer, void FAR* lpvBits);
LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cBits, const void FAR* lpvBits);
DWORD WINAPI SetBitmapDimension(HBITMAP hbm, int nWidth, int nHeight);
DWORD WINAPI GetBitmapDimension(HBITMAP hbm);
int WINAPI SetDIBits(HDC hdc, HBITMAP hbmp, UINT uStartScan, UINT cScanLines, const void FAR* lpvBits,
                     const BITMAPINFO FAR* lpbmi, UINT fuColorUse);
/* With lpvBits NULL it fills in the header without copying pixels, so a caller can learn the size,
   allocate, and call again. lpbmi needs room for the colour table as well. */
int WINAPI GetDIBits(HDC hdc, HBITMAP hbmp, UINT uStartScan, UINT cScanLines, void FAR* lpvBits, BITMAPINFO FAR* lpbmi,
                     UINT fuColorUse);
int WINAPI SetDIBitsToDevice(HDC hdc, int XDest, int YDest, int cx, int cy, int XSrc, int YSrc, UINT uStartScan,
                             UINT cScanLines, const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fuColorUse);
int WINAPI StretchDIBits(HDC hdc, int XDest, int YDest, int cxDest, int cyDest, int XSrc, int YSrc, int cxSrc,
                         int cySrc, const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fuColorUse,
                         DWORD fdwRop);
/* There is no source DC, so only operations that ignore S make sense here: PATCOPY, PATINVERT,
   DSTINVERT, BLACKNESS and WHITENESS. */
BOOL WINAPI PatBlt(HDC hdc, int nLeftRect, int nTopRect, int nWidth, int nHeight, DWORD fdwRop);
BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc, int nYSrc,
                   DWORD dwRop);
BOOL WINAPI StretchBlt(HDC hdcDest, int nXOriginDest, int nYOriginDest, int nWidthDest, int nHeightDest, HDC hdcSrc,
                       int nXOriginSrc, int nYOriginSrc, int nWidthSrc, int nHeightSrc, DWORD dwRop);

/* ---- Icons and cursors ---- */
HICON WINAPI CreateIcon(HINSTANCE hinst, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                        const void FAR* lpvANDbits, const void FAR* lpvXORbits);
/* Each screen pixel becomes (screen AND first plane) XOR second plane. Bits 1 and 0 leave the
   screen alone, 1 and 1 invert it, 0 and 0 give black, 0 and 1 give white. */
HCURSOR WINAPI CreateCursor(HINSTANCE hinst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                            const void FAR* lpvANDplane, const void FAR* lpvXORplane);
BOOL WINAPI DestroyIcon(HICON hicon);
BOOL WINAPI DestroyCursor(HCURSOR hcur);
HICON WINAPI CopyIcon(HINSTANCE hinst, HICON hicon);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon);
/* Stock IDI_ and IDC_ shapes when hinst is 0. */
HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon);
HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR lpszCursor);
HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap);

/* ---- Fonts and text ---- */
HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight, BYTE fbItalic,
                        BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet, BYTE fbOutputPrecision,
                        BYTE fbClipPrecision, BYTE fbQuality, BYTE fbPitchAndFamily, LPCSTR lpszFace);
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf);
int WINAPI EnumFonts(HDC hdc, LPCSTR lpszFace, OLDFONTENUMPROC lpFontFunc, LPARAM lParam);
int WINAPI EnumFontFamilies(HDC hdc, LPCSTR lpszFamily, FONTENUMPROC lpEnumFontFamProc, LPARAM lParam);
BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* lptm);
int WINAPI GetTextFace(HDC hdc, int cbBuffer, LPSTR lpszFace);
/* Packs the width in the low word and the height in the high word: 120 by 16 is 0x00100078.
   GetTextExtentPoint returns them in separate fields. */
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString);
BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpszString, int cbString, SIZE FAR* lpSize);
/* lpnWidths needs uLastChar - uFirstChar + 1 entries, as both ends are included: 32 to 126 takes
   95. */
BOOL WINAPI GetCharWidth(HDC hdc, UINT uFirstChar, UINT uLastChar, int FAR* lpnWidths);
BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString);
BOOL WINAPI ExtTextOut(HDC hdc, int nXStart, int nYStart, UINT fuOptions, const RECT FAR* lprc, LPCSTR lpszString,
                       UINT cbString, const int FAR* lpDx);
int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, RECT FAR* lprc, UINT fuFormat);
LONG WINAPI TabbedTextOut(HDC hdc, int xPosStart, int yPosStart, LPCSTR lpszString, int cbString, int cTabStops,
                          const int FAR* lpnTabPositions, int nTabOrigin);
DWORD WINAPI GetTabbedTextExtent(HDC hdc, LPCSTR lpszString, int cChars, int cTabStops, const int FAR* lpnTabStops);
BOOL WINAPI GrayString(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC gsprc, LPARAM lParam, int cch, int x, int y, int cx, int cy);
int WINAPI AddFontResource(LPCSTR lpszFilename);
BOOL WINAPI RemoveFontResource(LPCSTR lpszFile);

/* The stored 50-byte form of a LOGFONT, little-endian. FromBytes forces the face
 * name's terminator and fails (FALSE) when fewer than 50 bytes are given. */
void WINAPI LogFontToBytes(const LOGFONT FAR* lplf, BYTE FAR* lpb);
BOOL WINAPI LogFontFromBytes(const BYTE FAR* lpb, UINT cb, LOGFONT FAR* lplf);

/* ---- Metafiles ---- */
/* hmem holds a metafile: a METAHEADER and its records, or a placeable metafile
 * (the 22-byte header first). The block becomes the metafile's. */
HMETAFILE WINAPI SetMetaFileBits(HGLOBAL hmem);
HMETAFILE WINAPI SetMetaFileBitsBetter(HGLOBAL hmem);
/* The same from bytes in memory (copied). */
HMETAFILE WINAPI SetMetaFileBitsEx(DWORD cbBuffer, const BYTE FAR* lpData);
DWORD WINAPI GetMetaFileBitsEx(HMETAFILE hmf, DWORD nSize, void FAR* lpvData);
HGLOBAL WINAPI GetMetaFileBits(HMETAFILE hmf);
BOOL WINAPI DeleteMetaFile(HMETAFILE hmf);
BOOL WINAPI PlayMetaFile(HDC hdc, HMETAFILE hmf);
BOOL WINAPI EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROC lpMetaFunc, LPARAM lParam);
/* Meant to be called from an EnumMetaFile callback with the table and record it was given, so that
   created objects land in the slots that later records refer to. */
void WINAPI PlayMetaFileRecord(HDC hdc, HANDLETABLE FAR* lpHandletable, METARECORD FAR* lpMetaRecord, UINT cHandles);
/* A DC that records what is drawn on it: in memory (lpszFile NULL) or for a
 * file (a DOS path), written when CloseMetaFile ends the recording; either way
 * CloseMetaFile gives the metafile. GetMetaFile reads a metafile file; CopyMetaFile
 * copies one into memory (NULL) or a file. */
HDC WINAPI CreateMetaFile(LPCSTR lpszFile);
HMETAFILE WINAPI CloseMetaFile(HDC hdc);
HMETAFILE WINAPI GetMetaFile(LPCSTR lpszFile);
HMETAFILE WINAPI CopyMetaFile(HMETAFILE hmfSrc, LPCSTR lpszFile);
/* Reads the 22-byte header of a placeable metafile; FALSE when the key or the
 * checksum is wrong or fewer than 22 bytes are given. */
BOOL WINAPI ReadPlaceableMetaHeader(const BYTE FAR* lpb, UINT cb, PLACEABLEMETAHEADER FAR* lpHeader);

WIN_END_DECLS

#endif
