/*
 * Runs the worker's conversation: it starts SANE, sends a greeting, then turns each incoming frame
 * into one answer frame. Answer reads the leading number and picks a handler; whatever is not a
 * device or scan request goes to Option, which works through SaneOptionCalls. The handlers share
 * m_handle: Open fills it, Close empties it, and requests that need a device are refused while it
 * is null.
 */
#include "SaneServer.h"

#include "DataChannel.h"
#include "SaneOptionCalls.h"
#include "WorkerRequest.h"

#include <algorithm>
#include <vector>

namespace {

// The manager reads in blocks of 64 KiB; a larger ask is its own fault.
constexpr int64_t kMaxRead = 1024 * 1024;

WireWriter Status(SANE_Status status)
{
    WireWriter answer;
    answer.Int(status);
    return answer;
}

// The answer to a request that is malformed, out of order or unknown: the status alone, without
// the fields a handler would add after it.
WireWriter Refused()
{
    return Status(SANE_STATUS_INVAL);
}

} // namespace

SaneServer::SaneServer(int channel) : m_channel(channel), m_requests(channel)
{
}

int SaneServer::Run()
{
    SANE_Int version = 0;
    const SANE_Status initStatus = sane_init(&version, nullptr);
    // The greeting goes out even when SANE failed to start, so the manager learns the status. That
    // case still exits with 0; 1 means the greeting could not be sent.
    if (!Greet(initStatus))
        return 1;
    if (initStatus != SANE_STATUS_GOOD)
        return 0;
    std::string frame;
    // Anything but a whole frame ends the loop, and so does an answer that cannot be written.
    while (m_requests.Next(frame, std::nullopt) == FrameReader::Result::Frame) {
        WireReader request(frame);
        if (!WriteFrame(m_channel, Answer(request).Message()))
            break;
    }
    // The manager let go: the device is released as a normal end would.
    if (m_handle)
        sane_close(m_handle);
    // This follows the close because after sane_exit no SANE call but sane_init is allowed.
    sane_exit();
    return 0;
}

bool SaneServer::Greet(SANE_Status initStatus)
{
    WireWriter hello;
    hello.Int(initStatus);
    // The texts go out in status order, so a text's position is its status.
    for (int status = 0; status < kSaneStatusCount; ++status)
        hello.Text(sane_strstatus(static_cast<SANE_Status>(status)));
    return WriteFrame(m_channel, hello.Message());
}

WireWriter SaneServer::Answer(WireReader& request)
{
    int64_t kind = 0;
    if (!request.Int(kind))
        return Refused();
    switch (static_cast<WorkerRequest>(kind)) {
    case WorkerRequest::ListDevices:
        return ListDevices(request);
    case WorkerRequest::Open:
        return Open(request);
    case WorkerRequest::Start:
        return Start();
    case WorkerRequest::GetParameters:
        return GetParameters();
    case WorkerRequest::Read:
        return Read(request);
    case WorkerRequest::Cancel:
        return Cancel();
    case WorkerRequest::Close:
        return Close();
    // Option requests and unknown numbers both land here; Option refuses the unknown ones.
    default:
        return Option(static_cast<int>(kind), request);
    }
}

WireWriter SaneServer::ListDevices(WireReader& request)
{
    int64_t localOnly = 0;
    request.Int(localOnly);
    const SANE_Device** devices = nullptr;
    const SANE_Status status = sane_get_devices(&devices, localOnly ? SANE_TRUE : SANE_FALSE);
    WireWriter answer = Status(status);
    // The devices are collected first because their count precedes them in the message. After a
    // failure the list is not touched and the count is 0.
    std::vector<const SANE_Device*> listed;
    for (size_t i = 0; status == SANE_STATUS_GOOD && devices && devices[i]; ++i)
        listed.push_back(devices[i]);
    answer.Int(static_cast<int64_t>(listed.size()));
    // A std::string cannot be made from null; an empty text keeps the four fields of each device
    // in step.
    const auto text = [](SANE_String_Const value) { return std::string(value ? value : ""); };
    for (const SANE_Device* device : listed)
        answer.Text(text(device->name)).Text(text(device->vendor)).Text(text(device->model)).Text(text(device->type));
    return answer;
}

WireWriter SaneServer::Open(WireReader& request)
{
    std::string name;
    // A second open without a close is refused, as it would overwrite the handle of the device
    // still open.
    if (m_handle || !request.Text(name))
        return Refused();
    return Status(sane_open(name.c_str(), &m_handle));
}

WireWriter SaneServer::Option(int kind, WireReader& request)
{
    std::string name;
    if (!m_handle || !request.Text(name))
        return Refused();
    WireWriter answer;
    switch (static_cast<WorkerRequest>(kind)) {
    case WorkerRequest::OptionHas:
        return answer.Int(SaneOptionCalls::Has(m_handle, name.c_str()));
    case WorkerRequest::OptionSetNumber: {
        double value = 0;
        bool inexact = false;
        // Without a readable number the device is not touched, and the answer is 0, 0.
        const bool set = request.Double(value) && SaneOptionCalls::SetNumber(m_handle, name.c_str(), value, inexact);
        return answer.Int(set).Int(inexact);
    }
    case WorkerRequest::OptionGetNumber: {
        double value = 0;
        const bool got = SaneOptionCalls::GetNumber(m_handle, name.c_str(), value);
        // The value follows even when the read failed, then as 0, so the answer keeps its shape.
        return answer.Int(got).Double(value);
    }
    case WorkerRequest::OptionSetText: {
        std::string value;
        return answer.Int(request.Text(value) && SaneOptionCalls::SetText(m_handle, name.c_str(), value));
    }
    case WorkerRequest::OptionGetText: {
        std::string value;
        const bool got = SaneOptionCalls::GetText(m_handle, name.c_str(), value);
        return answer.Int(got).Text(value);
    }
    case WorkerRequest::OptionTexts:
        // The leading 1 is fixed: an option without a text list gives an empty list, not a
        // failure.
        return answer.Int(1).Texts(SaneOptionCalls::Texts(m_handle, name.c_str()));
    case WorkerRequest::OptionMaxNumber: {
        double value = 0;
        const bool got = SaneOptionCalls::MaxNumber(m_handle, name.c_str(), value);
        return answer.Int(got).Double(value);
    }
    default:
        return Refused();
    }
}

// Blocking reads: non-blocking ones lose pages unless they wait on the select descriptor.
WireWriter SaneServer::Start()
{
    if (!m_handle)
        return Refused();
    const SANE_Status status = sane_start(m_handle);
    // The I/O mode may be set only after sane_start. Its own result is not reported; the answer is
    // the status of the start.
    if (status == SANE_STATUS_GOOD)
        sane_set_io_mode(m_handle, SANE_FALSE);
    return Status(status);
}

WireWriter SaneServer::GetParameters()
{
    // Zeroed, so the fields sent after a failed call hold defined values. lines may be -1 when the
    // backend does not know the height yet, which the signed wire integers carry unchanged.
    SANE_Parameters p {};
    if (!m_handle)
        return Refused();
    WireWriter answer = Status(sane_get_parameters(m_handle, &p));
    answer.Int(p.format).Int(p.last_frame).Int(p.bytes_per_line).Int(p.pixels_per_line).Int(p.lines).Int(p.depth);
    return answer;
}

WireWriter SaneServer::Read(WireReader& request)
{
    int64_t maxLength = 0;
    if (!m_handle || !request.Int(maxLength) || maxLength <= 0)
        return Refused();
    // The ask is capped before the buffer is made: 5000000 gives a block of 1048576 bytes, and the
    // manager gets the rest with further reads.
    std::vector<SANE_Byte> block(static_cast<size_t>(std::min(maxLength, kMaxRead)));
    SANE_Int length = 0;
    SANE_Status status = sane_read(m_handle, block.data(), static_cast<SANE_Int>(block.size()), &length);
    // A good but empty read is normal while the device is slow. Only when the channel has ended
    // too does it become an error, since otherwise the manager would go on asking.
    if (status == SANE_STATUS_GOOD && length == 0 && ChannelEnded())
        status = SANE_STATUS_IO_ERROR;
    // Bytes copies as many bytes as length says, so a backend's count is held within the block.
    length = std::clamp<SANE_Int>(length, 0, static_cast<SANE_Int>(block.size()));
    WireWriter answer = Status(status);
    answer.Bytes(block.data(), static_cast<size_t>(length));
    return answer;
}

// A backend that offers no select descriptor counts as not ended, and its empty read stands as it
// is.
bool SaneServer::ChannelEnded() const
{
    SANE_Int fd = -1;
    return sane_get_select_fd(m_handle, &fd) == SANE_STATUS_GOOD && fd >= 0 && DataChannelEnded(fd);
}

// Stops the scan but keeps the device open. With no device there is nothing to stop, and the
// answer is still GOOD.
WireWriter SaneServer::Cancel()
{
    if (m_handle)
        sane_cancel(m_handle);
    return Status(SANE_STATUS_GOOD);
}

WireWriter SaneServer::Close()
{
    if (m_handle)
        sane_close(m_handle);
    // Emptying the handle lets Open succeed again and keeps Run from closing the device a second
    // time.
    m_handle = nullptr;
    return Status(SANE_STATUS_GOOD);
}
