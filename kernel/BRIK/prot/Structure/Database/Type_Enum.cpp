#include "Structure/Database/Type_Enum.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Schema.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {
// Longer lists text goes to the text column.
constexpr i32 kMaxPlainTextLength = 503;

I_SchemaStorable* EnumSchemaSideOf(I_Database* database) {
    return database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
}

}  // namespace

Type_Enum::Type_Enum(u32 id, I_Database* database)
    : Type_Imp_Storable(id, database, EnumSchemaSideOf(database), kTypeCategoryEnumerated),
      mIdents(new ArrayOfClasses<String>(10)) {}

void Type_Enum::put_MaxIdentCount(u16 count) {
    CheckWritable();
    CheckTypeNotUsed(this);
    if (count != 255 && count != 65535) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
    if (count < get_IdentCount())
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName.c_str(), DecimalText(count).c_str(),
                         DecimalText(get_IdentCount()).c_str());
    mMaxIdentCount = count;
    if (smart_ptr<I_Schema> schema = StoringSchema()) schema->PutIntProperty(this, kPropTypeEnumMaxIdentCount, count);
    Touch();
}

String Type_Enum::get_IdentAsString(u16 number) const {
    if (number == 0 || number > mIdents->get_Count()) return String();
    return mIdents->get_ItemAt(number - 1u);
}

u16 Type_Enum::get_IdentAsLong(const String& ident) const {
    for (u32 i = 0; i < mIdents->get_Count(); ++i)
        if (mIdents->get_ItemAt(i) == ident) return static_cast<u16>(i + 1);
    return 0;
}

void Type_Enum::CheckIdentValid(const String& ident) const {
    if (!IsValidEnumIdent(ident.c_str())) throw xValueError(ERR_ENUM_VALUE_INVALID, ident.c_str(), mName.c_str());
}

void Type_Enum::Remember(const String& ident) { mMaxChars = std::max(mMaxChars, static_cast<u32>(ident.length())); }

bool Type_Enum::InAnyList(const String& ident) const {
    if (mIdents->FindItem(ident) != 0) return true;
    for (const Locale& locale : mLocales)
        if (locale.idents->FindItem(ident) != 0) return true;
    return false;
}

std::size_t Type_Enum::LocaleAt(const String& locale, bool& found) const {
    auto it = std::lower_bound(mLocales.begin(), mLocales.end(), locale,
                               [](const Locale& a, const String& b) { return a.name < b; });
    found = it != mLocales.end() && it->name == locale;
    return static_cast<std::size_t>(it - mLocales.begin());
}

const Type_Enum::Idents& Type_Enum::ListOf(const String& locale) const {
    bool found = false;
    const std::size_t at = LocaleAt(locale, found);
    return found ? *mLocales[at].idents : *mIdents;
}

void Type_Enum::ListsChanged() {
    if (smart_ptr<I_Schema> schema = StoringSchema()) WriteIdents(schema.get());
    Touch();
}

void Type_Enum::AddIdent(const String& ident) {
    CheckWritable();
    CheckIdentValid(ident);
    const u32 needed = mIdents->get_Count() + 1;
    if (needed > mMaxIdentCount)
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName.c_str(), DecimalText(mMaxIdentCount).c_str(),
                         DecimalText(needed).c_str());
    if (InAnyList(ident)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
    mIdents->AddItem(ident);
    for (Locale& locale : mLocales) locale.idents->AddItem(ident);
    Remember(ident);
    ListsChanged();
}

void Type_Enum::AddIdents(const ArrayOfClasses<String>* idents) {
    CheckWritable();
    if (!idents || idents->get_Count() == 0) return;
    const u32 needed = mIdents->get_Count() + idents->get_Count();
    if (needed > mMaxIdentCount)
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName.c_str(), DecimalText(mMaxIdentCount).c_str(),
                         DecimalText(needed).c_str());
    for (u32 i = 0; i < idents->get_Count(); ++i) {
        const String& ident = (*idents)[i];
        for (u32 j = 0; j < idents->get_Count(); ++j)
            if (j != i && (*idents)[j] == ident) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
        CheckIdentValid(ident);
        if (InAnyList(ident)) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
    }
    for (u32 i = 0; i < idents->get_Count(); ++i) {
        const String& ident = (*idents)[i];
        mIdents->AddItem(ident);
        for (Locale& locale : mLocales) locale.idents->AddItem(ident);
        Remember(ident);
    }
    ListsChanged();
}

void Type_Enum::AddLocale(const String& locale, const ArrayOfClasses<String>* idents) {
    CheckWritable();
    if (!idents || idents->get_Count() != mIdents->get_Count())
        throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, mName.c_str(), locale.c_str(),
                         DecimalText(mIdents->get_Count()).c_str());
    // The lists text separates locales by ":" and identifiers by ",": such a name would read back
    // as other lists.
    const char16_t* p = locale.c_str();
    const i32 n = locale.length();
    if (n == 0 || std::any_of(p, p + n, [](char16_t c) { return c == u':' || c == u','; }))
        throw xValueError(ERR_ENUM_VALUE_INVALID, locale.c_str(), mName.c_str());
    bool found = false;
    const std::size_t at = LocaleAt(locale, found);
    if (found || locale == String("en")) throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, locale.c_str(), mName.c_str());
    for (u32 i = 0; i < idents->get_Count(); ++i) {
        const String& ident = (*idents)[i];
        for (u32 j = 0; j < idents->get_Count(); ++j)
            if (j != i && (*idents)[j] == ident) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, ident.c_str());
        CheckIdentValid(ident);
    }
    smart_ptr<Idents> list(new Idents(std::max(10u, idents->get_Count())));
    for (u32 i = 0; i < idents->get_Count(); ++i) {
        list->AddItem((*idents)[i]);
        Remember((*idents)[i]);
    }
    mLocales.insert(mLocales.begin() + static_cast<std::ptrdiff_t>(at), Locale{locale, list});
    ListsChanged();
}

void Type_Enum::DropLocale(const String& locale) {
    CheckWritable();
    bool found = false;
    const std::size_t at = LocaleAt(locale, found);
    if (!found) throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, locale.c_str(), mName.c_str());
    mLocales.erase(mLocales.begin() + static_cast<std::ptrdiff_t>(at));
    ListsChanged();
}

void Type_Enum::ChangeIn(Idents& list, const String& oldIdent, const String& newIdent) {
    const u32 position = list.FindItem(oldIdent);
    if (position == 0) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, oldIdent.c_str());
    CheckIdentValid(newIdent);
    if (list.FindItem(newIdent) != 0) throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, newIdent.c_str());
    CheckWritable();
    list[position - 1] = newIdent;
    Remember(newIdent);
    ListsChanged();
}

void Type_Enum::ChangeIdent(const String& oldIdent, const String& newIdent) { ChangeIn(*mIdents, oldIdent, newIdent); }

void Type_Enum::ChangeLocaleIdent(const String& locale, const String& oldIdent, const String& newIdent) {
    bool found = false;
    const std::size_t at = LocaleAt(locale, found);
    if (!found) throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_FOUND, locale.c_str(), mName.c_str());
    ChangeIn(*mLocales[at].idents, oldIdent, newIdent);
}

u16 Type_Enum::get_LocaleIdentAsLong(const String& locale, const String& ident) const {
    return static_cast<u16>(ListOf(locale).FindItem(ident));
}

String Type_Enum::get_LocaleIdentAsString(const String& locale, u16 number) const {
    const Idents& list = ListOf(locale);
    if (number == 0 || number > list.get_Count()) return String();
    return list[number - 1u];
}

smart_ptr<ArrayOfClasses<String>> Type_Enum::get_LocaleList() const {
    if (mLocales.empty()) return nullptr;
    smart_ptr<Idents> names(new Idents(static_cast<u32>(mLocales.size())));
    for (const Locale& locale : mLocales) names->AddItem(locale.name);
    return names;
}

smart_ptr<ArrayOfClasses<String>> Type_Enum::get_LocaleIdentList(const String& locale) const {
    bool found = false;
    const std::size_t at = LocaleAt(locale, found);
    return found ? mLocales[at].idents : mIdents;
}

void Type_Enum::put_DefaultValue(const String& text) {
    CheckWritable();
    Type_Imp_Storable::put_DefaultValue(GetEnumValueAsString(text, smart_ptr<I_Type_Enumerated>(this)));
}

String Type_Enum::IdentsText() const {
    String text;
    auto append = [&text](const String& locale, const Idents& list) {
        text += ":";
        text += locale;
        text += ":";
        for (u32 i = 0; i < list.get_Count(); ++i) {
            text += list[i];
            text += ",";
        }
    };
    append(String("en"), *mIdents);
    for (const Locale& locale : mLocales) append(locale.name, *locale.idents);
    return text;
}

void Type_Enum::WriteIdents(I_Schema* schema) {
    const String text = IdentsText();
    if (text.length() > kMaxPlainTextLength) schema->PutTextProperty(this, kPropTypeEnumIdents, text, true);
    else schema->PutStringProperty(this, kPropTypeEnumIdents, text);
}

void Type_Enum::SaveSchemaItem() {
    Type_Imp_Storable::SaveSchemaItem();
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    WriteIdents(schema.get());
    schema->PutIntProperty(this, kPropTypeEnumMaxIdentCount, mMaxIdentCount);
}

void Type_Enum::LoadSchemaItem() {
    Type_Imp_Storable::LoadSchemaItem();
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    bool found = false;
    const u32 most = schema->GetIntProperty(this, kPropTypeEnumMaxIdentCount, &found);
    if (found) mMaxIdentCount = static_cast<u16>(most);
    String text = schema->GetStringProperty(this, kPropTypeEnumIdents, &found);
    if (text.isEmpty()) text = schema->GetTextProperty(this, kPropTypeEnumIdents, &found);
    ParseIdents(text);
}

// Segments ":<locale>:<ident>,<ident>,..."; the default ("en") list is the one kept. The text after
// the last comma of a segment is ignored.
void Type_Enum::ParseIdents(const String& text) {
    const char16_t* p = text.c_str();
    const i32 n = text.length();
    auto next = [p, n](i32 from) {
        for (i32 i = from; i < n; ++i)
            if (p[i] == u':') return i;
        return i32(-1);
    };
    i32 start = 1;
    i32 pos = next(1);
    while (pos >= 0) {
        const String locale(p + start, p + pos);
        const i32 end = next(pos + 1);
        const i32 stop = end < 0 ? n : end + 1;
        smart_ptr<Idents> list(new Idents(10));
        i32 from = pos + 1;
        for (i32 i = pos + 1; i < stop; ++i) {
            if (p[i] != u',') continue;
            const String ident(p + from, p + i);
            list->AddItem(ident);
            Remember(ident);
            from = i + 1;
        }
        if (locale == String("en")) {
            mIdents = list;
        } else {
            bool found = false;
            const std::size_t at = LocaleAt(locale, found);
            if (found) mLocales[at].idents = list;
            else mLocales.insert(mLocales.begin() + static_cast<std::ptrdiff_t>(at), Locale{locale, list});
        }
        if (end < 0) break;
        start = end + 1;
        pos = next(start);
    }
}

}  // namespace brik
