#include "SaneOptions.h"

#include <algorithm>
#include <cstring>

namespace {

double FromWord(const SANE_Option_Descriptor& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word ToWord(const SANE_Option_Descriptor& option, double value)
{
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value + (value < 0 ? -0.5 : 0.5));
}

bool IsNumber(const SANE_Option_Descriptor* option)
{
    return option && (option->type == SANE_TYPE_INT || option->type == SANE_TYPE_FIXED)
        && option->size >= static_cast<SANE_Int>(sizeof(SANE_Word));
}

} // namespace

SaneOptions::SaneOptions(SANE_Handle handle) : m_handle(handle)
{
}

int SaneOptions::Find(const char* name) const
{
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, i);
        if (!option)
            return -1;
        if (option->name && std::strcmp(option->name, name) == 0 && SANE_OPTION_IS_ACTIVE(option->cap))
            return i;
    }
}

bool SaneOptions::Has(const char* name) const
{
    return Find(name) >= 0;
}

bool SaneOptions::SetNumber(const char* name, double value, bool* inexact)
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    if (!IsNumber(option) || !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    // A numeric option may be an array (one word per channel): every element gets the value.
    std::vector<SANE_Word> words(static_cast<size_t>(option->size) / sizeof(SANE_Word), ToWord(*option, value));
    SANE_Int info = 0;
    if (sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, words.data(), &info) != SANE_STATUS_GOOD)
        return false;
    if (inexact)
        *inexact = (info & SANE_INFO_INEXACT) != 0;
    return true;
}

bool SaneOptions::GetNumber(const char* name, double& value) const
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    if (!IsNumber(option))
        return false;
    std::vector<SANE_Word> words(static_cast<size_t>(option->size) / sizeof(SANE_Word));
    if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = FromWord(*option, words.front());
    return true;
}

bool SaneOptions::SetText(const char* name, const std::string& value)
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    if (!option || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(option->size, 1)), '\0');
    std::strncpy(text.data(), value.c_str(), text.size() - 1);
    return sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
}

bool SaneOptions::GetText(const char* name, std::string& value) const
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    if (!option || option->type != SANE_TYPE_STRING)
        return false;
    std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(option->size, 1)) + 1, '\0');
    if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = text.data();
    return true;
}

std::vector<std::string> SaneOptions::Texts(const char* name) const
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    std::vector<std::string> texts;
    if (option && option->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* text = option->constraint.string_list; *text; ++text)
            texts.emplace_back(*text);
    return texts;
}

bool SaneOptions::MaxNumber(const char* name, double& value) const
{
    const int index = Find(name);
    const SANE_Option_Descriptor* option = index < 0 ? nullptr : sane_get_option_descriptor(m_handle, index);
    if (!IsNumber(option))
        return false;
    if (option->constraint_type == SANE_CONSTRAINT_RANGE) {
        value = FromWord(*option, option->constraint.range->max);
        return true;
    }
    if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST && option->constraint.word_list[0] > 0) {
        const SANE_Word* list = option->constraint.word_list;
        value = FromWord(*option, *std::max_element(list + 1, list + 1 + list[0]));
        return true;
    }
    return GetNumber(name, value);
}
