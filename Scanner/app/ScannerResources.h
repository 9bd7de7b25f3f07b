#pragma once

#include <string>

// Icon resources by their original numbers.
inline constexpr const char* kIconApplication = ":/icons/icon-128.png";

// The window-menu command that opens the About box; ids 16 to 31 all do.
inline constexpr int IDM_ABOUTBOX = 0x0010;
// String resources.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int AFX_IDP_FAILED_TO_CREATE_DOC = 61700;

// Commands of a preview pane's toolbar, by button.
inline constexpr int ID_ROTATE_LEFT = 32777;
inline constexpr int ID_ROTATE_RIGHT = 32774;
inline constexpr int ID_SMOOTHING = 32783;
inline constexpr int ID_PANE_CAPTION = 32786;

// The text of a string resource (cp1252), or empty text when there is none.
std::string LoadResourceString(int id);

// The Invoice Linker's window icon.
inline constexpr const char* kIconLinker = ":/icons/icon-140.png";

// The Invoice Browser's window icon.
inline constexpr const char* kIconBrowser = ":/icons/icon-141.png";

// The name print jobs carry; no string of that number is defined, so jobs are unnamed.
inline constexpr int AFX_IDS_APP_TITLE = 0xE000;

// The Document Scanner's window icon.
inline constexpr const char* kIconScanner = ":/icons/icon-139.png";
