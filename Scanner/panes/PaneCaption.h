#pragma once

#include <string>

// The caption of a preview pane: the shown page's file name, pushed towards the middle of
// wide windows by leading blanks. Texts are cp1252.

// The part of the path after its last '/' (all of it without one), less its last four
// characters (the extension and its dot); empty when four characters or fewer remain.
std::string CaptionFromPath(const std::string& path);
// One blank for each k = 0, 13, 26, ... below outerWidth - 800: none up to 800 pixels.
int CaptionBlankCount(int outerWidth);
std::string PadCaption(const std::string& text, int outerWidth);
std::string StripLeadingBlanks(const std::string& text);
