#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a message that WireWriter built. A message cut short or holding a length beyond its end
// makes every later read fail, so a garbled answer is never taken for a value.
class WireReader {
public:
    explicit WireReader(const std::string& message);
    bool Int(int64_t& value);
    bool Double(double& value);
    bool Text(std::string& text);
    // The block's bytes, valid while the message lives.
    bool Bytes(const uint8_t*& data, size_t& length);
    bool Texts(std::vector<std::string>& texts);
    bool Ok() const;

private:
    const std::string& m_message;
    size_t m_at = 0;
    bool m_ok = true;
};
