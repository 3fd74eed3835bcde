#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Localizable.h"
#include "Services/Seams/LinkServices.h"
#include "Sets/I_Set.h"
#include "Values/I_Value.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

constexpr u32 kValueTypeObjectPtr = 30;

}  // namespace

ENode_Pointed_Field::ENode_Pointed_Field(smart_ptr<ENode_Field> fieldNode, smart_ptr<LinkPath> path)
    : ENode(kNode_General), mpFieldNode(std::move(fieldNode)), mpPath(std::move(path)) {}

smart_ptr<I_Node> ENode_Pointed_Field::Clone() const { return nullptr; }

i32 ENode_Pointed_Field::get_Kind() { return kNode_Func; }
i32 ENode_Pointed_Field::get_Type() { return mpFieldNode ? mpFieldNode->get_Type() : kExpr_NULL; }
i32 ENode_Pointed_Field::get_SpecialTag() { return kTag_PointedField; }
i32 ENode_Pointed_Field::get_Level() { return kImmutable; }
bool ENode_Pointed_Field::get_UsesFields() { return true; }

JoinIndex ENode_Pointed_Field::get_JoinIndex() {
    if (mJoinIndex != 0) return JoinIndex{JoinIndex::Kind::SingleTable, mJoinIndex};
    return JoinIndex{JoinIndex::Kind::NoTable, 0};
}

smart_ptr<I_Table> ENode_Pointed_Field::get_Table() { return mpFieldNode ? mpFieldNode->get_Table() : nullptr; }

void ENode_Pointed_Field::put_CurrentRecords(const REC_ID* records) {
    // Without a join position the node is not one of the join's: it keeps its start record.
    if (mJoinIndex == 0 || !records) return;
    mStartRecID = records[mJoinIndex - 1];
}

REC_ID ENode_Pointed_Field::FollowLinks(REC_ID record) {
    REC_ID current = record != 0 ? record : mStartRecID;
    mIsNull = true;
    if (!mpPath) return 0;
    const LinkServices& links = GetLinkServices();
    for (I_Link* link : *mpPath) {
        smart_ptr<I_Set> found = links.findLinked(link, current, links.linkTable(link, 2), links.linkTable(link, 1));
        if (!found) return 0;
        const u32 count = found->get_Count();
        if (count > 1) throw xFieldError(ERR_METHOD_OUT_OF_RANGE, u"->");
        if (count == 0) {
            mIsNull = true;
            return 0;
        }
        mIsNull = false;
        smart_ptr<I_SetIterator> items = found->MakeNewIterator();
        current = items ? items->FirstItem() : 0;
    }
    return current;
}

i32 ENode_Pointed_Field::get_Long(REC_ID record) {
    const REC_ID target = FollowLinks(record);
    if (target == 0 || !mpFieldNode) return 0;
    const i32 value = mpFieldNode->get_Long(target);
    mIsNull = mpFieldNode->get_IsNull();
    return mIsNull ? 0 : value;
}

i64 ENode_Pointed_Field::get_LLong(REC_ID record) {
    const REC_ID target = FollowLinks(record);
    if (target == 0 || !mpFieldNode) return 0;
    const i64 value = mpFieldNode->get_LLong(target);
    mIsNull = mpFieldNode->get_IsNull();
    return mIsNull ? 0 : value;
}

double ENode_Pointed_Field::get_Double(REC_ID record) {
    const REC_ID target = FollowLinks(record);
    if (target == 0 || !mpFieldNode) return 0;
    const double value = mpFieldNode->get_Double(target);
    mIsNull = mpFieldNode->get_IsNull();
    return mIsNull ? 0 : value;
}

char16_t* ENode_Pointed_Field::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    const REC_ID target = FollowLinks(record);
    if (target == 0 || !mpFieldNode) return nullptr;
    char16_t* end = mpFieldNode->get_String(target, buffer, maxChars);
    mIsNull = mpFieldNode->get_IsNull();
    return mIsNull ? nullptr : end;
}

String ENode_Pointed_Field::get_String(REC_ID record, i32 maxChars) {
    const REC_ID target = FollowLinks(record);
    if (target == 0 || !mpFieldNode) return String();
    String text = mpFieldNode->get_String(target, maxChars);
    mIsNull = mpFieldNode->get_IsNull();
    return mIsNull ? String() : text;
}

void ENode_Pointed_Field::ReadRecord(REC_ID record) { mStartRecID = record; }

void ENode_Pointed_Field::CalcLengthClass() {
    mLengthClass = mpFieldNode ? mpFieldNode->get_LengthClass() : kLength_Fixed;
}

u32 ENode_Pointed_Field::CalcStringLength(REC_ID record) {
    mLength = mpFieldNode ? static_cast<i32>(mpFieldNode->CalcStringLength(record)) : 0;
    return static_cast<u32>(mLength);
}

I_Field* ENode_Pointed_Field::FindSingleField() { return mpFieldNode ? mpFieldNode->get_Field() : nullptr; }

I_Field* ENode_Pointed_Field::get_SingleField() { return FindSingleField(); }

I_Collator* ENode_Pointed_Field::get_Collator() {
    if (mCollator) return mCollator;
    I_Field* field = FindSingleField();
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    if (const auto* text = dynamic_cast<const Value_string*>(value.get())) {
        if (I_Localizable* localizable = text->get_Localizable()) mCollator = localizable->get_Collator();
    }
    return mCollator;
}

void* ENode_Pointed_Field::LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) {
    if (!mpPath) return nullptr;
    smart_ptr<I_Set> mapped = MapRecordsAlongPath(std::move(records), *mpPath, true);
    if (!mapped || mapped->get_IsEmpty()) return nullptr;
    smart_ptr<I_Table> table = get_Table();
    return GetLinkServices().lockRecords(table.get(), mapped, wait, mode, true);
}

bool ENode_Pointed_Field::UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) {
    if (!mpPath) return true;
    smart_ptr<I_Set> mapped = MapRecordsAlongPath(std::move(records), *mpPath, true);
    if (!mapped || mapped->get_IsEmpty()) return true;
    smart_ptr<I_Table> table = get_Table();
    return GetLinkServices().unlockRecords(table.get(), mapped, mode, true);
}

smart_ptr<I_Value> ENode_Pointed_Field::get_Value() { return mpFieldNode ? mpFieldNode->get_Value() : nullptr; }

smart_ptr<I_Link> FieldToLink(I_Field* field) {
    if (field && field->get_Type() == kValueTypeObjectPtr) {
        if (auto* link = QueryInterfaceAs<I_Link>(field, iid::I_Link)) return smart_ptr<I_Link>(link);
    }
    if (field) {
        if (smart_ptr<I_Link> link = GetLinkServices().findValuesLink(field)) return link;
    }
    throw xLinkError(ERR_LINK_NOT_FOUND, u"->");
}

smart_ptr<I_Set> MapRecordsAlongPath(smart_ptr<I_Set> records, LinkPath& path, bool forward) {
    const LinkServices& links = GetLinkServices();
    const u32 count = path.get_Count();
    for (u32 i = 0; i < count && records; ++i) {
        I_Link* link = forward ? path[i] : path[count - 1 - i];
        I_Table* second = links.linkTable(link, 2);
        I_Table* first = links.linkTable(link, 1);
        records = forward ? links.findLinkedAsBitSet(link, records, second, first, 1)
                          : links.findLinkedAsBitSet(link, records, first, second, 0);
        if (records && records->get_IsEmpty()) return nullptr;
    }
    return records;
}

}  // namespace brik
