#include "Structure/Tables/StoredProcedure.h"

#include <unicode/uchar.h>

#include "Exceptions/Exceptions.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Structure/Tables/SchemaItems.h"

namespace brik {

namespace {

// Longer texts go to the text column of the schema row.
constexpr i32 kMaxProcedureTextLength = 503;


I_SchemaStorable* ProcedureStorableOf(I_Database* database) {
    return QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable);
}

bool IsValidName(const String& name) {
    if (name.length() < 1 || name.length() > 128) return false;
    const char16_t first = name.c_str()[0];
    return first == u'_' || u_isalnum(static_cast<UChar32>(first));
}

}  // namespace

StoredProcedure::StoredProcedure(I_Database* database, String name, SP_Language language)
    : I_SchemaStorable_Impl(ProcedureStorableOf(database), schema_kind::kProcedure),
      mLanguage(language),
      mDatabase(database),
      mName(std::move(name)) {}

StoredProcedure::~StoredProcedure() { RemoveAllGoods(); }

String StoredProcedure::get_Description() const {
    String text("stored procedure '");
    text.append(mName);
    text.append("'");
    return text;
}

bool StoredProcedure::PrepareChange() const {
    const SchemaStorageState state = get_StorageState();
    if (state.CanWrite && state.schema->get_IsReadOnly()) throw xDBError(ERR_DB_READ_ONLY);
    return state.CanWrite;
}

void StoredProcedure::WriteText(I_Schema* schema) {
    if (mText.length() > kMaxProcedureTextLength)
        schema->PutTextProperty(this, schema_prop::kProcText, mText, true);
    else
        schema->PutStringProperty(this, schema_prop::kProcText, mText, true);
}

void StoredProcedure::put_Name(const String& name) {
    if (!IsValidName(name)) throw xStoredProcedureError(ERR_SP_BAD_NAME, name.c_str());
    const bool write = PrepareChange();
    if (name == mName) return;
    CheckNewProcedureName(mDatabase, name);
    if (write) get_Schema()->PutStringProperty(this, schema_prop::kProcName, name, true);
    if (mDatabase) mDatabase->OnStoredProcedureRenamed(this, name);
    mName = name;
}

void StoredProcedure::put_Text(const String& text) {
    const bool write = PrepareChange();
    mText = text;
    // The compiled body belongs to the old text.
    mBody = nullptr;
    if (write) WriteText(get_Schema().get());
}

smart_ptr<I_StoredProcedureBody> StoredProcedure::get_Body() {
    mStatistics.Increment(0);
    return mBody;
}

void StoredProcedure::put_Body(smart_ptr<I_StoredProcedureBody> body) {
    mBody = body;
    if (!mBody) WarnConsumersAffected(String());
}

void StoredProcedure::put_IsUDF(bool udf) {
    const bool write = PrepareChange();
    mIsUDF = udf;
    if (write) get_Schema()->PutIntProperty(this, schema_prop::kProcUDF, udf ? 1 : 0, true);
}

void StoredProcedure::put_DeterministicLevel(i32 level) {
    const bool write = PrepareChange();
    mDeterministicLevel = level;
    if (write) get_Schema()->PutIntProperty(this, schema_prop::kProcDeterministicLevel, level, true);
}

void StoredProcedure::put_UDFResultLength(u32 length) {
    const bool write = PrepareChange();
    mUDFResultLength = length;
    if (write)
        get_Schema()->PutIntProperty(this, schema_prop::kProcUDFResultLength, static_cast<i32>(length), true);
}

void StoredProcedure::Run(I_Unknown* arguments) {
    if (smart_ptr<I_StoredProcedureBody> body = mBody) body->Run(arguments);
}

void StoredProcedure::SaveSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->PutIntProperty(this, schema_prop::kProcID, static_cast<i32>(mID), true);
    schema->PutStringProperty(this, schema_prop::kProcName, mName, true);
    schema->PutStringProperty(this, schema_prop::kProcLanguage, String(SP_Language2String(mLanguage)), true);
    WriteText(schema.get());
    schema->PutIntProperty(this, schema_prop::kProcUDF, mIsUDF ? 1 : 0, true);
    schema->PutIntProperty(this, schema_prop::kProcUDFResultLength, static_cast<i32>(mUDFResultLength), true);
    schema->PutIntProperty(this, schema_prop::kProcDeterministicLevel, mDeterministicLevel, true);
}

void StoredProcedure::LoadSchemaItem() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    mID = schema->GetIntProperty(this, schema_prop::kProcID, nullptr);
    mName = schema->GetStringProperty(this, schema_prop::kProcName, nullptr);
    mText = schema->GetStringProperty(this, schema_prop::kProcText, nullptr);
    if (mText.isEmpty()) mText = schema->GetTextProperty(this, schema_prop::kProcText, nullptr);
    mLanguage = String2SP_Language(schema->GetStringProperty(this, schema_prop::kProcLanguage, nullptr).getBufferUtf8());
    mIsUDF = schema->GetIntProperty(this, schema_prop::kProcUDF, nullptr) != 0;
    mUDFResultLength = schema->GetIntProperty(this, schema_prop::kProcUDFResultLength, nullptr);
    if (const u32 level = schema->GetIntProperty(this, schema_prop::kProcDeterministicLevel, nullptr))
        mDeterministicLevel = static_cast<i32>(level);
}

}  // namespace brik
