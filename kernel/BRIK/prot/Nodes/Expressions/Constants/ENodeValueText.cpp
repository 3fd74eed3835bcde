#include "Nodes/Expressions/Constants/ENodeValueText.h"

#include <algorithm>
#include <cstring>

#include "Interfaces/I_ENode.h"
#include "Values/DateTime/DateTimeText.h"

namespace brik {

namespace {

// Room for the longest text of every type, and the zero.
constexpr u32 kTextRoom = 32;

// Writes the node's text into out (zero-terminated); answers its length, or -1 when the node is
// null or its type has no text.
i32 WriteText(REC_ID record, I_ENode& node, const DTFormat* format, char16_t (&out)[kTextRoom]) {
    std::memset(out, 0, sizeof out);
    static const DTFormat kDefaults;
    const DTFormat& f = format ? *format : kDefaults;
    const auto order = static_cast<EDateFormat>(f.mDateFormat);
    const auto dateSep = static_cast<char16_t>(f.mDateSep);
    const auto timeSep = static_cast<char16_t>(f.mTimeSep);
    const i32 type = node.get_Type();
    i32 n = 0;
    switch (type) {
        case kExpr_DATETIME: {
            const DateTimeEncoded value(node.get_LLong(record));
            if (node.get_IsNull()) return -1;
            n = Convert_datetime_str_fast(value, order, dateSep, timeSep, out);
            break;
        }
        case kExpr_DATE: {
            const DateEncoded value(node.get_Long(record));
            if (node.get_IsNull()) return -1;
            n = Convert_date_str_fast(value, order, dateSep, out);
            break;
        }
        case kExpr_TIME: {
            const TimeEncoded value(static_cast<u32>(node.get_Long(record)));
            if (node.get_IsNull()) return -1;
            n = Convert_time_str_uu_fast(value, timeSep, out);
            break;
        }
        default: {
            if (type < 0 || type > kExpr_VARIANT) return -1;
            const i64 value = node.get_LLong(record);
            if (node.get_IsNull()) return -1;
            String digits;
            digits.setLLong(value);
            n = std::min<i32>(digits.length(), static_cast<i32>(kTextRoom) - 1);
            std::memcpy(out, digits.c_str(), static_cast<size_t>(n) * sizeof(char16_t));
            out[n] = 0;
            break;
        }
    }
    return std::max(n, 0);
}

}  // namespace

char16_t* ENodeValue2Buffer(REC_ID record, char16_t* buffer, u32 length, I_ENode& node, const DTFormat* format) {
    char16_t text[kTextRoom];
    const i32 n = WriteText(record, node, format, text);
    if (n < 0 || !buffer) return nullptr;
    // The answer ends the text: a buffer longer than the text gets no zero units inside.
    const u32 count = std::min(length, static_cast<u32>(n));
    std::memcpy(buffer, text, static_cast<size_t>(count) * sizeof(char16_t));
    buffer[count] = 0;
    return buffer + count;
}

String ENodeValue2String(REC_ID record, i32 maxLength, I_ENode& node, const DTFormat* format) {
    char16_t text[kTextRoom];
    const i32 n = WriteText(record, node, format, text);
    if (n <= 0) return String();
    String result(text, n);
    if (maxLength >= 0 && maxLength < result.length()) result.truncate(maxLength);
    return result;
}

}  // namespace brik
