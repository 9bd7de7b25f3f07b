/*
 * Carries the scan calls of a batch to the worker process, one request and one answer each. Ask
 * takes the leading status off the answer and leaves the payload for the caller. A lost or
 * unreadable answer becomes an ordinary SANE status, so the caller needs no second kind of error.
 */
#include "SaneScanDevice.h"

#include "SaneWorker.h"
#include "WireReader.h"
#include "WorkerRequest.h"

#include <algorithm>
#include <cstring>

SaneScanDevice::SaneScanDevice(std::shared_ptr<SaneWorker> worker, std::chrono::milliseconds readBound)
    : m_worker(std::move(worker)), m_readBound(readBound)
{
}

SANE_Status SaneScanDevice::Ask(const std::string& request, std::string& answer, std::chrono::milliseconds bound)
{
    int64_t status = SANE_STATUS_IO_ERROR;
    if (!m_worker->Call(request, answer, bound) || !WireReader(answer).Int(status))
        return SANE_STATUS_IO_ERROR;
    // The status took 8 bytes; the payload starts after them.
    answer.erase(0, 8);
    return static_cast<SANE_Status>(status);
}

SANE_Status SaneScanDevice::Start()
{
    std::string answer;
    return Ask(RequestOf(WorkerRequest::Start).Message(), answer, m_readBound);
}

SANE_Status SaneScanDevice::GetParameters(SANE_Parameters& parameters)
{
    std::string answer;
    const SANE_Status status = Ask(RequestOf(WorkerRequest::GetParameters).Message(), answer, SaneWorker::kCallBound);
    if (status != SANE_STATUS_GOOD)
        return status;
    WireReader reader(answer);
    int64_t format = 0, lastFrame = 0, bytesPerLine = 0, pixelsPerLine = 0, lines = 0, depth = 0;
    // The order must match the one in which the worker writes the fields. All six are read before
    // any is stored, so a short answer leaves parameters unchanged.
    if (!reader.Int(format) || !reader.Int(lastFrame) || !reader.Int(bytesPerLine) || !reader.Int(pixelsPerLine)
        || !reader.Int(lines) || !reader.Int(depth))
        return SANE_STATUS_IO_ERROR;
    parameters.format = static_cast<SANE_Frame>(format);
    parameters.last_frame = static_cast<SANE_Bool>(lastFrame);
    parameters.bytes_per_line = static_cast<SANE_Int>(bytesPerLine);
    parameters.pixels_per_line = static_cast<SANE_Int>(pixelsPerLine);
    parameters.lines = static_cast<SANE_Int>(lines);
    parameters.depth = static_cast<SANE_Int>(depth);
    return SANE_STATUS_GOOD;
}

SANE_Status SaneScanDevice::Read(uint8_t* buffer, int maxLength, int& length)
{
    length = 0;
    std::string answer;
    const std::string request = RequestOf(WorkerRequest::Read).Int(maxLength).Message();
    const SANE_Status status = Ask(request, answer, m_readBound);
    // A lost worker left no data to decode: length stays 0.
    if (!m_worker->Usable())
        return status;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The data block is expected with any status, so an end-of-page answer must carry one too, if
    // only an empty one.
    if (!WireReader(answer).Bytes(data, size))
        return SANE_STATUS_IO_ERROR;
    // Keeps the copy within the buffer: 5000 bytes answered to a request for 4096 are cut to 4096,
    // and a negative maxLength copies nothing.
    length = static_cast<int>(std::min(size, static_cast<size_t>(std::max(maxLength, 0))));
    std::memcpy(buffer, data, static_cast<size_t>(length));
    return status;
}

void SaneScanDevice::Cancel()
{
    std::string answer;
    Ask(RequestOf(WorkerRequest::Cancel).Message(), answer, SaneWorker::kCallBound);
}

void SaneScanDevice::Abandon()
{
    // Sends no request and waits for no answer, unlike Cancel, so it also works on a device that
    // hangs.
    m_worker->Kill();
}
