#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds one message between the manager and its SANE worker: numbers as 64-bit little-endian
// integers or doubles, texts and byte blocks with their length first.
class WireWriter {
public:
    WireWriter& Int(int64_t value);
    WireWriter& Double(double value);
    WireWriter& Text(const std::string& text);
    WireWriter& Bytes(const uint8_t* data, size_t length);
    WireWriter& Texts(const std::vector<std::string>& texts);
    const std::string& Message() const;

private:
    std::string m_bytes;
};
