/*
 * Reads and sets the options of an open SANE device by name. A call walks the device's descriptors
 * to turn the name into an index, checks the option's type, then moves the value through
 * sane_control_option in a buffer sized from the descriptor. No index is kept between calls, so a
 * set that makes the backend change its other options cannot leave a stale one here.
 */
#include "SaneOptionCalls.h"

#include <algorithm>
#include <cstring>

namespace {

// SANE's fixed-point words carry 16 fraction bits: 98304 reads as 1.5 from a fixed option and as
// 98304 from an integer one.
double FromWord(const SANE_Option_Descriptor& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word ToWord(const SANE_Option_Descriptor& option, double value)
{
    // The cast cuts towards zero, so half is added first to round to nearest: 2.5 gives 3, -2.5
    // gives -3, and 299.9999 gives 300, not 299.
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value + (value < 0 ? -0.5 : 0.5));
}

bool IsNumber(const SANE_Option_Descriptor* option)
{
    // Null is accepted so that a failed lookup can be passed straight in. The size check
    // guarantees one whole word, which the callers' buffers and words.front() rely on.
    return option && (option->type == SANE_TYPE_INT || option->type == SANE_TYPE_FIXED)
        && option->size >= static_cast<SANE_Int>(sizeof(SANE_Word));
}

int Find(SANE_Handle handle, const char* name)
{
    // Option 0 holds the number of options, so the search starts at 1; the null descriptor past
    // the last option ends it.
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option)
            return -1;
        // Group headings may have no name. An inactive match is passed over and the search goes
        // on, so a later active option of the same name is still found.
        if (option->name && std::strcmp(option->name, name) == 0 && SANE_OPTION_IS_ACTIVE(option->cap))
            return i;
    }
}

const SANE_Option_Descriptor* Descriptor(SANE_Handle handle, const char* name, int& index)
{
    index = Find(handle, name);
    return index < 0 ? nullptr : sane_get_option_descriptor(handle, index);
}

} // namespace

namespace SaneOptionCalls {

bool Has(SANE_Handle handle, const char* name)
{
    return Find(handle, name) >= 0;
}

// inexact is written only on success, so the caller gives it a starting value.
bool SetNumber(SANE_Handle handle, const char* name, double value, bool& inexact)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    if (!IsNumber(option) || !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    // A numeric option may be an array (one word per channel): every element gets the value.
    std::vector<SANE_Word> words(static_cast<size_t>(option->size) / sizeof(SANE_Word), ToWord(*option, value));
    SANE_Int info = 0;
    if (sane_control_option(handle, index, SANE_ACTION_SET_VALUE, words.data(), &info) != SANE_STATUS_GOOD)
        return false;
    inexact = (info & SANE_INFO_INEXACT) != 0;
    return true;
}

bool GetNumber(SANE_Handle handle, const char* name, double& value)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    if (!IsNumber(option))
        return false;
    std::vector<SANE_Word> words(static_cast<size_t>(option->size) / sizeof(SANE_Word));
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    // An array option is reported by its first element alone.
    value = FromWord(*option, words.front());
    return true;
}

bool SetText(SANE_Handle handle, const char* name, const std::string& value)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    if (!option || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap))
        return false;
    // The option's size counts the terminator. At most size - 1 characters are copied into the
    // zeroed buffer, so the last byte stays zero: a size of 8 keeps 7 characters and cuts the
    // rest.
    std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(option->size, 1)), '\0');
    std::strncpy(text.data(), value.c_str(), text.size() - 1);
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
}

bool GetText(SANE_Handle handle, const char* name, std::string& value)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    if (!option || option->type != SANE_TYPE_STRING)
        return false;
    // One byte beyond the option's size keeps the text terminated even if the backend fills all of
    // it.
    std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(option->size, 1)) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = text.data();
    return true;
}

std::vector<std::string> Texts(SANE_Handle handle, const char* name)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    std::vector<std::string> texts;
    if (option && option->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* text = option->constraint.string_list; *text; ++text)
            texts.emplace_back(*text);
    return texts;
}

bool MaxNumber(SANE_Handle handle, const char* name, double& value)
{
    int index = -1;
    const SANE_Option_Descriptor* option = Descriptor(handle, name, index);
    if (!IsNumber(option))
        return false;
    if (option->constraint_type == SANE_CONSTRAINT_RANGE) {
        value = FromWord(*option, option->constraint.range->max);
        return true;
    }
    // A word list begins with its count: {3, 75, 150, 300} has the maximum 300. An empty list has
    // no element to take and falls through to the current value.
    if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST && option->constraint.word_list[0] > 0) {
        const SANE_Word* list = option->constraint.word_list;
        value = FromWord(*option, *std::max_element(list + 1, list + 1 + list[0]));
        return true;
    }
    return GetNumber(handle, name, value);
}

} // namespace SaneOptionCalls
