/*
 * Derives a pane's caption from a path and adds or removes the leading blanks that shift it in
 * wide windows.
 */
#include "panes/PaneCaption.h"

#include "store/DocumentStore.h"

namespace {
constexpr int kPlainWidth = 800;
constexpr int kPixelsPerBlank = 13;
constexpr size_t kExtensionLength = 4;
}

std::string CaptionFromPath(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // The length test also keeps the unsigned subtraction from wrapping; "a.tif" gives "a".
    return name.size() <= kExtensionLength ? std::string() : name.substr(0, name.size() - kExtensionLength);
}

int CaptionBlankCount(int outerWidth)
{
    const int excess = outerWidth - kPlainWidth;
    // Rounds up: widths 801 to 813 give one blank, 814 gives two.
    return excess > 0 ? (excess + kPixelsPerBlank - 1) / kPixelsPerBlank : 0;
}

std::string PadCaption(const std::string& text, int outerWidth)
{
    return std::string(static_cast<size_t>(CaptionBlankCount(outerWidth)), ' ') + text;
}

std::string StripLeadingBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}
