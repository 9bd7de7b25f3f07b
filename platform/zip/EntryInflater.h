#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

// Turns an entry's stored bytes (stored or deflated) back into its content, never past the size
// the archive's directory declares for it: a stream that would give more stops there and the
// entry is bad. Whole only when the content ends at exactly that size with the declared CRC.
// One inflater serves every entry of an archive in turn, so its stream and buffer are made once.
class EntryInflater {
public:
    using Sink = std::function<bool(const char* data, size_t size)>;

    EntryInflater();
    ~EntryInflater();
    EntryInflater(const EntryInflater&) = delete;
    EntryInflater& operator=(const EntryInflater&) = delete;

    // The methods an entry may use: stored and deflated.
    static bool Inflates(int method);

    // Begins the next entry; what an earlier entry left is dropped.
    void Start(int method, uint64_t declaredSize, uint32_t declaredCrc);
    // Takes the next stored bytes and hands their content to sink; false once the entry is bad
    // or the sink refused.
    bool Feed(const char* data, size_t size, const Sink& sink);
    bool IsWhole() const;

private:
    bool FeedStored(const char* data, size_t size, const Sink& sink);
    bool FeedDeflated(const char* data, size_t size, const Sink& sink);
    bool Emit(const char* data, size_t size, const Sink& sink);

    int m_method = 0;
    uint64_t m_declaredSize = 0;
    uint32_t m_declaredCrc = 0;
    uint64_t m_produced = 0;
    uLong m_crc = 0;
    z_stream m_stream{};
    // The inflated bytes of one step, reused for every block fed.
    std::vector<char> m_output;
    bool m_streamOpen = false;
    bool m_ended = false;
    bool m_bad = true;
};
