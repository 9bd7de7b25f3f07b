/*
 * Joins the arguments after argv[0] first, then converts the whole text once.
 */
#include "CommandLine.h"

#include "Cp1252.h"

std::string CommandLineText(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return Utf8ToCp1252(text);
}
