// Helpers of the date and time function tests: a database whose date format the test chooses, a
// pinned ICU default zone, a text column read per record, field nodes of a chosen field type
// (read through the field-node seam) and readers of packed results.
#pragma once

#include <unicode/ucal.h>

#include <optional>
#include <string>
#include <vector>

#include "FunctionTestKit.h"
#include "Nodes/Expressions/Constants/ENode_DateTime.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Nodes/Functions/ENode_Func_DateTime.h"
#include "SchemaTestDatabase.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Fields/FieldNodeSeams.h"
#include "Services/Seams/FieldNodeType.h"
#include "Services/Seams/FieldReference.h"
#include "ValueFieldKit.h"

namespace brik {
namespace datetest {

using namespace fntest;

// Dates read and print as YYYY-MM-DD with ':' in times; weeks start on Sunday unless asked.
class FormatDatabase : public test::SchemaTestDatabase {
  public:
    FormatDatabase() : test::SchemaTestDatabase(nullptr) {
        mFormat.mDateFormat = kYMD;
        mFormat.mDateSep = u'-';
        mFormat.mTimeSep = u':';
        mFormat.mCenturyBound = 0;
    }
    DTFormat* get_DTFormat() override { return &mFormat; }
    DTFormat mFormat;
};

// Pins ICU's default zone for the scope; nodes made inside read it.
class ZoneScope {
  public:
    explicit ZoneScope(const char16_t* zone) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucal_getDefaultTimeZone(mOld, 64, &status);
        mOldLength = U_SUCCESS(status) ? n : 0;
        status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(reinterpret_cast<const UChar*>(zone), &status);
        EXPECT_TRUE(U_SUCCESS(status));
    }
    ~ZoneScope() {
        if (mOldLength <= 0) return;
        mOld[mOldLength] = 0;
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(mOld, &status);
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    UChar mOld[65] = {};
    int32_t mOldLength = 0;
};

// A text column: record r reads texts[r - 1]; NULL where empty. Node kind 0, level 3.
class TextColumn : public ENode {
  public:
    explicit TextColumn(std::vector<std::optional<std::u16string>> texts) : mTexts(std::move(texts)) {
        mType = kExpr_STRING;
    }
    TextColumn(const TextColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TextColumn(*this)); }
    i32 get_Level() override { return kImmutable; }
    bool get_UsesFields() override { return true; }
    String get_String(REC_ID record, i32 maxChars) override {
        const std::optional<std::u16string>* text = At(record);
        mIsNull = !text;
        if (!text) return String();
        String s((*text)->c_str(), static_cast<i32>((*text)->size()));
        if (maxChars >= 0 && maxChars < s.length()) s.truncate(maxChars);
        return s;
    }
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override {
        const String s = get_String(record, static_cast<i32>(maxChars));
        return CopyText(s, buffer);
    }
    u32 reads = 0;

  private:
    const std::optional<std::u16string>* At(REC_ID record) {
        ++reads;
        if (record == 0 || record > mTexts.size() || !mTexts[record - 1]) return nullptr;
        return &mTexts[record - 1];
    }
    char16_t* CopyText(const String& s, char16_t* buffer) {
        if (mIsNull) return nullptr;
        const i32 n = s.length();
        for (i32 i = 0; i < n; ++i) buffer[i] = s.c_str()[i];
        buffer[n] = 0;
        return buffer + n;
    }
    std::vector<std::optional<std::u16string>> mTexts;
};

// Field nodes over in-memory fields (the field classes of every type are not all built): the
// kit keeps the fields, which the nodes borrow, until the program ends.
inline std::vector<smart_ptr<I_Field>>& KeptFields() {
    static std::vector<smart_ptr<I_Field>> fields;
    return fields;
}

// A field node of the given value type whose record buffer holds the text.
inline smart_ptr<I_ENode> FieldOf(u32 fieldType, const char16_t* text) {
    smart_ptr<test::ValueField> field(new test::ValueField("f", fieldType));
    field->mValue->put_String(text);
    KeptFields().push_back(smart_ptr<I_Field>(field.get()));
    return smart_ptr<I_ENode>(CreateFieldNode(nullptr, field.get(), kRef_Current).get());
}

// A field node of a LLong field with stored records 1, 2, ... (NULL where empty).
inline smart_ptr<I_ENode> StoredLLongField(const std::vector<std::optional<i64>>& values) {
    smart_ptr<test::ValueField> field(new test::ValueField("c", kTypeLLong));
    for (u32 i = 0; i < values.size(); ++i) {
        if (values[i]) field->mValue->put_LLong(*values[i]);
        field->mValue->put_IsNull(!values[i]);
        field->Store(i + 1);
    }
    KeptFields().push_back(smart_ptr<I_Field>(field.get()));
    return smart_ptr<I_ENode>(CreateFieldNode(nullptr, field.get(), kRef_Current).get());
}

// The field nodes behind their seams, as the kernel start installs them (again: a test may have
// taken them out).
class FieldTypes {
  public:
    FieldTypes() { InstallFieldNodeSeams(); }
    FieldTypes(const FieldTypes&) = delete;
    FieldTypes& operator=(const FieldTypes&) = delete;
};

// A typed constant (node kind 1) holding a packed value as it is, valid or not; optionally NULL.
class Packed : public ENode {
  public:
    Packed(i32 exprType, i64 value, bool isNull = false) : ENode(kNode_IntConst), mValue(value), mNullValue(isNull) {
        mType = exprType;
    }
    Packed(const Packed& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Packed(*this)); }
    i32 get_Level() override { return kConst; }
    i64 get_LLong(REC_ID) override {
        mIsNull = mNullValue;
        return mValue;
    }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }

  private:
    i64 mValue;
    bool mNullValue;
};

inline smart_ptr<I_ENode> PackedDate(i32 year, u16 month, u16 day) {
    return smart_ptr<I_ENode>(new Packed(kExpr_DATE, DateEncoded::Pack(year, month, day)));
}
inline smart_ptr<I_ENode> PackedTime(u16 h, u16 m, u16 s, u16 ms) {
    return smart_ptr<I_ENode>(new Packed(kExpr_TIME, TimeEncoded::Pack(h, m, s, ms)));
}
inline smart_ptr<I_ENode> PackedDateTime(i32 year, u16 month, u16 day, u16 h, u16 m, u16 s, u16 ms) {
    return smart_ptr<I_ENode>(new Packed(kExpr_DATETIME, PackDateTime(year, month, day, h, m, s, ms)));
}

inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
inline smart_ptr<I_ENode> DateC(const char* text, I_Database* db) {
    return smart_ptr<I_ENode>(new ENode_Date(text, smart_ptr<I_Database>(db)));
}
inline smart_ptr<I_ENode> TimeC(const char* text, I_Database* db) {
    return smart_ptr<I_ENode>(new ENode_Time(text, smart_ptr<I_Database>(db)));
}
inline smart_ptr<I_ENode> DateTimeC(const char* text, I_Database* db) {
    return smart_ptr<I_ENode>(new ENode_DateTime(text, smart_ptr<I_Database>(db)));
}

// A function by name over the arguments, prepared with the database.
inline smart_ptr<ENode_Func> Fn(const char* name, std::initializer_list<smart_ptr<I_ENode>> args, I_Database* db) {
    smart_ptr<ENode_Func> node = MakeFunction(name, Args(args));
    Environment env(smart_ptr<I_Database>(db), nullptr, nullptr);
    node->Preprocess(env);
    return node;
}

// The text of a node's reading for a record ("NULL" for NULL).
inline std::string Text(I_ENode& node, REC_ID record = 0) {
    const String text = node.get_String(record, -1);
    return node.get_IsNull() ? std::string("NULL") : Narrow(text);
}

// Runs call and answers the xMethodError's code and parameters as "code:p1:p2" (or "none").
template <class Call>
std::string ErrorOf(Call call) {
    try {
        call();
    } catch (xException& e) {
        char code[16];
        std::snprintf(code, sizeof code, "%X", e.get_ErrorCode());
        return std::string(code) + ":" + Narrow(e.get_Param(1)) + ":" + Narrow(e.get_Param(2));
    }
    return "none";
}

}  // namespace datetest
}  // namespace brik
