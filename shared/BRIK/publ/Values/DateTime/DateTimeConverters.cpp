#include "Values/DateTime/DateTimeConverters.h"

#include <cstring>
#include <string>

#include "Base/InterfaceIds.h"
#include "Strings/String.h"
#include "Values/DateTime/DateTimeText.h"
#include "Values/DateTime/I_ValueDate.h"
#include "Values/I_Value.h"
#include "Values/Value_Convert.h"

namespace brik {
namespace {

// The format of a value's date face; a value without one reads with the default record.
DTFormat const* FormatOf(const I_Value* v) {
    static const DTFormat defaults;
    DTFormat const* f = nullptr;
    switch (v->get_Type()) {
        case kTypeDate:
            if (auto* d = static_cast<I_ValueDate*>(v->QueryInterface(iid::I_ValueDate))) f = d->get_DTFormat();
            break;
        case kTypeTime:
            if (auto* t = static_cast<I_ValueTime*>(v->QueryInterface(iid::I_ValueTime))) f = t->get_DTFormat();
            break;
        case kTypeDateTime:
            if (auto* dt = static_cast<I_ValueDateTime*>(v->QueryInterface(iid::I_ValueDateTime)))
                f = dt->get_DTFormat();
            break;
        default: break;
    }
    return f ? f : &defaults;
}

template <class W>
W ReadWord(const I_Value* v) {
    W w{};
    const char* p = v->begin();
    if (p) std::memcpy(&w.encoded, p, sizeof w.encoded);
    return w;
}

template <class W>
void WriteWord(I_Value* v, const W& w) {
    char* p = const_cast<char*>(v->begin());
    if (p) std::memcpy(p, &w.encoded, sizeof w.encoded);
}

// The UTF-16 units of a text source (copied, so they are aligned).
std::u16string SourceUnits(const I_Value* source) {
    const char* b = source->begin();
    const char* e = source->end();
    std::u16string s;
    if (!b || e <= b) return s;
    s.resize(static_cast<size_t>(e - b) / 2);
    std::memcpy(s.data(), b, s.size() * 2);
    return s;
}

// The first bytes of a binary source as 8-bit text; false when it has none.
bool SourceBytes(const I_Value* source, size_t limit, std::string& out) {
    const char* b = source->begin();
    size_t n = source->get_ByteLength();
    if (!b || n == 0) return false;
    out.assign(b, n < limit ? n : limit);
    return true;
}

// Writes UTF-16 text into a text target, cut to its maximum, and sets its byte length.
void WriteText(I_Value* target, const char16_t* text, int length) {
    char* dest = const_cast<char*>(target->begin());
    u32 room = target->get_Allocated();
    if (!dest || room < 2) {
        target->put_ByteLength(0);
        return;
    }
    u32 max = target->get_MaxChars();
    if (max > room / 2 - 1) max = room / 2 - 1;
    u32 n = length < 0 ? 0 : static_cast<u32>(length);
    if (n > max) n = max;
    std::memcpy(dest, text, n * 2);
    std::memset(dest + 2 * n, 0, 2);
    target->put_ByteLength(n * 2);
}

struct Registrar {
    Registrar() {
        using internal::RegisterConvertor;
        for (u32 text : {kTypeString, kTypeVarChar, kTypeText, kTypeJSON}) {
            RegisterConvertor(text, kTypeDate, Convert_str_date);
            RegisterConvertor(text, kTypeTime, Convert_str_time);
            RegisterConvertor(text, kTypeDateTime, Convert_str_datetime);
        }
        for (u32 bin : {kTypeFixedBinary, kTypeVarBinary, kTypeVariant}) {
            RegisterConvertor(bin, kTypeDate, Convert_bin_date);
            RegisterConvertor(bin, kTypeTime, Convert_bin_time);
            RegisterConvertor(bin, kTypeDateTime, Convert_bin_datetime);
        }
        for (u32 text : {kTypeString, kTypeVarChar, kTypeText}) {
            RegisterConvertor(kTypeDate, text, Convert_date_str);
            RegisterConvertor(kTypeTime, text, Convert_time_str);
            RegisterConvertor(kTypeDateTime, text, Convert_datetime_str);
        }
        RegisterConvertor(kTypeDate, kTypeDateTime, Convert_date_datetime);
        RegisterConvertor(kTypeDateTime, kTypeDate, Convert_datetime_date);
        RegisterConvertor(kTypeDateTime, kTypeTime, Convert_datetime_time);
        RegisterConvertor(kTypeTime, kTypeDateTime, Convert_time_datetime);
        RegisterConvertor(kTypeDate, kTypeTime, Convert_to_zero);
        RegisterConvertor(kTypeTime, kTypeDate, Convert_to_zero);
        // A word copied to its own kind keeps the target's format.
        RegisterConvertor(kTypeDate, kTypeDate, [](const I_Value* s, I_Value* t) {
            WriteWord(t, ReadWord<DateEncoded>(s));
        });
        RegisterConvertor(kTypeTime, kTypeTime, [](const I_Value* s, I_Value* t) {
            WriteWord(t, ReadWord<TimeEncoded>(s));
        });
        RegisterConvertor(kTypeDateTime, kTypeDateTime, [](const I_Value* s, I_Value* t) {
            WriteWord(t, ReadWord<DateTimeEncoded>(s));
        });
    }
} sRegistrar;

}  // namespace

void Convert_str_date(const I_Value* source, I_Value* target) {
    std::u16string s = SourceUnits(source);
    DateEncoded d = ReadWord<DateEncoded>(target);
    Convert_str_date_uu_aux(s.c_str(), s.c_str() + s.size(), FormatOf(target), d);
    WriteWord(target, d);
}

void Convert_str_time(const I_Value* source, I_Value* target) {
    std::u16string s = SourceUnits(source);
    TimeEncoded t = ReadWord<TimeEncoded>(target);
    Convert_str_time_uu_aux(s.c_str(), s.c_str() + s.size(), FormatOf(target), t);
    WriteWord(target, t);
}

void Convert_str_datetime(const I_Value* source, I_Value* target) {
    std::u16string s = SourceUnits(source);
    DateTimeEncoded dt = ReadWord<DateTimeEncoded>(target);
    Convert_str_datetime_uu_aux(s.c_str(), s.c_str() + s.size(), FormatOf(target), dt);
    WriteWord(target, dt);
}

void Convert_bin_date(const I_Value* source, I_Value* target) {
    std::string s;
    if (!SourceBytes(source, kMaxDateTextLength, s)) return;
    DateEncoded d = ReadWord<DateEncoded>(target);
    Convert_str_date_aa_aux(s.c_str(), FormatOf(target), d);
    WriteWord(target, d);
}

void Convert_bin_time(const I_Value* source, I_Value* target) {
    std::string s;
    if (!SourceBytes(source, kMaxTimeTextLength, s)) return;
    TimeEncoded t = ReadWord<TimeEncoded>(target);
    Convert_str_time_aa_aux(s.c_str(), FormatOf(target), t);
    WriteWord(target, t);
}

void Convert_bin_datetime(const I_Value* source, I_Value* target) {
    std::string s;
    if (!SourceBytes(source, kMaxDateTimeTextLength, s)) return;
    DateTimeEncoded dt = ReadWord<DateTimeEncoded>(target);
    Convert_str_datetime_aa_aux(s.c_str(), FormatOf(target), dt);
    WriteWord(target, dt);
}

void Convert_date_str(const I_Value* source, I_Value* target) {
    const DTFormat* f = FormatOf(source);
    char16_t buf[kMaxDateTextLength + 1];
    int n = Convert_date_str_fast(ReadWord<DateEncoded>(source), static_cast<EDateFormat>(f->mDateFormat),
                                  static_cast<char16_t>(f->mDateSep), buf);
    WriteText(target, buf, n);
}

void Convert_time_str(const I_Value* source, I_Value* target) {
    const DTFormat* f = FormatOf(source);
    char16_t buf[kMaxTimeTextLength + 1];
    int n = Convert_time_str_uu_fast(ReadWord<TimeEncoded>(source), static_cast<char16_t>(f->mTimeSep), buf);
    WriteText(target, buf, n);
}

void Convert_datetime_str(const I_Value* source, I_Value* target) {
    const DTFormat* f = FormatOf(source);
    char16_t buf[kMaxDateTimeTextLength + 1];
    int n = Convert_datetime_str_fast(ReadWord<DateTimeEncoded>(source), static_cast<EDateFormat>(f->mDateFormat),
                                      static_cast<char16_t>(f->mDateSep), static_cast<char16_t>(f->mTimeSep), buf);
    WriteText(target, buf, n);
}

void Convert_date_datetime(const I_Value* source, I_Value* target) {
    auto* t = static_cast<I_ValueDateTime*>(target->QueryInterface(iid::I_ValueDateTime));
    if (!t) return;
    DateEncoded d = ReadWord<DateEncoded>(source);
    t->put_Date(d.year(), d.month(), d.day());
}

void Convert_datetime_date(const I_Value* source, I_Value* target) {
    auto* t = static_cast<I_ValueDate*>(target->QueryInterface(iid::I_ValueDate));
    if (!t) return;
    DateEncoded d = ReadWord<DateTimeEncoded>(source).date();
    t->put_Date(d.year(), d.month(), d.day());
}

void Convert_datetime_time(const I_Value* source, I_Value* target) {
    auto* t = static_cast<I_ValueTime*>(target->QueryInterface(iid::I_ValueTime));
    if (!t) return;
    TimeEncoded w = ReadWord<DateTimeEncoded>(source).time();
    t->put_Time(w.hours(), w.minutes(), w.seconds(), w.milliseconds());
}

void Convert_time_datetime(const I_Value* source, I_Value* target) {
    auto* t = static_cast<I_ValueDateTime*>(target->QueryInterface(iid::I_ValueDateTime));
    if (!t) return;
    TimeEncoded w = ReadWord<TimeEncoded>(source);
    t->put_Time(w.hours(), w.minutes(), w.seconds(), w.milliseconds());
}

void Convert_to_zero(const I_Value*, I_Value* target) { target->put_Long(0); }

void Convert_str_by_text(const I_Value* source, I_Value* target) { target->put_String(source->get_String(-1)); }

}  // namespace brik
