#include "Structure/Links/LinkOnValues/LinkOnValuesMaker.h"

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Properties/Properties.h"
#include "Structure/SchemaNames/SchemaNames.h"
#include "Services/Seams/ValueLinkChecks.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"
#include "Interfaces/I_TableEx.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

smart_ptr<I_Property> Find(const I_PropertyContainer* properties, const char16_t* key) {
    return properties ? properties->get_Property(key) : nullptr;
}

I_Field* FieldOf(const smart_ptr<I_Property>& p) {
    smart_ptr<I_Unknown> object = p ? p->get_I_Unknown() : nullptr;
    return object ? QueryInterfaceAs<I_Field>(object.get(), iid::I_Field) : nullptr;
}

FieldArray* FieldsOf(const smart_ptr<I_Property>& p) {
    smart_ptr<I_Unknown> object = p ? p->get_I_Unknown() : nullptr;
    return dynamic_cast<FieldArray*>(object.get());
}

bool IsLoading(I_Database* database) {
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(database, iid::I_SchemaStorable);
    return storable && storable->get_IsLoading();
}

bool IsTemporaryField(I_Field* field) {
    auto* imp = dynamic_cast<Field_Imp*>(field);
    return imp && imp->get_IsTemporary();
}

bool IsSystemTable(I_Table* table) {
    auto* t = dynamic_cast<Table*>(table);
    return t && t->get_IsSystem();
}

}  // namespace

smart_ptr<Link_On_Values> MakeLinkOnValues(I_Database* database, u32 id, const String& name, I_Field* keyField,
                                           I_Field* ptrField, EOnDeletion onDelete, EOnUpdate onUpdate,
                                           bool registered, bool temporary) {
    if (!keyField || !ptrField) throw xFieldError(ERR_FIELD_NOT_FOUND, "");
    if (!IsLoading(database)) {
        CheckValueLinkFields(keyField, ptrField, onDelete, onUpdate, temporary);
        if (!IsGoodLinkName(name)) throw xLinkError(ERR_LINK_BAD_NAME, name.c_str());
        CheckNewLinkName(database, name);
        if (!temporary) {
            I_Table* keyTable = keyField->get_Table();
            I_Table* ptrTable = ptrField->get_Table();
            const bool mixedKinds = IsSystemTable(keyTable) != IsSystemTable(ptrTable);
            if (keyTable->get_IsTemporary() || ptrTable->get_IsTemporary() || IsTemporaryField(keyField) ||
                IsTemporaryField(ptrField) || mixedKinds)
                throw xLinkError(ERR_LINK_TABLES_KIND_NOT_CORRESPONDED, name.c_str());
        }
    }
    return smart_ptr<Link_On_Values>(new Link_On_Values(smart_ptr<I_Database>(database), id, name, keyField, ptrField,
                                                        onDelete, onUpdate, registered, temporary));
}

smart_ptr<I_Link> MakeValueLinkFromProperties(I_Database* database, u32 id, const String& name,
                                              const I_PropertyContainer* properties, bool registered, bool temporary) {
    smart_ptr<I_Property> deletion = Find(properties, u"OnDeletion");
    smart_ptr<I_Property> update = Find(properties, u"OnUpdate");
    const auto onDelete =
        static_cast<EOnDeletion>(deletion ? static_cast<u32>(deletion->get_Long()) : u32(kOnDelete_Restrict));
    const auto onUpdate =
        static_cast<EOnUpdate>(update ? static_cast<u32>(update->get_Long()) : u32(kOnUpdate_Restrict));
    I_Field* key = FieldOf(Find(properties, u"Key"));
    I_Field* ptr = FieldOf(Find(properties, u"Ptr"));
    if (key && ptr) {
        return smart_ptr<I_Link>(
            MakeLinkOnValues(database, id, name, key, ptr, onDelete, onUpdate, registered, temporary).get());
    }
    smart_ptr<I_Property> keysProperty = Find(properties, u"Keys");
    smart_ptr<I_Property> ptrsProperty = Find(properties, u"Ptrs");
    if (!keysProperty || !ptrsProperty)
        throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, " Key and Ptr (Keys and Ptrs)");
    FieldArray* keys = FieldsOf(keysProperty);
    FieldArray* ptrs = FieldsOf(ptrsProperty);
    if (!keys || !ptrs || keys->get_Count() != ptrs->get_Count() || keys->get_Count() == 0) return nullptr;
    if (keys->get_Count() == 1) {
        return smart_ptr<I_Link>(MakeLinkOnValues(database, id, name, (*keys)[0], (*ptrs)[0], onDelete, onUpdate,
                                                  registered, temporary)
                                     .get());
    }
    std::vector<I_Field*> keyFields, ptrFields;
    for (u32 i = 0; i < keys->get_Count(); ++i) {
        I_Field* k = (*keys)[i];
        I_Field* p = (*ptrs)[i];
        if (!k || !p) throw xFieldError(ERR_FIELD_NOT_FOUND, "");
        if (k->get_Table() != (*keys)[0]->get_Table() || p->get_Table() != (*ptrs)[0]->get_Table())
            throw xLinkError(ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES);
        CheckValueLinkFields(k, p, onDelete, onUpdate, temporary);
        keyFields.push_back(k);
        ptrFields.push_back(p);
    }
    return smart_ptr<I_Link>(new Link_On_Values_N(smart_ptr<I_Database>(database), id, name, keyFields, ptrFields,
                                                  onDelete, onUpdate, registered, temporary));
}

ValueLinkItem ReadValueLinkItem(I_Schema* schema, u32 itemId) {
    ValueLinkItem item;
    if (!schema) return item;
    auto row = [&](i32 property) { return schema->GetIntProperty(itemId, property, nullptr); };
    item.name = schema->GetStringProperty(itemId, link_prop::kName, nullptr);
    item.id = row(link_prop::kLinkID);
    item.leftTableID = row(link_prop::kLeftTable);
    item.rightTableID = row(link_prop::kRightTable);
    item.keyFieldID = static_cast<u16>(row(link_prop::kLeftField));
    item.ptrFieldID = static_cast<u16>(row(link_prop::kRightField));
    item.onDelete = static_cast<EOnDeletion>(row(link_prop::kDeletionControl));
    item.onUpdate = static_cast<EOnUpdate>(row(link_prop::kUpdateControl));
    return item;
}

smart_ptr<Link_On_Values> MakeValueLinkFromItem(I_Database* database, const ValueLinkItem& item) {
    if (!database) return nullptr;
    smart_ptr<I_Table> left = database->GetTableByID(item.leftTableID);
    smart_ptr<I_Table> right = database->GetTableByID(item.rightTableID);
    auto* leftEx = left ? QueryInterfaceAs<I_TableEx>(left.get(), iid::I_TableEx) : nullptr;
    auto* rightEx = right ? QueryInterfaceAs<I_TableEx>(right.get(), iid::I_TableEx) : nullptr;
    I_Field* key = leftEx ? leftEx->FindFieldByID(item.keyFieldID) : nullptr;
    I_Field* ptr = rightEx ? rightEx->FindFieldByID(item.ptrFieldID) : nullptr;
    if (!key || !ptr) return nullptr;
    return smart_ptr<Link_On_Values>(new Link_On_Values(smart_ptr<I_Database>(database), item.id, item.name, key, ptr,
                                                        item.onDelete, item.onUpdate, true, false));
}

}  // namespace brik
