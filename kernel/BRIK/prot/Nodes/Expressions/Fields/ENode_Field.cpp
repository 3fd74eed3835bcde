#include "Nodes/Expressions/Fields/ENode_Field.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Table.h"
#include "Methods/Method.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Properties/I_Property.h"
#include "Interfaces/I_FieldEx.h"
#include "Values/I_Value.h"
#include "Values/I_ValueVariant.h"

namespace brik {

namespace {

I_FieldEx& FieldExOf(I_Field* field) {
    auto* ex = QueryInterfaceAs<I_FieldEx>(field, iid::I_FieldEx);
    if (!ex) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Stored field value");
    return *ex;
}

// Clears the busy flag however a load ends: a failed read must not leave the node deaf.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : mBusy(busy) { mBusy = true; }
    ~BusyScope() { mBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& mBusy;
};

}  // namespace

i32 NodeTypeOfValueType(u32 valueType) {
    switch (valueType) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        case 28: case 29: case 30:
            return kExpr_INT;
        case 12: case 13: case 15:
            return kExpr_DOUBLE;
        case 16: return kExpr_DATE;
        case 17: return kExpr_TIME;
        case 18: return kExpr_DATETIME;
        case 19: case 20: case 21: case 22: case 24:
            return kExpr_STRING;
        case 33: case 34:
            return kExpr_ENUM;
        case 37: return kExpr_MONEY;
        case 38: return kExpr_VARIANT;
        case 39: return kExpr_ARRAY;
        default: return kExpr_NULL;
    }
}

ENode_Field::ENode_Field(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode)
    : ENode(kNode_Field), mpField(field), mpOriginalField(field), mMode(mode), mpFieldDesc(std::move(desc)) {
    InitFromField();
}

ENode_Field::ENode_Field(smart_ptr<ENode_Field_Desc> desc, I_Field* field, const String& qualifier)
    : ENode(kNode_General), mpField(field), mpOriginalField(field), mTableName(qualifier), mpFieldDesc(std::move(desc)) {
    InitFromField();
}

ENode_Field::ENode_Field(const ENode_Field& other)
    : I_Unknown(), ENode(other), mTableName(other.mTableName), mMode(other.mMode), mValueLoaded(other.mValueLoaded) {
    if (other.mpFieldDesc) mpFieldDesc = CloneShared<ENode_Field_Desc>(other.mpFieldDesc.get());
}

ENode_Field::~ENode_Field() = default;

void ENode_Field::InitFromField() {
    mLengthClass = kLength_Fixed;
    if (!mpField) return;
    if (smart_ptr<I_Value> value = mpField->get_Value()) mpValue = value->Clone(false);
    mType = NodeTypeOfValueType(mpField->get_Type());
}

smart_ptr<I_Node> ENode_Field::Clone() const { return nullptr; }

void ENode_Field::Dump(I_OStream& out) const {
    String line("ENode_Field( ");
    if (mpField) line.append(mpField->get_Name());
    line.append(" )");
    PutIndentedLine(out, line);
}

i32 ENode_Field::get_Level() { return kImmutable; }

bool ENode_Field::get_UsesFields() { return true; }

bool ENode_Field::get_HasWindowFunction() {
    if (!mpField || !mpField->get_IsMethod()) return false;
    auto* field = dynamic_cast<I_FieldEx*>(mpField);
    auto* method = field ? dynamic_cast<Method_SQL*>(field->get_Method()) : nullptr;
    I_ENode* expression = method ? method->get_Expression() : nullptr;
    if (!expression || expression == static_cast<I_ENode*>(this)) return false;
    return expression->get_HasWindowFunction();
}

JoinIndex ENode_Field::get_JoinIndex() {
    if (mJoinIndex != 0) return JoinIndex{JoinIndex::Kind::SingleTable, mJoinIndex};
    return JoinIndex{JoinIndex::Kind::NoTable, 0};
}

smart_ptr<I_Table> ENode_Field::get_Table() { return smart_ptr<I_Table>(mpField ? mpField->get_Table() : nullptr); }

void ENode_Field::put_ReadMode(bool mode) { mUseStoredValue = mode; }

void ENode_Field::put_ValueLoaded(bool loaded) { mValueLoaded = loaded; }

void ENode_Field::put_CurrentRecords(const REC_ID* records) {
    if (mMode == kRef_New || mMode == kRef_Old) return;
    // Without a join position the node is not one of the join's: it keeps reading its own table.
    if (mJoinIndex == 0 || !records) return;
    const REC_ID record = records[mJoinIndex - 1];
    mRecID = record;
    if (record != 0) {
        ReadRecord(0);
        return;
    }
    // The unmatched side of an outer join.
    if (mpValue) mpValue->put_IsNull(true);
    mIsNull = true;
    mValueLoaded = true;
}

void ENode_Field::EnsureBound(REC_ID record) {
    if (mBusy) {
        // A formula that reaches this node again while it loads: the outer load goes on.
        mBusy = false;
        return;
    }
    if (!mpField || !mpValue) {
        mIsNull = true;
        return;
    }
    BusyScope busy(mBusy);
    mRecID = record;
    switch (mMode) {
        case kRef_Current:
        case kRef_New:
            if (mUseStoredValue) {
                smart_ptr<I_Value> stored = FieldExOf(mpField).get_OldValue(record);
                if (stored) mpValue->Assign(*stored);
            } else if (record != 0) {
                if (mMode == kRef_Current) {
                    mpField->ReadValue(record, mpValue.get());
                } else if (smart_ptr<I_Value> current = mpField->get_Value()) {
                    mpValue->Assign(*current);
                }
            } else if (!mValueLoaded) {
                if (smart_ptr<I_Value> current = mpField->get_Value()) mpValue->Assign(*current);
            }
            break;
        case kRef_Old: {
            smart_ptr<I_Value> stored = FieldExOf(mpField).get_OldValue(0);
            if (stored) mpValue->Assign(*stored);
            break;
        }
        default:
            break;
    }
    mIsNull = mpValue->get_IsNull();
}

smart_ptr<I_Value> ENode_Field::GetUnwrappedValue() const {
    if (!mpValue) return nullptr;
    if (auto* variant = QueryInterfaceAs<I_ValueVariant>(mpValue.get(), iid::I_ValueVariant)) return variant->get_VariantValue();
    return mpValue;
}

char16_t* ENode_Field::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    EnsureBound(record);
    if (mIsNull) return nullptr;
    smart_ptr<I_Value> value = GetUnwrappedValue();
    if (!value) {
        mIsNull = true;
        return nullptr;
    }
    const int limit = maxChars > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(maxChars);
    return value->get_String(buffer, limit);
}

String ENode_Field::get_String(REC_ID record, i32 maxChars) {
    EnsureBound(record);
    if (mIsNull) return String();
    smart_ptr<I_Value> value = GetUnwrappedValue();
    if (!value) {
        mIsNull = true;
        return String();
    }
    return value->get_String(maxChars);
}

smart_ptr<I_ValueVariant> ENode_Field::get_Variant(REC_ID record) {
    EnsureBound(record);
    return QueryInterfacePtr<I_ValueVariant>(mpValue, iid::I_ValueVariant);
}

void ENode_Field::Assign(smart_ptr<I_ENode> source) {
    if (!mpField) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Assignment to an unresolved column");
    smart_ptr<I_Value> target = mValueLoaded ? mpValue : FieldExOf(mpField).get_Value(kForUpdate);
    if (!target) return;
    smart_ptr<I_Value> value = source ? source->get_Value() : nullptr;
    if (value) target->Assign(*value);
    else target->put_IsNull(true);
}

void ENode_Field::ReadRecord(REC_ID record) {
    EnsureBound(record != 0 ? record : mRecID);
    mValueLoaded = true;
}

void ENode_Field::CalcLengthClass() { mLengthClass = kLength_Fixed; }

u32 ENode_Field::CalcStringLength(REC_ID) {
    if (mpField) {
        if (smart_ptr<I_Value> value = mpField->get_Value()) mLength = static_cast<i32>(value->get_MaxChars());
    }
    return static_cast<u32>(mLength);
}

bool ENode_Field::get_IsDirty() {
    if (!mpField) return false;
    auto* ex = QueryInterfaceAs<I_FieldEx>(mpField, iid::I_FieldEx);
    return ex && ex->get_IsDirty();
}

bool ENode_Field::UsesField(smart_ptr<I_Field> field) { return mpField && mpField == field.get(); }

i32 ENode_Field::get_ColumnType(i32* outLength, I_PropertyContainer*& properties) {
    if (!mpField) return 0;
    if (outLength) *outLength = static_cast<i32>(mpField->get_MaxLength());
    properties = mpField->get_Properties().release();
    return static_cast<i32>(mpField->get_Type());
}

I_Field* ENode_Field::FindSingleField() { return mpField; }

I_Field* ENode_Field::get_SingleField() { return mpField; }

smart_ptr<I_ENode> ENode_Field::Preprocess_alg(Environment& env) {
    if (!mpFieldDesc) return nullptr;
    return mpFieldDesc->Preprocess_alg(env);
}

void ENode_Field::RestoreField() { mpField = mpOriginalField; }

bool ENode_Field::AreFieldsIn(smart_ptr<FieldArray> fields) {
    if (!fields || !mpField) return false;
    for (u32 i = 0; i < fields->get_Count(); ++i)
        if ((*fields)[i] == mpField) return true;
    return false;
}

void ENode_Field::CollectFields(smart_ptr<FieldArray> fields) {
    if (!fields || !mpField) return;
    for (u32 i = 0; i < fields->get_Count(); ++i)
        if ((*fields)[i] == mpField) return;
    fields->AddItem(mpField);
}

smart_ptr<I_Value> ENode_Field::get_Value() {
    EnsureBound(mRecID);
    return mpValue;
}

smart_ptr<ENode_Field> ENode_Field::ResolveInTable(Environment&, smart_ptr<I_Table>) { return nullptr; }

void ENode_Field::RebindTo(I_Field* field) {
    mpField = field;
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    mpValue = value ? value->Clone(false) : nullptr;
}

}  // namespace brik
