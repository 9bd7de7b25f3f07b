/*
 * Turns each look-up or change of a named option into one request to the worker. Ask sends it and
 * strips the success flag, and the calling method decodes whatever follows. Nothing is cached, so
 * each call is a round trip to the device's process.
 */
#include "SaneOptions.h"

#include "SaneWorker.h"
#include "WireReader.h"
#include "WorkerRequest.h"

SaneOptions::SaneOptions(SaneWorker& worker) : m_worker(worker)
{
}

bool SaneOptions::Ask(const WireWriter& request, std::string& answer) const
{
    if (!m_worker.Call(request.Message(), answer, SaneWorker::kCallBound))
        return false;
    int64_t succeeded = 0;
    if (!WireReader(answer).Int(succeeded) || !succeeded)
        return false;
    // Drops the 8 bytes of the flag just read, so that the caller's new reader starts at the
    // value.
    answer.erase(0, 8);
    return true;
}

bool SaneOptions::Has(const char* name) const
{
    std::string answer;
    return Ask(RequestOf(WorkerRequest::OptionHas).Text(name), answer);
}

bool SaneOptions::SetNumber(const char* name, double value, bool* inexact)
{
    std::string answer;
    int64_t rounded = 0;
    // The answer holds a rounding flag, not the resulting value; a caller that needs the value
    // asks GetNumber afterwards.
    if (!Ask(RequestOf(WorkerRequest::OptionSetNumber).Text(name).Double(value), answer) || !WireReader(answer).Int(rounded))
        return false;
    if (inexact)
        *inexact = rounded != 0;
    return true;
}

bool SaneOptions::GetNumber(const char* name, double& value) const
{
    std::string answer;
    // A refusal leaves value untouched, and SaneCapabilities relies on that for its preset
    // defaults.
    return Ask(RequestOf(WorkerRequest::OptionGetNumber).Text(name), answer) && WireReader(answer).Double(value);
}

bool SaneOptions::SetText(const char* name, const std::string& value)
{
    std::string answer;
    return Ask(RequestOf(WorkerRequest::OptionSetText).Text(name).Text(value), answer);
}

bool SaneOptions::GetText(const char* name, std::string& value) const
{
    std::string answer;
    return Ask(RequestOf(WorkerRequest::OptionGetText).Text(name), answer) && WireReader(answer).Text(value);
}

std::vector<std::string> SaneOptions::Texts(const char* name) const
{
    std::string answer;
    std::vector<std::string> texts;
    // A list that breaks off while being decoded is dropped whole.
    if (!Ask(RequestOf(WorkerRequest::OptionTexts).Text(name), answer) || !WireReader(answer).Texts(texts))
        texts.clear();
    return texts;
}

bool SaneOptions::MaxNumber(const char* name, double& value) const
{
    std::string answer;
    return Ask(RequestOf(WorkerRequest::OptionMaxNumber).Text(name), answer) && WireReader(answer).Double(value);
}
