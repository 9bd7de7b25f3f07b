#pragma once

#include <string>

// Splits text at the first sep: left gets what comes before, right what comes after.
// Without sep the whole text is the left part.
void SplitAt(std::string text, char sep, std::string& left, std::string& right);
