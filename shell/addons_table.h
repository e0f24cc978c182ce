// TIVOR's export table, built from the one list in tivor.h: an entry built is
// exported as itself, an entry still to come as its LATER_ answer, and ordinal 65
// as the run time's stub. The program and the headless test programs expand
// TIVOR_PROGRAM_EXPORTS in their MODULE_EXPORTS_BEGIN block.
#pragma once

#include <windows.h>

#include <tivor.h>

#include "msgbase/delete.h"
#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "session/scheduler.h"
#include "session/terminal.h"
#include "views/addrbook.h"
#include "views/confpicker.h"
#include "views/msgwnd.h"

BOOL WINAPI LATER_WINEXECWAITNOTIFYPROC(WORD wId, DWORD dwData);
int WINAPI TIVOR_EXPORTEDSTUB(void);

#define TIVOR_EXPORT_KIND_1(ordinal, name) MODULE_EXPORT(ordinal, #name, name)
#define TIVOR_EXPORT_KIND_0(ordinal, name) MODULE_EXPORT(ordinal, #name, LATER_##name)
#define TIVOR_EXPORT_KIND_2(ordinal, name) MODULE_EXPORT(ordinal, #name, TIVOR_EXPORTEDSTUB)
#define TIVOR_EXPORT_ROW_(ordinal, name, built) TIVOR_EXPORT_KIND_##built(ordinal, name)
#define TIVOR_PROGRAM_EXPORTS TIVOR_EXPORTS(TIVOR_EXPORT_ROW_)
