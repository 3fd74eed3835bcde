#include "Structure/Database/Type_Enum.h"

#include <algorithm>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Schema.h"
#include "Services/SchemaNames/SchemaNames.h"

namespace brik {

namespace {
// Longer lists text goes to the text column.
constexpr i32 kMaxPlainTextLength = 503;

I_SchemaStorable* SchemaSideOf(I_Database* database) {
    return database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
}

String Decimal(u32 value) {
    String text;
    text.addLLong(static_cast<i64>(value));
    return text;
}
}  // namespace

Type_Enum::Type_Enum(u32 id, I_Database* database)
    : Type_Imp_Storable(id, database, SchemaSideOf(database), kTypeCategoryEnumerated),
      mIdents(new ArrayOfClasses<String>(10)) {}

void Type_Enum::put_MaxIdentCount(u16 count) {
    CheckWritable();
    CheckTypeNotUsed(this);
    if (count != 255 && count != 65535) throw xFeatureError(0xA000, "Not enum8 or enum16");
    if (count < get_IdentCount())
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName.c_str(), Decimal(count).c_str(),
                         Decimal(get_IdentCount()).c_str());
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

void Type_Enum::AddIdent(const String& ident) {
    CheckWritable();
    if (!IsValidEnumIdent(ident.c_str())) throw xValueError(ERR_ENUM_VALUE_INVALID, ident.c_str(), mName.c_str());
    const u32 needed = mIdents->get_Count() + 1;
    if (needed > mMaxIdentCount)
        throw xTypeError(ERR_TYPE_INSUFFICIENT_SPACE, mName.c_str(), Decimal(mMaxIdentCount).c_str(),
                         Decimal(needed).c_str());
    if (get_IdentAsLong(ident) != 0) throw xDBError(ERR_DB_IDENTIFIER_AMBIGUOUS, ident.c_str());
    mIdents->AddItem(ident);
    mMaxChars = std::max(mMaxChars, static_cast<u32>(ident.length()));
    if (smart_ptr<I_Schema> schema = StoringSchema()) WriteIdents(schema.get());
    Touch();
}

String Type_Enum::IdentsText() const {
    String text(":en:");
    for (u32 i = 0; i < mIdents->get_Count(); ++i) {
        text += mIdents->get_ItemAt(i);
        text += ",";
    }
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
    i32 at = 0;
    while (at < n) {
        if (p[at] != u':') break;
        i32 colon = at + 1;
        while (colon < n && p[colon] != u':') ++colon;
        if (colon >= n) break;
        const String locale(p + at + 1, p + colon);
        i32 end = colon + 1;
        while (end < n && p[end] != u':') ++end;
        if (locale == String("en")) {
            mIdents = new ArrayOfClasses<String>(10);
            i32 start = colon + 1;
            for (i32 i = start; i < end; ++i) {
                if (p[i] != u',') continue;
                const String ident(p + start, p + i);
                mIdents->AddItem(ident);
                mMaxChars = std::max(mMaxChars, static_cast<u32>(ident.length()));
                start = i + 1;
            }
        }
        at = end;
    }
}

}  // namespace brik
