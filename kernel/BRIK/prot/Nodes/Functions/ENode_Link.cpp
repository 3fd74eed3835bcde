#include "Nodes/Functions/ENode_Link.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

const char* const kValueArguments = "T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]";
const char* const kValueHelp =
    "Returns the result of an aggregate function, calculated on the T2_FIELD field, for the group of records of "
    "table T2 linked to the current record of table T1 by link T1_T2_LINK_NAME.";

// The name of a bare-name argument; null when the argument is something else.
ENode_Field_Desc* BareName(I_ENode* argument) { return dynamic_cast<ENode_Field_Desc*>(argument); }

// The result type a linked field's values read as; 0 leaves the default.
i32 ResultTypeOfField(u32 valueType) {
    switch (valueType) {
        case kTypeBoolean: case kTypeByte: case kTypeShort: case kTypeUShort: case kTypeMedium: case kTypeUMedium:
        case kTypeLong: case kTypeULong: case kTypeLLong: case kTypeULLong: case kTypeDate: case kTypeTime:
        case kTypeDateTime: case kTypeRecID: case kTypeOID: case kTypeObjectPtr: case kTypeEnum8: case kTypeEnum16:
            return kExpr_INT;
        case kTypeFloat: case kTypeDouble: case kTypeDecimal:
            return kExpr_DOUBLE;
        case kTypeString: case kTypeVarChar: case kTypeText:
            return kExpr_STRING;
        case kTypeMoney:
            return kExpr_MONEY;
        default:
            return kExpr_NULL;
    }
}

String DoubleText(double value) {
    String text;
    text.setDouble(value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- base and carrier

ENode_Link::ENode_Link() { mCategory = kFuncCat_Link; }

ENode_Link::ENode_Link(smart_ptr<I_Link> link) : mLink(std::move(link)), mIsCarrier(true) {
    Describe(*this, "LINK", ArgCountWord(1, 2), "arg_table_name [, arg_link_name]", "", kFuncCat_Link);
    if (mLink) {
        mT1 = mLink->get_Table(1);
        mT2 = mLink->get_Table(2);
    }
}

ENode_Link::ENode_Link(const ENode_Link& other)
    : I_Unknown(),
      ENode_Func(other),
      mDirection(other.mDirection),
      mJoinPosition(other.mJoinPosition),
      mCurrentRecord(other.mCurrentRecord),
      mIsCarrier(other.mIsCarrier) {
    if (mIsCarrier) {
        mLink = other.mLink;
        mT1 = other.mT1;
        mT2 = other.mT2;
    }
}

JoinIndex ENode_Link::get_JoinIndex() {
    if (mJoinPosition == 0) return {JoinIndex::Kind::NoTable, 0};
    return {JoinIndex::Kind::SingleTable, static_cast<u32>(mJoinPosition)};
}

void ENode_Link::put_CurrentRecords(const REC_ID* records) {
    mCurrentRecord = mJoinPosition != 0 && records ? records[mJoinPosition - 1] : 0;
}

char16_t* ENode_Link::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const String text = get_String(record, static_cast<i32>(std::min<u32>(maxChars, 0x7FFFFFFF)));
    return CopyTextOut(text, mIsNull, buffer, maxChars);
}

void ENode_Link::ThrowWrongParam(u32 position) const {
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mDisplayName, std::to_string(position));
}

smart_ptr<I_ENode> ENode_Link::Preprocess_alg(Environment& env) {
    if (mIsCarrier) return nullptr;
    CheckArgCount(mArgCount);
    mFieldNode = nullptr;
    BindFirstTable(env);
    BindLink(env);
    if (get_TakesField()) {
        BindField(env);
        if (mArgCount > 3) BindDirection(4);
    } else if (mArgCount > 2) {
        BindDirection(3);
    }
    return nullptr;
}

void ENode_Link::BindFirstTable(Environment& env) {
    mT1 = nullptr;
    mJoinPosition = 0;
    mCurrentRecord = 0;
    ENode_Field_Desc* name = BareName(Arg(0));
    if (!name || name->get_ColumnName().isEmpty()) ThrowWrongParam(1);
    if (env.mDatabase) mT1 = env.mDatabase->get_Table(name->get_ColumnName());
    if (!mT1) throw xTableError(ERR_TABLE_NOT_FOUND, name->get_ColumnName().c_str());
    const u32 joined = env.mTables ? env.mTables->get_Count() : 0;
    for (u32 i = 0; i < joined; ++i) {
        TableOrAlias* entry = (*env.mTables)[i];
        if (entry && entry->get_Table().get() == mT1.get()) {
            mJoinPosition = static_cast<i32>(i + 1);
            break;
        }
    }
    if (mJoinPosition == 0 && joined > 1)
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked function on table which is not mentioned in join");
}

void ENode_Link::BindLink(Environment& env) {
    mLink = nullptr;
    mTwoTableLink = nullptr;
    mT2 = nullptr;
    smart_ptr<I_Link> link;
    I_ENode* argument = Arg(1);
    ENode_Field_Desc* name = BareName(argument);
    if (auto* carrier = dynamic_cast<ENode_Link*>(argument)) {
        link = carrier->mLink;
    } else if (name && name->get_Qualifier().isEmpty() && !name->get_Path() && env.mDatabase &&
               (link = env.mDatabase->get_Link(name->get_ColumnName()))) {
        // A bare name that names a link of the database carries it.
    } else {
        smart_ptr<I_ENode> replacement = argument->Preprocess_alg(env);
        auto* carrier = dynamic_cast<ENode_Link*>(replacement.get());
        if (!carrier) ThrowWrongParam(2);
        link = carrier->mLink;
    }
    if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, "<UNKNOWN>");
    smart_ptr<I_Table> first = link->get_Table(1);
    smart_ptr<I_Table> second = link->get_Table(2);
    if (mT1.get() == first.get()) {
        mT2 = second;
    } else if (mT1.get() == second.get()) {
        mT2 = first;
    } else {
        throw xLinkError(ERR_LINK_WRONG_TABLE, mT1->get_Name().c_str(), link->get_LinkName().c_str());
    }
    mLink = link;
    mTwoTableLink = dynamic_cast<I_LinkTraversal*>(link.get());
}

void ENode_Link::BindField(Environment& env) {
    mFieldNode = nullptr;
    ENode_Field_Desc* name = BareName(Arg(2));
    if (!name) ThrowWrongParam(3);
    if (!name->get_Qualifier().isEmpty()) {
        smart_ptr<I_Table> qualified = env.mDatabase ? env.mDatabase->get_Table(name->get_Qualifier()) : nullptr;
        if (!qualified) throw xTableError(ERR_TABLE_NOT_FOUND, name->get_Qualifier().c_str());
        if (qualified.get() != mT2.get())
            throw xLinkError(ERR_LINK_WRONG_TABLE, name->get_Qualifier().c_str(), mLink->get_LinkName().c_str());
    }
    I_Field* field = FindFieldInTable(mT2.get(), name->get_ColumnName());
    if (!field) {
        String written(name->get_Qualifier());
        if (!written.isEmpty()) written.append(".");
        written.append(name->get_ColumnName());
        throw xFieldError(ERR_FIELD_NOT_FOUND, written.c_str());
    }
    // No join position: the node reads the second table's record it is asked for.
    mFieldNode = smart_ptr<I_ENode>(CreateFieldNode(smart_ptr<ENode_Field_Desc>(name), field, kRef_Current).get());
    mType = ResultTypeOfField(field->get_Type());
}

void ENode_Link::BindDirection(u32 position) {
    mDirection = 0;
    ENode_Field_Desc* word = BareName(Arg(position - 1));
    if (!word) ThrowWrongParam(position);
    const String& text = word->get_ColumnName();
    if (!text.isEmpty() && text.caseCompare("TOCHILD", -1) == 0)
        mDirection = 0;
    else if (!text.isEmpty() && text.caseCompare("TOPARENT", -1) == 0)
        mDirection = 1;
    else
        ThrowWrongParam(position);
}

I_LinkTraversal& ENode_Link::TwoTableLink() const {
    // Unprepared, or its preparation failed.
    if (!mLink || !mT1 || !mT2) throw xLinkError(ERR_LINK_NOT_FOUND, "<UNKNOWN>");
    if (!mTwoTableLink) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked functions over this link kind");
    return *mTwoTableLink;
}

smart_ptr<I_RowSet> ENode_Link::FindLinked(REC_ID record) const {
    return TwoTableLink().FindLinked(StartRecord(record), mT1, mT2, static_cast<ERecursionDirection>(mDirection));
}

template <class Visit>
void ENode_Link::ForEachLinked(REC_ID record, Visit&& visit) const {
    smart_ptr<I_RowSet> linked = FindLinked(record);
    if (!linked) return;
    smart_ptr<I_SetIterator> it = linked->MakeNewIterator();
    if (!it) return;
    for (bool more = it->First(); more; more = it->Next()) visit(static_cast<REC_ID>(**it));
}

I_ENode& ENode_Link::Field() const {
    if (!mFieldNode) throw xFieldError(ERR_FIELD_NOT_FOUND, "<UNKNOWN>");
    return *mFieldNode;
}

// ---------------------------------------------------------------- count_linked

ENode_Link_Count::ENode_Link_Count() {
    Describe(*this, "Count_Linked", ArgCountWord(2, 3), "table_name, link_name [, recursion_direction]",
             "Returns the count of records linked to a record of the table TABLE_NAME by link with name LINK_NAME. It "
             "never returns NULL",
             kFuncCat_Link);
    mType = kExpr_INT;
}

i32 ENode_Link_Count::get_Long(REC_ID record) {
    mIsNull = false;
    const u32 count =
        TwoTableLink().CountLinked(StartRecord(record), mT1, mT2, static_cast<ERecursionDirection>(mDirection));
    return static_cast<i32>(count);
}

String ENode_Link_Count::get_String(REC_ID record, i32 maxChars) {
    String text;
    text.addLLong(get_LLong(record));
    return CutText(text, maxChars);
}

// ---------------------------------------------------------------- sum_linked

ENode_Link_Sum::ENode_Link_Sum() { Describe(*this, "Sum_Linked", ArgCountWord(3, 4), kValueArguments, kValueHelp, kFuncCat_Link); }

i32 ENode_Link_Sum::get_Long(REC_ID record) {
    u32 sum = 0;
    bool any = false;
    ForEachLinked(record, [&](REC_ID r) {
        const i32 value = Field().get_Long(r);
        if (Field().get_IsNull()) return;
        sum += static_cast<u32>(value);
        any = true;
    });
    mIsNull = !any;
    return static_cast<i32>(sum);
}

i64 ENode_Link_Sum::get_LLong(REC_ID record) {
    i64 sum = 0;
    bool any = false;
    bool overflow = false;
    ForEachLinked(record, [&](REC_ID r) {
        const i64 value = Field().get_LLong(r);
        if (Field().get_IsNull()) return;
        any = true;
        overflow = overflow || __builtin_add_overflow(sum, value, &sum);
    });
    mIsNull = !any || overflow;
    return mIsNull ? 0 : sum;
}

double ENode_Link_Sum::get_Double(REC_ID record) {
    double sum = 0;
    bool any = false;
    ForEachLinked(record, [&](REC_ID r) {
        const double value = Field().get_Double(r);
        if (Field().get_IsNull()) return;
        sum += value;
        any = true;
    });
    mIsNull = !any;
    return mIsNull ? 0.0 : sum;
}

String ENode_Link_Sum::get_String(REC_ID record, i32 maxChars) {
    return CutText(DoubleText(get_Double(record)), maxChars);
}

// ---------------------------------------------------------------- min_linked and max_linked

ENode_Link_Min::ENode_Link_Min() { Describe(*this, "Min_Linked", ArgCountWord(3, 4), kValueArguments, kValueHelp, kFuncCat_Link); }

ENode_Link_Max::ENode_Link_Max() { Describe(*this, "Max_Linked", ArgCountWord(3, 4), kValueArguments, kValueHelp, kFuncCat_Link); }

i32 ENode_Link_Min::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Link_Min::get_LLong(REC_ID record) {
    i64 best = 0;
    bool any = false;
    const bool wantsMax = get_WantsMax();
    ForEachLinked(record, [&](REC_ID r) {
        const i64 value = Field().get_LLong(r);
        if (Field().get_IsNull()) return;
        if (!any || (wantsMax ? value > best : value < best)) best = value;
        any = true;
    });
    mIsNull = !any;
    return best;
}

double ENode_Link_Min::get_Double(REC_ID record) {
    double best = 0;
    bool any = false;
    const bool wantsMax = get_WantsMax();
    ForEachLinked(record, [&](REC_ID r) {
        const double value = Field().get_Double(r);
        if (Field().get_IsNull()) return;
        if (!any || (wantsMax ? value > best : value < best)) best = value;
        any = true;
    });
    mIsNull = !any;
    return best;
}

String ENode_Link_Min::get_String(REC_ID record, i32 maxChars) {
    String best;
    bool any = false;
    const bool wantsMax = get_WantsMax();
    ForEachLinked(record, [&](REC_ID r) {
        String value = Field().get_String(r, maxChars);
        if (Field().get_IsNull()) return;
        const i32 order = value.compare(best);
        if (!any || (wantsMax ? order > 0 : order < 0)) best = std::move(value);
        any = true;
    });
    mIsNull = !any;
    return mIsNull ? String() : best;
}

// ---------------------------------------------------------------- avg_linked

ENode_Link_Avg::ENode_Link_Avg() { Describe(*this, "Avg_Linked", ArgCountWord(3, 4), kValueArguments, kValueHelp, kFuncCat_Link); }

i32 ENode_Link_Avg::get_Long(REC_ID record) {
    i32 sum = 0;
    i32 count = 0;
    ForEachLinked(record, [&](REC_ID r) {
        const i32 value = Field().get_Long(r);
        if (Field().get_IsNull()) return;
        sum = static_cast<i32>(static_cast<u32>(sum) + static_cast<u32>(value));
        ++count;
    });
    mIsNull = count == 0;
    return mIsNull ? 0 : static_cast<i32>(sum / count);
}

i64 ENode_Link_Avg::get_LLong(REC_ID record) {
    i64 sum = 0;
    i64 count = 0;
    bool overflow = false;
    ForEachLinked(record, [&](REC_ID r) {
        const i64 value = Field().get_LLong(r);
        if (Field().get_IsNull()) return;
        overflow = overflow || __builtin_add_overflow(sum, value, &sum);
        ++count;
    });
    mIsNull = count == 0 || overflow;
    return mIsNull ? 0 : sum / count;
}

double ENode_Link_Avg::get_Double(REC_ID record) {
    double sum = 0;
    double count = 0;
    ForEachLinked(record, [&](REC_ID r) {
        const double value = Field().get_Double(r);
        if (Field().get_IsNull()) return;
        sum += value;
        count += 1;
    });
    mIsNull = count == 0;
    return mIsNull ? 0.0 : sum / count;
}

String ENode_Link_Avg::get_String(REC_ID record, i32 maxChars) {
    return CutText(DoubleText(get_Double(record)), maxChars);
}

// ---------------------------------------------------------------- registration

void RegisterLinkFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("count_linked"), MakeNodeFactory<ENode_Link_Count>(), registry);
    RegisterFunc(String("sum_linked"), MakeNodeFactory<ENode_Link_Sum>(), registry);
    RegisterFunc(String("min_linked"), MakeNodeFactory<ENode_Link_Min>(), registry);
    RegisterFunc(String("max_linked"), MakeNodeFactory<ENode_Link_Max>(), registry);
    RegisterFunc(String("avg_linked"), MakeNodeFactory<ENode_Link_Avg>(), registry);
}

}  // namespace brik
