#include "HostLinkAddress.h"

#include "Cp1252.h"
#include "ExeDir.h"
#include "SplitAt.h"

#include <fstream>
#include <iterator>

namespace {
constexpr const char* kDefaultListenAddress = "127.0.0.1";

// The value of the first "key = value" line of Scanner_Settings.vkn whose key matches in any
// letter case; empty when the file or the key is missing.
std::string ReadSettingsValue(const std::string& key)
{
    std::ifstream file(ToFsName(GetExeDir() + "/Scanner_Settings.vkn"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string wanted = UpperCp1252(key);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string name, value;
        SplitAt(text.substr(start, end - start), '=', name, value);
        if (UpperCp1252(TrimWhite(name)) == wanted)
            return TrimWhite(value);
        start = end + 1;
    }
    return {};
}
}

std::string HostLinkListenAddress()
{
    const std::string address = ReadSettingsValue("ListenAddress");
    return address.empty() ? kDefaultListenAddress : address;
}
