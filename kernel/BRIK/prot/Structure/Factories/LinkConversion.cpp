#include "Structure/Factories/LinkConversion.h"

#include <utility>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Locks/GlobalEngineLocker.h"
#include "Structure/Factories/FieldValueCopy.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Interfaces/I_TableEx.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

String Joined(const Link2Ex_Imp* a, const Link2Ex_Imp* b) {
    String s = a->get_LinkName();
    s.append(", ");
    s.append(b->get_LinkName());
    return s;
}

[[noreturn]] void Refuse(u32 code, const String& sources, const String& targets) {
    throw xLinkError(code, sources.c_str(), targets.c_str());
}

bool HasPairs(Link2Ex_Imp* link) {
    RowSetPtr all = link->FindAllLinked(link->get_Table(1), link->get_Table(2), kFromParentToChild);
    return all && !all->get_IsEmpty();
}

std::vector<REC_ID> RecordsOf(I_Table* table) {
    std::vector<REC_ID> records;
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) return records;
    for (REC_ID r = storage->FirstRecID(); r != 0; r = storage->NextRecID()) records.push_back(r);
    return records;
}

using valuelink::IdsOf;

Field_Imp* FieldOf(const smart_ptr<I_Field>& field) {
    auto* imp = dynamic_cast<Field_Imp*>(field.get());
    if (!imp) throw xFieldError(ERR_FIELD_NOT_FOUND);
    return imp;
}

I_LinkOnValues* ValuesOf(Link2Ex_Imp* link) {
    auto* values = QueryInterfaceAs<I_LinkOnValues>(static_cast<I_Link*>(link), iid::I_LinkOnValues);
    if (!values) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link conversion into a link that is not on values");
    return values;
}

Field_Imp* RecIDOf(I_Table* table) {
    auto* ex = table ? QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx) : nullptr;
    return ex ? dynamic_cast<Field_Imp*>(ex->FindFieldByName(String("RecID"))) : nullptr;
}

// The field's index is off while its values are copied and on again on every way out, so that a
// failed copy leaves no key or pointer field unindexed; on the normal way out a field that cannot be
// indexed again fails the copy, after a failed copy the copy's own error is the one that matters.
void CopyIndexedOff(Field_Imp* target, Field_Imp* source) {
    target->put_Indexed(false);
    CleanupGuard indexAgain("indexing a field again after a failed copy", [&] { target->put_Indexed(true); });
    CopyFieldValues(target, source);
    indexAgain.Finish();
}

// Each one-record a's id written into field for the records of table 2 linked to it.
void WriteOneIds(Link2Ex_Imp* source, Field_Imp* field) {
    smart_ptr<I_Table> t1 = source->get_Table(1);
    smart_ptr<I_Table> t2 = source->get_Table(2);
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    for (REC_ID a : RecordsOf(t1.get())) {
        RowSetPtr linked = source->FindLinked(a, t1, t2, kFromParentToChild);
        if (!linked || linked->get_IsEmpty()) continue;
        value->put_ULong(a);
        valuelink::WriteValueToSet(field, linked, value.get());
    }
}

}  // namespace

void CheckLinkConversion(Link2Ex_Imp* source, Link2Ex_Imp* target) {
    if (!source || !target) throw xLinkError(ERR_LINK_CONVERT, "", "");
    const String s = source->get_LinkName();
    const String t = target->get_LinkName();
    if (source == target) Refuse(ERR_LINK_CONVERT, s, t);
    if (source->get_LeftType() != kLinkSide_One) Refuse(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, s, t);
    if (target->get_Table(1).get() != source->get_Table(1).get() ||
        target->get_Table(2).get() != source->get_Table(2).get())
        Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, s, t);
    if (HasPairs(target)) Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, s, t);
}

void CopyLinksToObjectPtr(Link2Ex_Imp* source, Field_Imp* targetField) {
    GlobalEngineLocker lock;
    WriteOneIds(source, targetField);
}

void CopyLinksToValuesLink(Link2Ex_Imp* source, Link2Ex_Imp* target) {
    GlobalEngineLocker lock;
    I_LinkOnValues* values = ValuesOf(target);
    Field_Imp* key = FieldOf(values->get_PrimaryKeyField(1));
    Field_Imp* ptr = FieldOf(values->get_ForeignKeyField(1));
    Field_Imp* recId = RecIDOf(source->get_Table(1).get());
    const String s = source->get_LinkName();
    const String t = target->get_LinkName();
    if (key->get_IsMethod() && key != recId) Refuse(ERR_LINK_CONVERT_TARGET_KEY_METHOD, s, t);
    if (ptr->get_IsMethod()) Refuse(ERR_LINK_CONVERT_TARGET_PTR_METHOD, s, t);
    if (key != recId && recId) CopyIndexedOff(key, recId);
    WriteOneIds(source, ptr);
}

void CopyValuesLinkToValuesLink(Link2Ex_Imp* source, Link2Ex_Imp* target) {
    GlobalEngineLocker lock;
    I_LinkOnValues* from = ValuesOf(source);
    I_LinkOnValues* to = ValuesOf(target);
    Field_Imp* ks = FieldOf(from->get_PrimaryKeyField(1));
    Field_Imp* ps = FieldOf(from->get_ForeignKeyField(1));
    Field_Imp* kt = FieldOf(to->get_PrimaryKeyField(1));
    Field_Imp* pt = FieldOf(to->get_ForeignKeyField(1));
    Field_Imp* recId = RecIDOf(source->get_Table(1).get());
    const String s = source->get_LinkName();
    const String t = target->get_LinkName();
    if (kt->get_IsMethod() && kt != recId) Refuse(ERR_LINK_CONVERT_TARGET_KEY_METHOD, s, t);
    if (pt->get_IsMethod() || pt == ps) Refuse(ERR_LINK_CONVERT_TARGET_PTR_METHOD, s, t);
    if (kt != ks && kt != recId) CopyIndexedOff(kt, ks);
    CopyIndexedOff(pt, ps);
}

void CopyLinksToBinaryLink(Link2Ex_Imp* source, Link2Ex_Imp* target) {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> t1 = source->get_Table(1);
    smart_ptr<I_Table> t2 = source->get_Table(2);
    for (REC_ID a : RecordsOf(t1.get()))
        for (REC_ID b : IdsOf(source->FindLinked(a, t1, t2, kFromParentToChild))) target->LinkRecords({a, b});
}

void CheckLinkConcat(Link2Ex_Imp* first, Link2Ex_Imp* second, Link2Ex_Imp* target) {
    if (!first || !second || !target) throw xLinkError(ERR_LINK_CONVERT, "", "");
    const String s = Joined(first, second);
    const String t = target->get_LinkName();
    if (target->get_LeftType() != kLinkSide_Many || target->get_RightType() != kLinkSide_Many)
        Refuse(ERR_LINK_CONVERT_TARGET_MUSTBE_MM, s, t);
    if (first == second || first == target || second == target) Refuse(ERR_LINK_CONVERT, s, t);
    if (first->get_LeftType() != kLinkSide_One || second->get_LeftType() != kLinkSide_One)
        Refuse(ERR_LINK_CONVERT_SOURCE_LINK_TYPE, s, t);
    if (first->get_Table(2).get() != second->get_Table(2).get())
        Refuse(ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED, s, t);
    I_Table* t1 = target->get_Table(1).get();
    I_Table* t2 = target->get_Table(2).get();
    I_Table* a = first->get_Table(1).get();
    I_Table* b = second->get_Table(1).get();
    if ((t1 == a && t2 != b) || (t1 == b && t2 != a)) Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, s, t);
    if (HasPairs(target)) Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, s, t);
}

void ConcatLinks(Link2Ex_Imp* first, Link2Ex_Imp* second, Link2Ex_Imp* target) {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> a = first->get_Table(1);
    smart_ptr<I_Table> b = second->get_Table(1);
    smart_ptr<I_Table> middle = first->get_Table(2);
    // The outer walk runs over the one-table with more records (the first's on equal counts).
    const bool swapped = a->get_TableStorage()->get_RecordCount() < b->get_TableStorage()->get_RecordCount();
    Link2Ex_Imp* outer = swapped ? second : first;
    Link2Ex_Imp* inner = swapped ? first : second;
    smart_ptr<I_Table> outerTable = swapped ? b : a;
    smart_ptr<I_Table> innerTable = swapped ? a : b;
    for (REC_ID x : RecordsOf(outerTable.get()))
        for (REC_ID m : IdsOf(outer->FindLinked(x, outerTable, middle, kFromParentToChild)))
            for (REC_ID y : IdsOf(inner->FindLinked(m, middle, innerTable, kFromParentToChild)))
                target->LinkRecords(swapped ? LinkedPair{y, x} : LinkedPair{x, y});
}

void CheckLinkSplit(Link2Ex_Imp* source, Link2Ex_Imp* target1, Link2Ex_Imp* target2) {
    if (!source || !target1 || !target2) throw xLinkError(ERR_LINK_CONVERT, "", "");
    const String s = source->get_LinkName();
    const String t = Joined(target1, target2);
    if (source == target1 || source == target2 || target1 == target2) Refuse(ERR_LINK_CONVERT, s, t);
    if (target1->get_Table(2).get() != target2->get_Table(2).get())
        Refuse(ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED, s, t);
    I_Table* s1 = source->get_Table(1).get();
    I_Table* s2 = source->get_Table(2).get();
    I_Table* a1 = target1->get_Table(1).get();
    I_Table* b1 = target2->get_Table(1).get();
    if ((s1 == a1 && s2 != b1) || (a1 == s2 && s1 != b1)) Refuse(ERR_LINK_CONVERT_DIFFERENT_TABLES, s, t);
    if (HasPairs(target1) || HasPairs(target2)) Refuse(ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY, s, t);
}

void SplitLink(Link2Ex_Imp* source, Link2Ex_Imp* target1, Link2Ex_Imp* target2) {
    GlobalEngineLocker lock;
    smart_ptr<I_Table> t1 = source->get_Table(1);
    smart_ptr<I_Table> t2 = source->get_Table(2);
    smart_ptr<I_Table> middle = target1->get_Table(2);
    for (REC_ID a : RecordsOf(t1.get())) {
        for (REC_ID b : IdsOf(source->FindLinked(a, t1, t2, kFromParentToChild))) {
            middle->SetBlank(2);
            const REC_ID t = middle->AddRecord();
            target1->LinkRecords({a, t});
            target2->LinkRecords({b, t});
        }
    }
}

void FillObjectPtrFromValues(Field_Imp* objectPtrField, Field_Imp* keyField, Field_Imp* pointerField) {
    GlobalEngineLocker lock;
    if (!objectPtrField || !keyField || !pointerField) throw xFieldError(ERR_FIELD_NOT_FOUND);
    pointerField->put_Indexed(true);
    I_Table* keyTable = keyField->get_Table();
    I_TableStorage* storage = keyTable ? keyTable->get_TableStorage() : nullptr;
    const u32 count = storage ? storage->get_PhysicalRecordCount() : 0;
    smart_ptr<I_Value> key = keyField->get_Value()->Clone(false);
    smart_ptr<I_Value> id = objectPtrField->get_Value()->Clone(false);
    for (REC_ID i = 1; i <= count; ++i) {
        if (!storage->get_RecordExists(i)) continue;
        keyField->ReadValue(i, key.get());
        RowSetPtr matching = pointerField->FindValueAsArraySet(key, nullptr, 0, 0);
        if (!matching || matching->get_IsEmpty()) continue;
        id->put_ULong(i);
        valuelink::WriteValueToSet(objectPtrField, matching, id.get());
    }
    smart_ptr<I_Value> zero = pointerField->get_Value()->Clone(false);
    zero->put_ULong(0);
    RowSetPtr zeros = pointerField->FindValueAsArraySet(zero, nullptr, 0, 0);
    id->put_ULong(0);
    valuelink::WriteValueToSet(objectPtrField, zeros, id.get());
    if (pointerField->get_Unique()) objectPtrField->put_Unique(true);
}

}  // namespace brik
