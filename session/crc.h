// Running checksums of the transfer code: CRC-16/XMODEM and CRC-32 for ZMODEM,
// CRC-16/ARC for archive members. Each continues the value it is given.
#pragma once

#include "win/types.h"

WORD UpdateCrc16Byte(WORD wCrc, BYTE b);
WORD UpdateCrc16(WORD wCrc, const BYTE* lpData, size_t cb);
DWORD UpdateCrc32Byte(DWORD dwCrc, BYTE b);
DWORD UpdateCrc32(DWORD dwCrc, const BYTE* lpData, size_t cb);
WORD UpdateArcCrc(WORD wCrc, const BYTE* lpData, size_t cb);

// Value left by a CRC-32 run over data followed by its own complemented CRC.
#define CRC32_RESIDUE 0xDEBB20E3UL
