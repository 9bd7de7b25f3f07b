/*
 * Decodes one entry at a time: Start sets what the directory declared, Feed is called for each
 * block of stored bytes, and IsWhole gives the verdict after the last one. Both methods pass their
 * output through Emit, which keeps the running size and CRC. Once an entry is bad it stays bad
 * until the next Start.
 */
#include "EntryInflater.h"

namespace {
constexpr int kStored = 0;
constexpr int kDeflated = Z_DEFLATED;
constexpr size_t kOutputBuffer = 256 * 1024;
}

EntryInflater::EntryInflater() : m_output(kOutputBuffer)
{
    // Negative window bits select raw deflate: zip entries carry no zlib header or checksum, so
    // the CRC is computed here.
    m_streamOpen = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
}

EntryInflater::~EntryInflater()
{
    if (m_streamOpen)
        inflateEnd(&m_stream);
}

bool EntryInflater::Inflates(int method)
{
    return method == kStored || method == kDeflated;
}

void EntryInflater::Start(int method, uint64_t declaredSize, uint32_t declaredCrc)
{
    m_method = method;
    m_declaredSize = declaredSize;
    m_declaredCrc = declaredCrc;
    m_produced = 0;
    m_crc = crc32(0, nullptr, 0);
    m_ended = false;
    m_bad = !Inflates(method) || (method == kDeflated && (!m_streamOpen || inflateReset(&m_stream) != Z_OK));
}

bool EntryInflater::Feed(const char* data, size_t size, const Sink& sink)
{
    if (!m_bad)
        m_bad = !(m_method == kStored ? FeedStored(data, size, sink) : FeedDeflated(data, size, sink));
    return !m_bad;
}

bool EntryInflater::IsWhole() const
{
    // Stored data has no end marker, so its size alone tells; a deflated entry must also have
    // reached the end of its stream, even when its content is empty.
    const bool ended = m_method == kStored || m_ended;
    return !m_bad && ended && m_produced == m_declaredSize && m_crc == m_declaredCrc;
}

bool EntryInflater::FeedStored(const char* data, size_t size, const Sink& sink)
{
    return Emit(data, size, sink);
}

bool EntryInflater::FeedDeflated(const char* data, size_t size, const Sink& sink)
{
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_stream.avail_in = static_cast<uInt>(size);
    // A full output buffer may mean zlib still holds output, so the loop goes on even when the
    // input is used up.
    while (!m_ended && (m_stream.avail_in > 0 || m_stream.avail_out == 0)) {
        m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data());
        m_stream.avail_out = static_cast<uInt>(m_output.size());
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        m_ended = status == Z_STREAM_END;
        if (!Emit(m_output.data(), m_output.size() - m_stream.avail_out, sink))
            return false;
        // No progress was possible without more input; this is no error, and the next Feed
        // continues from here.
        if (status == Z_BUF_ERROR)
            break;
    }
    return true;
}

// The declared size is the limit: what the directory promised is all that is ever written.
bool EntryInflater::Emit(const char* data, size_t size, const Sink& sink)
{
    // m_produced never exceeds m_declaredSize, so the subtraction cannot wrap. With 10 declared
    // and 8 produced, a block of 3 is refused whole.
    if (size > m_declaredSize - m_produced)
        return false;
    m_produced += size;
    m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
    return size == 0 || sink(data, size);
}
