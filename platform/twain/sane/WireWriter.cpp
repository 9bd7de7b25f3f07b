/*
 * Appends values to one byte string in the form WireReader takes apart: integers as eight bytes,
 * lowest first, and blocks behind their length. Nothing marks a value's type, so both sides must
 * keep the same order.
 */
#include "WireWriter.h"

#include <cstring>

WireWriter& WireWriter::Int(int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    // 258 becomes the bytes 02 01 followed by six zeros.
    for (int shift = 0; shift < 64; shift += 8)
        m_bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return *this;
}

WireWriter& WireWriter::Double(double value)
{
    int64_t bits = 0;
    // The bit pattern is copied, not converted, so the value arrives exactly.
    std::memcpy(&bits, &value, sizeof bits);
    return Int(bits);
}

WireWriter& WireWriter::Text(const std::string& text)
{
    return Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

WireWriter& WireWriter::Bytes(const uint8_t* data, size_t length)
{
    Int(static_cast<int64_t>(length));
    m_bytes.append(reinterpret_cast<const char*>(data), length);
    return *this;
}

WireWriter& WireWriter::Texts(const std::vector<std::string>& texts)
{
    Int(static_cast<int64_t>(texts.size()));
    for (const std::string& text : texts)
        Text(text);
    return *this;
}

const std::string& WireWriter::Message() const
{
    return m_bytes;
}
