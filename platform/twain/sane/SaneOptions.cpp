#include "SaneOptions.h"

#include "SaneWorker.h"
#include "WireReader.h"
#include "WireWriter.h"
#include "WorkerRequest.h"

SaneOptions::SaneOptions(SaneWorker& worker) : m_worker(worker)
{
}

bool SaneOptions::Ask(WorkerRequest request, const char* name, std::string& answer, double number, const std::string& text) const
{
    WireWriter message;
    message.Int(static_cast<int64_t>(request)).Text(name);
    if (request == WorkerRequest::OptionSetNumber)
        message.Double(number);
    if (request == WorkerRequest::OptionSetText)
        message.Text(text);
    if (!m_worker.Call(message.Message(), answer, SaneWorker::kCallBound))
        return false;
    WireReader reader(answer);
    int64_t succeeded = 0;
    if (!reader.Int(succeeded) || !succeeded)
        return false;
    answer.erase(0, 8);
    return true;
}

bool SaneOptions::Has(const char* name) const
{
    std::string answer;
    return Ask(WorkerRequest::OptionHas, name, answer);
}

bool SaneOptions::SetNumber(const char* name, double value, bool* inexact)
{
    std::string answer;
    int64_t rounded = 0;
    if (!Ask(WorkerRequest::OptionSetNumber, name, answer, value) || !WireReader(answer).Int(rounded))
        return false;
    if (inexact)
        *inexact = rounded != 0;
    return true;
}

bool SaneOptions::GetNumber(const char* name, double& value) const
{
    std::string answer;
    return Ask(WorkerRequest::OptionGetNumber, name, answer) && WireReader(answer).Double(value);
}

bool SaneOptions::SetText(const char* name, const std::string& value)
{
    std::string answer;
    return Ask(WorkerRequest::OptionSetText, name, answer, 0, value);
}

bool SaneOptions::GetText(const char* name, std::string& value) const
{
    std::string answer;
    return Ask(WorkerRequest::OptionGetText, name, answer) && WireReader(answer).Text(value);
}

std::vector<std::string> SaneOptions::Texts(const char* name) const
{
    std::string answer;
    std::vector<std::string> texts;
    if (!Ask(WorkerRequest::OptionTexts, name, answer) || !WireReader(answer).Texts(texts))
        texts.clear();
    return texts;
}

bool SaneOptions::MaxNumber(const char* name, double& value) const
{
    std::string answer;
    return Ask(WorkerRequest::OptionMaxNumber, name, answer) && WireReader(answer).Double(value);
}
