#include "Structure/Factories/LinkFactory.h"

#include "Structure/Links/LinkOnValues/Link_On_Temporary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/ValueLinkChecks.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kKindPermanent = 0;
constexpr u32 kKindSystem = 2;

I_Table* TableOf(const smart_ptr<I_Property>& p) {
    smart_ptr<I_Unknown> object = p ? p->get_I_Unknown() : nullptr;
    return object ? QueryInterfaceAs<I_Table>(object.get(), iid::I_Table) : nullptr;
}

// The database checks what it is told only outside the load of its schema.
bool ChecksApply(I_Database* database) {
    auto* storable = database ? QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable) : nullptr;
    return storable && !storable->get_IsLoading();
}

u32 KindOf(const I_Table* table) {
    I_TableStorage* storage = table->get_TableStorage();
    return storage ? storage->get_TableKind() : kKindPermanent;
}

std::string Text(const String& s) { return s.getBufferUtf8() ? std::string(s.getBufferUtf8()) : std::string(); }

Field_Imp* ImpOf(I_Field* field) {
    auto* imp = dynamic_cast<Field_Imp*>(field);
    if (!imp) throw xFieldError(ERR_FIELD_NOT_FOUND, "");
    return imp;
}

[[noreturn]] void ThrowMissingKey(const Field_Imp* ptr, REC_ID r, const Field_Imp* key) {
    throw xLinkError(ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED, Text(ptr->get_Name()), std::to_string(r), Text(key->get_Name()));
}

bool SmallWholeNumbers(const Field_Imp* field) {
    const I_Value* v = field->get_ValuePtr();
    if (!v) return false;
    const VALUE_CATEGORY c = v->get_Category();
    return (c == vcInteger || c == vcUInteger || c == vcDate || c == vcTime) && v->get_ByteLength() <= 4;
}

// Sort key of a value: 1-byte values as they are, wider signed values shifted so that unsigned order
// is the signed order (by 0x7FFFFFFF, as stored files expect; keys and pointers alike).
u32 SortKeyOf(const I_Value* v) {
    const bool isSigned = v->get_Category() == vcInteger;
    if (v->get_ByteLength() <= 1) return isSigned ? static_cast<u32>(static_cast<u8>(v->get_Byte())) : v->get_Byte();
    if (!isSigned) return v->get_ULong();
    return static_cast<u32>(v->get_Long()) + 0x7FFFFFFFu;
}

using valuelink::IdsOf;

}  // namespace

smart_ptr<Binary_Link_Imp> CreateBinaryLinkByProperties(I_Database* database, u32 id, const String& name,
                                                        const I_PropertyContainer* properties, bool temporary,
                                                        bool ordered) {
    smart_ptr<I_Property> leftP = properties ? properties->get_Property(u"LeftTable") : nullptr;
    smart_ptr<I_Property> rightP = properties ? properties->get_Property(u"RightTable") : nullptr;
    if (!leftP || !rightP)
        throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "LeftTable and(or) RightTable");
    if (!properties->get_Property(u"StorageType"))
        throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, "StorageType");
    I_Table* left = TableOf(leftP);
    I_Table* right = TableOf(rightP);
    if (!left || !right) return nullptr;
    if (!temporary && ChecksApply(database)) {
        if (left->get_IsTemporary() || right->get_IsTemporary())
            throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
        const u32 l = KindOf(left);
        const u32 r = KindOf(right);
        if (l == kKindSystem || r == kKindSystem) {
            const u32 otherKind = l == kKindSystem ? r : l;
            if (otherKind == kKindPermanent) throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
            smart_ptr<I_Property> storageKind = properties->get_Property(u"StorageKind");
            if (!storageKind || storageKind->get_Long() == 0)
                throw xLinkError(ERR_LINK_INCONSISTENT_STORAGE_KIND, name.c_str(), u"PERMANENT");
        }
    }
    return CreateBinaryLink(database, id, name, properties, temporary, ordered);
}

void CheckLinkOnValuesFields(I_Field* keyField, I_Field* ptrField, u32 onDelete, u32 onUpdate, bool temporary) {
    if (!keyField || !ptrField) throw xFieldError(ERR_FIELD_NOT_FOUND, "");
    Field_Imp* key = ImpOf(keyField);
    Field_Imp* ptr = ImpOf(ptrField);
    if (!temporary) {
        const std::string p = Text(ptr->get_Name());
        const std::string k = Text(key->get_Name());
        const u32 ptrType = ptr->get_Type();
        if (ptr->get_ValuePtr()->get_Category() != key->get_ValuePtr()->get_Category() || ptrType == kTypeObjectPtr ||
            ptrType == kTypeObjectsPtr)
            throw xLinkError(ERR_LINK_BAD_PTR_TYPE, p, k);
        if (ptr->get_MaxLength() < key->get_MaxLength()) throw xLinkError(ERR_LINK_BAD_PTR_SIZE, p, k);
        if ((onDelete == 1 || onUpdate == 1) && !ptr->get_Nullable()) throw xLinkError(ERR_LINK_PTR_NOT_NULLABLE, p);
        if (!key->get_Identity() && !key->get_Unique()) throw xLinkError(ERR_LINK_KEY_NOT_UNIQUE, k);
        if (!key->get_Identity() && !key->get_Indexed()) throw xLinkError(ERR_LINK_KEY_NOT_INDEXED, k);
        if (!ptr->get_Indexed()) throw xLinkError(ERR_LINK_PTR_NOT_INDEXED, p);
    }
    I_Table* ptrTable = ptr->get_Table();
    I_Table* keyTable = key->get_Table();
    I_TableStorage* ptrStorage = ptrTable ? ptrTable->get_TableStorage() : nullptr;
    if (!ptrStorage || !ptrStorage->get_IsOpen() || ptrStorage->get_RecordCount() == 0) return;
    I_TableStorage* keyStorage = keyTable ? keyTable->get_TableStorage() : nullptr;
    if (keyStorage && keyStorage->get_RecordCount() != 0) return CheckExistingPointers(key, ptr);
    if (ptr->get_Nullable()) {
        const std::vector<REC_ID> withValue = IdsOf(ptr->FindNotNulls(nullptr, 0));
        if (withValue.empty()) return;
        ThrowMissingKey(ptr, withValue.front(), key);
    }
    // A pointer that cannot be NULL holds a value in every record: the first one names none.
    ThrowMissingKey(ptr, ptrStorage->FirstRecID(), key);
}

void CheckExistingPointers(I_Field* keyField, I_Field* ptrField) {
    Field_Imp* key = ImpOf(keyField);
    Field_Imp* ptr = ImpOf(ptrField);
    key->put_Indexed(true);
    ptr->put_Indexed(true);
    const std::vector<REC_ID> pointers = IdsOf(ptr->FindNotNulls(nullptr, 0));
    smart_ptr<I_Value> value = ptr->get_Value()->Clone(false);
    if (SmallWholeNumbers(key) && SmallWholeNumbers(ptr)) {
        // One read of each side, one sort, one binary search per distinct pointer value.
        std::vector<u32> keys;
        smart_ptr<I_Value> keyValue = key->get_Value()->Clone(false);
        for (REC_ID r : IdsOf(key->FindNotNulls(nullptr, 0))) {
            key->ReadValue(r, keyValue.get());
            keys.push_back(SortKeyOf(keyValue.get()));
        }
        std::sort(keys.begin(), keys.end());
        bool first = true;
        u32 previous = 0;
        for (REC_ID r : pointers) {
            ptr->ReadValue(r, value.get());
            const u32 k = SortKeyOf(value.get());
            if (!first && k == previous) continue;
            if (!std::binary_search(keys.begin(), keys.end(), k)) ThrowMissingKey(ptr, r, key);
            first = false;
            previous = k;
        }
        return;
    }
    for (REC_ID r : pointers) {
        ptr->ReadValue(r, value.get());
        if (!key->ValueExists(value, nullptr, nullptr, 0)) ThrowMissingKey(ptr, r, key);
    }
}

smart_ptr<I_Link> CreateLinkOnValues(I_Database* database, u32 id, const String& name, I_Field* keyField,
                                     I_Field* ptrField, u32 onDelete, u32 onUpdate, bool registered, bool temporary) {
    return smart_ptr<I_Link>(MakeLinkOnValues(database, id, name, keyField, ptrField, static_cast<EOnDeletion>(onDelete),
                                              static_cast<EOnUpdate>(onUpdate), registered, temporary)
                                 .get());
}

smart_ptr<I_Link> CreateLinkOnPredicate(I_Database* database, u32 id, const String& name, I_Table* leftTable,
                                        I_Table* rightTable, smart_ptr<I_ENode> predicate) {
    if (ChecksApply(database)) {
        if (!IsGoodLinkName(name)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
        CheckNewLinkName(database, name);
    }
    return smart_ptr<I_Link>(
        new Link_On_Predicate(smart_ptr<I_Database>(database), id, name, leftTable, rightTable, std::move(predicate)));
}

namespace {

void SeamCheck(I_Field* keyField, I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary) {
    CheckLinkOnValuesFields(keyField, ptrField, static_cast<u32>(onDelete), static_cast<u32>(onUpdate), temporary);
}

}  // namespace

void InstallLinkFactoryChecks() { SetValueLinkFieldCheck(&SeamCheck); }

}  // namespace brik
