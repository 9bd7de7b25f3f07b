#pragma once

#include <QString>

#include <string>

// Splits text at the first sep: left gets what comes before, right what comes after.
// Without sep the whole text is the left part.
void SplitAt(std::string text, char sep, std::string& left, std::string& right);

// The same on wide text, for Remote_Vantry.
void SplitAt(QString text, QChar sep, QString& left, QString& right);
