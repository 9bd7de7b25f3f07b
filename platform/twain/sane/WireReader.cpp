/*
 * Takes values off a message in the order they were written, moving m_at forward past each one.
 * Int does the bounds check for every fixed-size value, and Bytes, Text and Texts build on it; the
 * first failure sets m_ok to false for good.
 */
#include "WireReader.h"

#include <cstring>

// Only a reference is kept, so the message must outlive the reader.
WireReader::WireReader(const std::string& message) : m_message(message)
{
}

bool WireReader::Int(int64_t& value)
{
    // m_at never passes the end, so this unsigned subtraction cannot wrap.
    if (!m_ok || m_message.size() - m_at < 8)
        return m_ok = false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(static_cast<uint8_t>(m_message[m_at + i])) << (8 * i);
    m_at += 8;
    value = static_cast<int64_t>(bits);
    return true;
}

bool WireReader::Double(double& value)
{
    int64_t bits = 0;
    if (!Int(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool WireReader::Bytes(const uint8_t*& data, size_t& length)
{
    int64_t size = 0;
    // The sign is tested before the cast, which would turn -1 into a huge length.
    if (!Int(size) || size < 0 || static_cast<uint64_t>(size) > m_message.size() - m_at)
        return m_ok = false;
    data = reinterpret_cast<const uint8_t*>(m_message.data() + m_at);
    length = static_cast<size_t>(size);
    m_at += length;
    return true;
}

bool WireReader::Text(std::string& text)
{
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!Bytes(data, length))
        return false;
    text.assign(reinterpret_cast<const char*>(data), length);
    return true;
}

bool WireReader::Texts(std::vector<std::string>& texts)
{
    int64_t count = 0;
    if (!Int(count) || count < 0)
        return m_ok = false;
    texts.clear();
    // Nothing is reserved from count, so an inflated one simply fails at the first text that is
    // not there.
    for (int64_t i = 0; i < count; ++i) {
        std::string text;
        if (!Text(text))
            return false;
        texts.push_back(std::move(text));
    }
    return true;
}

bool WireReader::Ok() const
{
    return m_ok;
}
