// The conference picker: a modal dialog over the tree of conferences and topics in
// which the user picks a topic (or, when allowed, a conference). Its dialog
// procedure is the export CONFPICKER.
//
//   CONFPICKREC r{CPM_TOPICONLY, "Move Message", "", 285};
//   if (ConfPickerCommand(hwndOwner, &r)) ... r.szResult ...   // "Conf/Topic"
#pragma once

#include <windows.h>

#include <tivor.h>

BOOL ConfPickerCommand(HWND hwndOwner, LPCONFPICKREC lpRequest);

// The topic of the message window last focused, selected when the picker opens
// (LastMessageWindowTopic); may be null (the first row is selected).
HTOPIC LastMessageWindowTopic();
extern HTOPIC(FAR* lpfnPickerCurrentTopic)();

// Commands of the list: expand and collapse the selected conference (with Ctrl: all).
constexpr WORD IDM_PICK_EXPAND = 9004;
constexpr WORD IDM_PICK_COLLAPSE = 9005;
