/*
 * Cuts text in two at the first separator, for byte strings and QString alike: "a|b|c" at '|'
 * gives "a" and "b|c".
 */
#include "SplitAt.h"

void SplitAt(std::string text, char sep, std::string& left, std::string& right)
{
    const auto p = text.find(sep);
    if (p == std::string::npos) {
        left = std::move(text);
        right.clear();
        return;
    }
    // The right part is copied out before the cut below drops it.
    right = text.substr(p + 1);
    text.resize(p);
    left = std::move(text);
}

void SplitAt(QString text, QChar sep, QString& left, QString& right)
{
    const qsizetype p = text.indexOf(sep);
    if (p < 0) {
        left = std::move(text);
        right.clear();
        return;
    }
    right = text.mid(p + 1);
    text.truncate(p);
    left = std::move(text);
}
