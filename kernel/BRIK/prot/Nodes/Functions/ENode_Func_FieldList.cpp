#include "Nodes/Functions/ENode_Func_FieldList.h"

#include <algorithm>

#include "Interfaces/I_Table.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

const char* const kArguments =
    "[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], [ field_name_list ]";
const char* const kHelp =
    "Returns the string that results from concatenating all fields of the tables which take part in the query. "
    "Returns NULL if no fields detected. May have one, two or three arguments.";

String Lowered(String text) {
    text.toLower();
    return text;
}

// The text of the argument; NULL is the empty text.
String TextOrEmpty(I_ENode& argument, REC_ID record) {
    String text = argument.get_String(record, -1);
    return argument.get_IsNull() ? String() : text;
}

}  // namespace

ENode_Func_GetFieldsAsString_Imp::ENode_Func_GetFieldsAsString_Imp(bool includeMode)
    : mFieldDelimiter(","), mValueDelimiter("="), mIncludeMode(includeMode) {
    mCategory = kFuncCat_List;
}

ENode_Func_GetFieldsAsString_Imp::ENode_Func_GetFieldsAsString_Imp(const ENode_Func_GetFieldsAsString_Imp& other)
    : I_Unknown(),
      ENode_Func_String(other),
      mShowNames(other.mShowNames),
      mFieldDelimiter(other.mFieldDelimiter),
      mValueDelimiter(other.mValueDelimiter),
      mIncludeMode(other.mIncludeMode),
      mOptionsConstant(other.mOptionsConstant),
      mNamesConstant(other.mNamesConstant) {}

smart_ptr<I_ENode> ENode_Func_GetFieldsAsString_Imp::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mTables = env.mTables;
    mFieldDelimiter = String(",");
    mShowNames = true;
    mValueDelimiter = String("=");
    mFields.clear();
    mOptionsConstant = mNamesConstant = false;
    if (!mTables) return nullptr;
    mOptionsConstant = true;
    for (u32 i = 0; i < std::min<u32>(mArgCount, 3) && mOptionsConstant; ++i)
        mOptionsConstant = Arg(i)->get_Level() == kConst;
    if (mOptionsConstant && mArgCount > 0) ReadOptions(0);
    mNamesConstant = true;
    for (u32 i = 3; i < mArgCount && mNamesConstant; ++i) mNamesConstant = Arg(i)->get_Level() == kConst;
    if (mNamesConstant) CollectTableFields(0);
    return nullptr;
}

void ENode_Func_GetFieldsAsString_Imp::ReadOptions(REC_ID record) {
    if (mArgCount >= 1) mFieldDelimiter = TextOrEmpty(*Arg(0), record);
    if (mArgCount >= 2) mShowNames = Arg(1)->get_Long(record) != 0;
    if (mArgCount >= 3) mValueDelimiter = TextOrEmpty(*Arg(2), record);
}

void ENode_Func_GetFieldsAsString_Imp::CollectTableFields(REC_ID record) {
    mFields.clear();
    if (!mTables) return;
    std::vector<String> names;
    for (u32 i = 3; i < mArgCount; ++i) names.push_back(Lowered(TextOrEmpty(*Arg(i), record)));
    const bool haveList = mArgCount > 3;
    for (u32 t = 0; t < mTables->get_Count(); ++t) {
        TableOrAlias* entry = (*mTables)[t];
        I_Table* table = entry ? entry->get_Table().get() : nullptr;
        if (!table) break;
        const u16 count = table->get_FieldCount();
        for (u16 f = 1; f <= count; ++f) {
            smart_ptr<I_Field> field = table->get_Field(f);
            if (!field) continue;
            bool take = true;
            if (haveList) {
                const String name = Lowered(field->get_Name());
                const bool listed = std::find(names.begin(), names.end(), name) != names.end();
                take = listed == mIncludeMode;
            }
            if (take) mFields.push_back(field);
        }
    }
}

String ENode_Func_GetFieldsAsString_Imp::get_String(REC_ID record, i32 maxChars) {
    if (!mOptionsConstant) ReadOptions(record);
    if (!mNamesConstant) CollectTableFields(record);
    // NULL only when no table gave a field.
    mIsNull = mFields.empty();
    String text;
    if (mIsNull) return text;
    const auto full = [&] { return maxChars >= 0 && text.length() > maxChars; };
    for (size_t i = 0; i < mFields.size(); ++i) {
        I_Field& field = *mFields[i];
        if (mShowNames) {
            text.append(field.get_Name());
            if (full()) break;
            text.append(mValueDelimiter);
            if (full()) break;
        }
        smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        field.ReadValue(record, value.get());
        text.append(value->get_String(-1));
        if (full()) break;
        if (i + 1 < mFields.size()) {
            text.append(mFieldDelimiter);
            if (full()) break;
        }
    }
    return CutText(text, maxChars);
}

u32 ENode_Func_GetFieldsAsString_Imp::CalcStringLength(REC_ID) {
    u64 length = 0;
    for (size_t i = 0; i < mFields.size(); ++i) {
        const I_Field& field = *mFields[i];
        length += field.get_Value()->get_MaxChars();
        if (mShowNames) length += static_cast<u64>(field.get_Name().length() + mValueDelimiter.length());
        if (i + 1 < mFields.size()) length += static_cast<u64>(mFieldDelimiter.length());
    }
    return static_cast<u32>(std::min<u64>(length, kMaxBuiltTextUnits));
}

ENode_Func_GetFieldsAsString_Include::ENode_Func_GetFieldsAsString_Include()
    : ENode_Func_GetFieldsAsString_Imp(true) {
    Describe(*this, "get_fields_as_string_include", ArgCountWord(0, 0xFFFF), kArguments, kHelp, kFuncCat_List);
}

ENode_Func_GetFieldsAsString_Exclude::ENode_Func_GetFieldsAsString_Exclude()
    : ENode_Func_GetFieldsAsString_Imp(false) {
    Describe(*this, "get_fields_as_string_exclude", ArgCountWord(4, 0xFFFF), kArguments, kHelp, kFuncCat_List);
}

void RegisterFieldListFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("get_fields_as_string"), MakeNodeFactory<ENode_Func_GetFieldsAsString_Include>(), registry);
    RegisterFunc(String("get_fields_as_string_include"), MakeNodeFactory<ENode_Func_GetFieldsAsString_Include>(),
                 registry);
    RegisterFunc(String("get_fields_as_string_exclude"), MakeNodeFactory<ENode_Func_GetFieldsAsString_Exclude>(),
                 registry);
}

}  // namespace brik
