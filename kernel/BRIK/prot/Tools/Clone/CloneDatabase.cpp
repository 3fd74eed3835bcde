// The structure side of a database clone and its order of steps; the records, key-value contents
// and link pairs come from the data phase (CloneData.cpp).
#include "Tools/Clone/CloneDatabase.h"

#include <vector>

#include "Files/I_Location.h"
#include "Services/Seams/DatabaseCloning.h"
#include "Indexes/Core/Index_Imp.h"
#include "Interfaces/I_Encryptable.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Localization/I_Localizable.h"
#include "Properties/Properties.h"
#include "Tools/Clone/CloneData.h"
#include "Tools/Clone/TmpFields.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Properties/StoredProperty.h"
#include "Services/Seams/FullTextCatalog.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/KeyValues/I_KeyValueEx.h"
#include "Structure/KeyValues/KeyValue_OnIndex.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"
#include "Structure/Tables/Aggregate.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/QueryStatistics.h"
#include "Interfaces/I_Constraint.h"
#include "Interfaces/I_FldStorage.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

namespace {

Database_imp* DatabaseOf(I_Database* database) {
    auto* own = dynamic_cast<Database_imp*>(database);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CloneDatabase: a database of another kind");
    return own;
}

Table* TableOf(I_Table* table) {
    auto* own = dynamic_cast<Table*>(table);
    if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CloneDatabase: a table of another kind");
    return own;
}

// The target's object of the source's name; the names were made from the source's, so a miss is a
// fault of the clone itself.
Table* TargetTable(Database_imp* target, const String& name) {
    Table* table = dynamic_cast<Table*>(target->FindTable(name));
    if (!table) throw xInternalError(ERR_INTERNAL_ERROR, "CloneDatabase: no target table", name.getBufferUtf8());
    return table;
}

Field_Imp* TargetField(Table* table, const String& name) {
    Field_Imp* field = dynamic_cast<Field_Imp*>(table->FindFieldByName(name));
    if (!field) throw xInternalError(ERR_INTERNAL_ERROR, "CloneDatabase: no target field", name.getBufferUtf8());
    return field;
}

// The method (calculated field) bit of the flags word.
constexpr u16 kMethodFlag = 0x0020;

bool TakesPart(u32 kind) { return kind == kTblPermanent || kind == kTblSystem; }

// The schema's own property set of an object: a field answers its creation properties through
// get_Properties, so its stored ones are asked for by name.
smart_ptr<I_PropertyContainer> StoredSet(I_Unknown* object) {
    if (auto* field = dynamic_cast<Field_Imp*>(object)) return field->get_SchemaProperties();
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(object, iid::I_SchemaStorable);
    return storable ? storable->get_Properties() : nullptr;
}

// Each store of an owner that is not temporary, made again (empty: its pairs come with the data
// phase) by make, with its compression and stored properties.
template <class At, class Make>
void CopyStores(u32 count, At at, Make make) {
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_KeyValue> store = at(i);
        if (!store || store->get_IsTemporary()) continue;
        smart_ptr<I_KeyValue> made = make(store.get());
        made->put_Compressed(store->get_Compressed());
        CopyStoredProperties(store.get(), made.get());
    }
}

// ---------------------------------------------------------------- database-level objects

void CopyDatabaseSettings(Database_imp* source, Database_imp* target) {
    CopyEncryptionKeys(static_cast<I_Database*>(source), static_cast<I_Database*>(target));
    target->put_SchemaVersion(source->get_SchemaVersion());
    target->put_IdentsCaseSensitive(source->get_IdentsCaseSensitive());
    target->put_DateFormat(source->get_DateFormat());
    target->put_DateSep(source->get_DateSep());
    target->put_TimeSep(source->get_TimeSep());
    target->put_CenturyBound(source->get_CenturyBound());
    target->put_KeyDelimiter(source->get_KeyDelimiter());
    CopyLocaleSettings(static_cast<I_Database*>(source), static_cast<I_Database*>(target));
    CopyStoredProperties(static_cast<I_Database*>(source), static_cast<I_Database*>(target));
}

void CopySequences(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_SequenceCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Sequence> from = source->get_Sequence(i);
        if (!from || from->get_IsTemporary()) continue;
        smart_ptr<I_Sequence> made =
            target->CreateSequence(from->get_Name(), from->get_IsAutoDropped() ? 1u : 0u, false, from->get_MinValue(),
                                   from->get_MaxValue(), from->get_IncrementValue(), from->get_IsAutoDropped(),
                                   from->get_StartValue());
        made->put_IsCycled(from->get_IsCycled());
        made->put_Value(from->get_Value());
        CopyStoredProperties(from.get(), made.get());
    }
}

void CopyDatabaseKeyValues(Database_imp* source, Database_imp* target) {
    CopyStores(
        source->get_KeyValueCount(), [&](u32 i) { return source->get_KeyValue(i); },
        [&](I_KeyValue* from) {
            auto* engine = dynamic_cast<KeyValue_OnIndex_imp*>(from);
            if (from->get_Kind() == kKeyValueWithKey && engine)
                return target->CreateKeyValue(from->get_Name(), engine->get_KeyStructure(), 0);
            return target->CreateKeyValue(from->get_Name(), 0);
        });
}

bool CreatableCategory(u32 category) {
    return category == 0 || category == 9 || category == 10 || category == 11 || category == 13;
}

void CopyTypes(Database_imp* source, Database_imp* target) {
    const u16 count = source->get_TypeCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Type> from = source->get_Type(i);
        if (!from || !CreatableCategory(from->get_Category())) continue;
        smart_ptr<I_Type> made = target->CreateType(from->get_TypeName(), from->get_Category());
        made->put_DefaultValue(from->get_DefaultValue());
        made->put_IsFinal(from->get_IsFinal());
        made->put_IsInstantiable(from->get_IsInstantiable());
        auto* fromEnum = QueryInterfaceAs<I_Type_Enumerated>(from.get(), iid::I_Type_Enumerated);
        auto* madeEnum = QueryInterfaceAs<I_Type_Enumerated>(made.get(), iid::I_Type_Enumerated);
        if (fromEnum && madeEnum) {
            madeEnum->put_MaxIdentCount(fromEnum->get_MaxIdentCount());
            const u16 idents = fromEnum->get_IdentCount();
            for (u16 n = 1; n <= idents; ++n) madeEnum->AddIdent(fromEnum->get_IdentAsString(n));
            if (smart_ptr<ArrayOfClasses<String>> locales = fromEnum->get_LocaleList()) {
                for (u32 l = 0; l < locales->get_Count(); ++l) {
                    const String locale = (*locales)[l];
                    ArrayOfClasses<String> texts;
                    for (u16 n = 1; n <= idents; ++n) texts.AddItem(fromEnum->get_LocaleIdentAsString(locale, n));
                    madeEnum->AddLocale(locale, &texts);
                }
            }
        }
        CopyStoredProperties(from.get(), made.get());
    }
    // Bases and derived types by position: the target's types stand in the source's order.
    for (u16 j = 1; j <= count; ++j) {
        smart_ptr<I_Type> from = source->get_Type(j);
        smart_ptr<I_Type> to = target->get_Type(j);
        if (!from || !to) continue;
        if (smart_ptr<I_Type> base = from->get_BaseType())
            if (smart_ptr<I_Type> own = target->get_Type(base->get_TypeName())) to->RegisterBaseType(own.get());
        const u32 derived = from->get_DerivedTypeCount();
        for (u32 d = 1; d <= derived; ++d)
            if (smart_ptr<I_Type> child = from->get_DerivedType(d))
                if (smart_ptr<I_Type> own = target->get_Type(child->get_TypeName())) to->RegisterDerivedType(own.get());
    }
}

void CopyIndexStyles(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_IndexStyleCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_IndexStyle> from = source->get_IndexStyle_ByIndex(i);
        if (!from) continue;
        smart_ptr<I_IndexStyle> made = target->CreateIndexStyle(from->get_Name(), false);
        auto* fromSet = QueryInterfaceAs<I_PropertyContainer>(from.get(), iid::I_PropertyContainer);
        auto* madeSet = QueryInterfaceAs<I_PropertyContainer>(made.get(), iid::I_PropertyContainer);
        if (fromSet && madeSet)
            for (u32 p = 1; p <= fromSet->get_Count(); ++p) madeSet->Add(fromSet->get_Property(p));
        CopyStoredProperties(from.get(), made.get());
    }
}

// ---------------------------------------------------------------- tables

void CopyConstraints(Table* from, Table* to) {
    const u16 count = from->get_ConstraintCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Constraint> constraint = from->get_Constraint(i);
        if (!constraint) continue;
        const u32 kind = constraint->get_Kind();
        if (kind != 0 && kind != 2) continue;
        smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
        if (kind == 0) {
            I_Field* first = constraint->get_Field(1);
            if (!first) continue;
            properties->Add(smart_ptr<I_Property>(
                new Prop_PrimaryKey(smart_ptr<I_Field>(TargetField(to, first->get_Name())))));
        } else {
            const auto* check = dynamic_cast<const Constraint_Check_Imp*>(constraint.get());
            if (!check) continue;
            properties->Add(smart_ptr<I_Property>(new PropertyString(u"METHOD_TEXT", check->get_ExpressionText())));
        }
        to->CreateConstraint(constraint->get_Name(), kind, constraint->get_IsTemporary(), properties);
    }
}

void CopyCompoundIndexes(Table* from, Table* to) {
    const u32 count = from->get_IndexCount();
    for (u32 i = 1; i <= count; ++i) {
        Index_Imp* index = from->get_Index(i);
        if (!index) continue;
        std::vector<I_Field*> fields;
        const u16 n = index->get_FieldCount();
        for (u16 f = 1; f <= n; ++f)
            if (I_FieldEx* field = index->get_Field(f)) fields.push_back(TargetField(to, field->get_Name()));
        to->CreateIndex(index->get_Name(), fields, index->get_IsUnique());
    }
}

void CopyFullTextIndexes(Table* from, Table* to) {
    if (!from->get_TableStorage()) throw xInternalError(ERR_INTERNAL_ERROR, "FTS catalog: no table storage");
    const std::vector<FtsCatalogEntry> catalog = LoadFullTextCatalog(from);
    if (catalog.empty()) return;
    for (const FtsCatalogEntry& entry : catalog) {
        std::vector<I_Field*> fields;
        for (u16 id : entry.fieldIds) {
            smart_ptr<I_Field> source = from->GetFieldByID(id);
            if (!source) continue;
            fields.push_back(TargetField(to, source->get_Name()));
        }
        CreateFullTextIndex(to, fields, entry.name, entry.options);
    }
}

void CopyTableKeyValues(Table* from, Table* to) {
    CopyStores(
        from->get_KeyValueCount(), [&](u32 i) { return from->get_KeyValueAt(i); },
        [&](I_KeyValue* store) { return to->CreateKeyValue(store->get_Name(), 0); });
}

std::vector<Table*> TablesTakingPart(Database_imp* source) {
    std::vector<Table*> tables;
    const u32 count = source->get_TableCount();
    for (u32 i = 1; i <= count; ++i) {
        Table* table = dynamic_cast<Table*>(source->GetTableAt(i));
        if (table && TakesPart(table->get_TableKind())) tables.push_back(table);
    }
    return tables;
}

void CopyTables(Database_imp* source, Database_imp* target) {
    const std::vector<Table*> tables = TablesTakingPart(source);
    for (Table* from : tables) {
        smart_ptr<I_Table> made = target->CreateTable(from->get_Name(), from->get_TableKind(), kStorage_Default, 1);
        I_Table* own = from;
        CopyLocaleSettings(own, made.get());
        CopyStoredProperties(own, made.get());
        CopyEncryptionKeys(own, made.get());
    }
    for (Table* from : tables) {
        Table* to = TargetTable(target, from->get_Name());
        CopyTableFields(from, to, false);
        CopyConstraints(from, to);
        CopyCompoundIndexes(from, to);
        CopyFullTextIndexes(from, to);
        CopyTableKeyValues(from, to);
    }
    target->Flush();
}

// ---------------------------------------------------------------- views, links, routines

void CopyViews(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_ViewCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_View> from = source->get_View(i);
        if (!from) continue;
        smart_ptr<I_View> made = target->CreateView(from->get_Name(), from->get_Text(), nullptr, nullptr,
                                                    from->get_IsTemporary());
        CopyStoredProperties(from.get(), made.get());
    }
}

void CopyLinkKeyValues(Binary_Link_Imp* from, I_Link* made) {
    auto* to = dynamic_cast<Binary_Link_Imp*>(made);
    if (!to) return;
    CopyStores(
        from->get_KeyValueCount(), [&](u32 i) { return from->get_KeyValue(i); },
        [&](I_KeyValue* store) { return to->CreateKeyValue(store->get_Name(), 0); });
}

// An object-pointer field's link came with the field; with data its values are rewritten through a
// temporary pointer field.
void PrepareObjectPtr(Database_imp* target, ZObjectPtr* link, bool copyData) {
    if (!copyData) return;
    I_Table* owner = link->get_Table(2).get();
    if (!owner) return;
    Field_Imp* field = TargetField(TargetTable(target, owner->get_Name()), link->Field_Imp::get_Name());
    smart_ptr<I_FieldEx> tmp = CreateTmpFieldsForObjectPtr(smart_ptr<I_FieldEx>(field));
    field->put_UserPointer(tmp.get());
}

smart_ptr<I_Link> CreateBinaryLink(Database_imp* target, Binary_Link_Imp* from, bool copyData) {
    Table* left = TargetTable(target, from->get_Table(1)->get_Name());
    Table* right = TargetTable(target, from->get_Table(2)->get_Name());
    const bool system = from->get_StorageKind() == kLinkStorage_System;
    smart_ptr<I_PropertyContainer> properties = Create_Binary_Link_Properties(
        smart_ptr<I_Table>(left), smart_ptr<I_Table>(right), from->get_LeftType(), from->get_RightType(),
        from->get_OnDelete(), kStorage_Default, system ? kLinkStorage_System : static_cast<ELinkStorageKind>(0));
    if (copyData || system) {
        GetOrCreateTmpKeyField(smart_ptr<I_Table>(left));
        GetOrCreateTmpKeyField(smart_ptr<I_Table>(right));
    }
    // An ordered link keeps its order: it is made as the ordered kind.
    const u32 kind = from->get_IsOrdered() ? kBinaryWithOrderLink : kBinaryLink;
    return target->CreateLink(from->get_LinkName(), kind, properties.get(), false, 1);
}

smart_ptr<I_Link> CreateValuesLink(Database_imp* target, Link_On_Values* from, bool copyData) {
    Field_Imp* key = from->get_KeyFieldImp();
    Field_Imp* ptr = from->get_PtrFieldImp();
    Table* keyTable = TargetTable(target, key->get_Table()->get_Name());
    Table* ptrTable = TargetTable(target, ptr->get_Table()->get_Name());
    Field_Imp* targetKey = TargetField(keyTable, key->get_Name());
    Field_Imp* targetPtr = TargetField(ptrTable, ptr->get_Name());
    smart_ptr<I_PropertyContainer> properties = Create_ForeignKey_Properties(
        smart_ptr<I_Field>(targetKey), smart_ptr<I_Field>(targetPtr), from->get_OnDelete(), from->get_OnUpdate());
    if (copyData && key->get_Identity()) {
        smart_ptr<I_FieldEx> tmpKey = GetOrCreateTmpKeyField(smart_ptr<I_Table>(keyTable));
        smart_ptr<I_FieldEx> tmpPtr = CreateTmpPtrField(smart_ptr<I_FieldEx>(targetPtr), tmpKey);
        targetPtr->put_UserPointer(tmpPtr.get());
    }
    return target->CreateLink(from->get_LinkName(), kRdbLink, properties.get(), false, 1);
}

// A link on values over several fields: the same pairing on the target's fields of the same names.
smart_ptr<I_Link> CreateValuesLinkN(Database_imp* target, Link_On_Values_N* from) {
    smart_ptr<FieldArray> keys(new FieldArray());
    smart_ptr<FieldArray> ptrs(new FieldArray());
    for (const smart_ptr<I_Field>& key : from->get_KeyFields())
        keys->AddItem(smart_ptr<I_Field>(TargetField(TargetTable(target, key->get_Table()->get_Name()), key->get_Name())));
    for (const smart_ptr<I_Field>& ptr : from->get_PtrFields())
        ptrs->AddItem(smart_ptr<I_Field>(TargetField(TargetTable(target, ptr->get_Table()->get_Name()), ptr->get_Name())));
    smart_ptr<I_PropertyContainer> properties =
        Create_ForeignKey_Properties(keys, ptrs, from->get_OnDelete(), from->get_OnUpdate());
    return target->CreateLink(from->get_LinkName(), kRdbLink, properties.get(), false, 1);
}

void CopyLinks(Database_imp* source, Database_imp* target, bool copyData) {
    const u32 count = source->get_LinkCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Link> from = source->get_Link(i);
        if (!from) continue;
        smart_ptr<I_Link> made;
        if (auto* pointer = dynamic_cast<ZObjectPtr*>(from.get())) {
            PrepareObjectPtr(target, pointer, copyData);
            continue;
        }
        if (auto* binary = dynamic_cast<Binary_Link_Imp*>(from.get())) {
            made = CreateBinaryLink(target, binary, copyData);
        } else if (auto* values = dynamic_cast<Link_On_Values*>(from.get())) {
            made = CreateValuesLink(target, values, copyData);
        } else if (auto* several = dynamic_cast<Link_On_Values_N*>(from.get())) {
            made = CreateValuesLinkN(target, several);
        } else {
            // Kinds the clone has no properties for: the database refuses a link without them.
            made = target->CreateLink(from->get_LinkName(), from->get_Kind(), nullptr, false, 1);
        }
        CopyStoredProperties(from.get(), made.get());
        if (auto* binary = dynamic_cast<Binary_Link_Imp*>(from.get())) CopyLinkKeyValues(binary, made.get());
    }
    target->Flush();
}

void CopyProcedures(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_ProcedureCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_StoredProcedure> from = source->get_StoredProcedure(i);
        if (!from) continue;
        smart_ptr<I_StoredProcedure> made =
            target->CreateStoredProcedure(from->get_Name(), from->get_Text(), String(), from->get_Language());
        made->put_IsUDF(from->get_IsUDF());
        made->put_DeterministicLevel(from->get_DeterministicLevel());
        made->put_UDFResultLength(from->get_UDFResultLength());
        CopyStoredProperties(from.get(), made.get());
    }
}

smart_ptr<UDF_Aggr_Description> CloneDescription(const UDF_Aggr_Description* from) {
    if (!from) return nullptr;
    smart_ptr<AggrDefElements> elements(new AggrDefElements());
    if (const smart_ptr<AggrDefElements>& own = from->get_Elements())
        for (u32 i = 0; i < own->get_Count(); ++i)
            if (AggrDefElement* element = (*own)[i])
                elements->AddItem(smart_ptr<AggrDefElement>(new AggrDefElement(element->mName, element->mValue)));
    smart_ptr<UDF_Aggr_Description> made(new UDF_Aggr_Description(from->get_Name(), elements));
    made->mParams.SFUNC = from->mParams.SFUNC;
    made->mParams.STYPE = from->mParams.STYPE;
    made->mParams.INITCOND = from->mParams.INITCOND;
    made->mParams.RTYPE = from->mParams.RTYPE;
    made->mParams.FINALFUNC = from->mParams.FINALFUNC;
    made->mParams.ArgsDescription = from->mParams.ArgsDescription;
    made->mParams.FuncDescription = from->mParams.FuncDescription;
    return made;
}

void CopyAggregates(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_UDF_AggrCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_UDF_Aggr> from = source->get_UDF_Aggr(i);
        if (!from) continue;
        const auto* own = dynamic_cast<const UDF_Aggr*>(from.get());
        smart_ptr<I_UDF_Aggr> made = target->CreateUDF_Aggr(
            from->get_Name(), from->get_Text(), CloneDescription(own ? own->get_DescriptionAsDefined().get() : nullptr));
        CopyStoredProperties(from.get(), made.get());
    }
}

void CopyTriggers(Database_imp* source, Database_imp* target) {
    const u32 count = source->get_TriggerCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Trigger> from = source->get_Trigger(i);
        if (!from) continue;
        // The target's subject of the same name; a trigger whose subject is gone is not made.
        I_Table* table = nullptr;
        smart_ptr<I_View> view;
        smart_ptr<I_Link> link;
        bool forEachRow = false;
        switch (from->get_SubjectKind()) {
            case kTriggerOnTable: {
                smart_ptr<I_Table> subject = from->get_SubjectTable();
                if (!subject) continue;
                table = TargetTable(target, subject->get_Name());
                forEachRow = from->get_ForEachRow();
                break;
            }
            case kTriggerOnView: {
                smart_ptr<I_View> subject = from->get_SubjectView();
                if (!subject) continue;
                view = target->get_View(subject->get_Name());
                forEachRow = from->get_ForEachRow();
                break;
            }
            case kTriggerOnLink: {
                smart_ptr<I_Link> subject = from->get_SubjectLink();
                if (!subject) continue;
                link = target->get_Link(subject->get_LinkName());
                break;
            }
            case kTriggerOnDatabase: break;
            default: continue;
        }
        smart_ptr<I_Trigger> made =
            target->CreateTrigger(from->get_Name(), table, view.get(), link.get(), forEachRow, from->get_Text(),
                                  from->get_IsEnabled(), from->get_ActionTime(), from->get_Events());
        if (made) CopyStoredProperties(from.get(), made.get());
    }
}

String PathOf(Database_imp* database) {
    smart_ptr<I_Location> location = database->get_Location();
    return location ? location->get_Path() : database->get_Name();
}

}  // namespace

// ---------------------------------------------------------------- the clone

void CloneDatabase(smart_ptr<I_Database> sourceRef, smart_ptr<I_Database> targetRef, bool copyData,
                   bool sourceWasOpen, bool targetWasOpen) {
    Database_imp* source = DatabaseOf(sourceRef.get());
    Database_imp* target = DatabaseOf(targetRef.get());
    // A target with tables would mix two schemas: it is refused before anything is written.
    if (target->get_TableCount() != 0) throw xDBError(ERR_DATABASE_ALREADY_EXISTS, PathOf(target).c_str());

    CopyDatabaseSettings(source, target);
    CopySequences(source, target);
    CopyDatabaseKeyValues(source, target);
    CopyTypes(source, target);
    CopyIndexStyles(source, target);
    CopyTables(source, target);
    CopyViews(source, target);
    CopyLinks(source, target, copyData);
    CopyProcedures(source, target);
    CopyAggregates(source, target);

    CloneLosses losses;
    try {
        CopyCloneData(source, target, copyData, losses);
    } catch (...) {
        // The data phase has put its switches back; what it copied stays, and the triggers and the
        // key-value contents still follow before its error passes on.
        CopyTriggers(source, target);
        CopyDatabaseKeyValueContents(source, target, losses);
        throw;
    }
    CopyTriggers(source, target);
    CopyDatabaseKeyValueContents(source, target, losses);
    // Query monitoring is a setting the clone does not carry; its statistics table came over with
    // the system tables and goes again.
    if (QueryStatisticsMonitored(static_cast<I_Database*>(target))) {
        u32 state = 0;
        SetQueryStatisticsMonitored(static_cast<I_Database*>(target), false, state);
    }
    target->Flush();

    if (!sourceWasOpen) source->Close();
    if (!targetWasOpen) target->Close();
    // A best-effort copy that skipped anything must not pass for a whole clone.
    if (losses.skipped != 0) throw xDBError(ERR_DB_ERROR);
}

// ---------------------------------------------------------------- fields

namespace {

// An object-pointer field's creation properties on the target: its rule, its link's name, the
// target's table of its target's name, and its link part's properties but those three.
smart_ptr<I_PropertyContainer> PointerProperties(ZObjectPtr* pointer, Database_imp* targetDb) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(pointer->get_OnDelete())));
    properties->Add(smart_ptr<I_Property>(new Prop_LinkName(pointer->get_LinkName())));
    if (smart_ptr<I_Table> target = pointer->get_Target())
        properties->Add(
            smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(TargetTable(targetDb, target->get_Name())))));
    if (smart_ptr<I_PropertyContainer> own = pointer->get_Properties()) {
        for (u32 p = 1; p <= own->get_Count(); ++p) {
            smart_ptr<I_Property> property = own->get_Property(p);
            const String& name = property->get_Name();
            const char16_t first = name.isEmpty() ? u'\0' : name[0];
            if (first != u'L' && first != u'O' && first != u'T') properties->Add(property);
        }
    }
    return properties;
}

// Any other field's: its own (none for an identity field), without the formula when methods are
// dropped (flags lose the method bit then), an enumerated type swapped for the target's of its name.
smart_ptr<I_PropertyContainer> PlainProperties(Field_Imp* field, Database_imp* targetDb, bool dropMethods,
                                               u16& flags) {
    smart_ptr<I_PropertyContainer> properties;
    if (!field->get_Identity()) properties = field->get_Properties();
    if (dropMethods && field->get_IsMethod()) {
        if (properties) {
            properties->Remove(u"METHOD_TEXT");
            properties->Remove(u"METHOD_TREE");
        }
        flags = static_cast<u16>(flags & ~kMethodFlag);
    }
    const u32 type = field->get_Type();
    if ((type != kTypeEnum8 && type != kTypeEnum16) || !properties) return properties;
    if (smart_ptr<I_Property> enumType = properties->get_Property(u"EnumType")) {
        auto* sourceType = QueryInterfaceAs<I_Type>(enumType->get_I_Unknown().get(), iid::I_Type);
        smart_ptr<I_Type> own = sourceType ? targetDb->get_Type(sourceType->get_TypeName()) : nullptr;
        auto* ownEnum = QueryInterfaceAs<I_Type_Enumerated>(own.get(), iid::I_Type_Enumerated);
        properties->Remove(u"EnumType");
        if (ownEnum) properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Type_Enumerated>(ownEnum))));
    }
    return properties;
}

}  // namespace

void CopyTableFields(I_Table* sourceTable, I_Table* targetTable, bool dropMethods) {
    Table* from = TableOf(sourceTable);
    Table* to = TableOf(targetTable);
    Database_imp* targetDb = DatabaseOf(to->get_Database());
    const u16 count = from->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        auto* field = dynamic_cast<Field_Imp*>(from->get_Field(i).get());
        if (!field) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CopyTableFields: a field of another kind");
        u16 flags = field->get_FldStorage()->get_Flags();
        auto* pointer = dynamic_cast<ZObjectPtr*>(field);
        smart_ptr<I_PropertyContainer> properties = pointer ? PointerProperties(pointer, targetDb)
                                                            : PlainProperties(field, targetDb, dropMethods, flags);
        if (!field->get_IndexName().isEmpty()) {
            if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
            properties->Add(smart_ptr<I_Property>(new PropertyString(u"INDEX_NAME", field->get_IndexName())));
        }
        smart_ptr<I_Field> made = to->CreateField(field->get_Name(), field->get_Type(), flags, properties);
        auto* own = dynamic_cast<Field_Imp*>(made.get());
        if (!own) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "CopyTableFields: a field of another kind");
        if (smart_ptr<I_Value> value = field->get_DefaultValue()) own->put_DefaultValue(value->Clone());
        if (!field->get_DefaultExpression().isEmpty()) own->put_DefaultExpression(field->get_DefaultExpression());
        CopyLocaleSettings(static_cast<I_FieldEx*>(field), static_cast<I_FieldEx*>(own));
        CopyStoredProperties(static_cast<I_FieldEx*>(field), static_cast<I_FieldEx*>(own));
        CopyEncryptionKeys(static_cast<I_FieldEx*>(field), static_cast<I_FieldEx*>(own));
    }
}

// ---------------------------------------------------------------- settings of one object

void CopyEncryptionKeys(I_Unknown* source, I_Unknown* target) {
    auto* from = QueryInterfaceAs<I_EncryptableEx>(source, iid::I_EncryptableEx);
    auto* to = QueryInterfaceAs<I_EncryptableEx>(target, iid::I_EncryptableEx);
    if (!from || !to) return;
    // The key objects are shared; a target already under keys of its own keeps them.
    if (from->get_IsStructureEncrypted() && !to->get_IsStructureEncrypted())
        to->EncryptStructureWith(from->get_StructureEncryptor(), from->get_StructureDecryptor());
    if (from->get_IsEncryptionRoot() && from->get_Encryptor() && !to->get_IsEncrypted())
        to->EncryptWith(from->get_Encryptor(), from->get_Decryptor());
}

void CopyLocaleSettings(I_Unknown* source, I_Unknown* target) {
    auto* from = QueryInterfaceAs<I_Localizable>(source, iid::I_Localizable);
    auto* to = QueryInterfaceAs<I_Localizable>(target, iid::I_Localizable);
    if (!from || !to || !from->get_HasOwnSettings()) return;
    if (from->get_HasOwnLocale()) to->put_LocaleName(from->get_LocaleName());
    if (from->get_HasOwnCollationAttributes())
        for (i32 a = 0; a < 8; ++a) to->put_CollationAttribute(a, from->get_CollationAttribute(a));
    to->put_IOEncoding(from->get_IOEncoding());
}

void CopyStoredProperties(I_Unknown* source, I_Unknown* target) {
    smart_ptr<I_PropertyContainer> from = StoredSet(source);
    auto* owner = QueryInterfaceAs<I_SchemaStorable>(target, iid::I_SchemaStorable);
    if (!from || !owner || from->get_Count() == 0) return;
    smart_ptr<I_PropertyContainer> to = StoredSet(target);
    if (!to) return;
    for (u32 i = 1; i <= from->get_Count(); ++i) {
        smart_ptr<I_Property> property = from->get_Property(i);
        if (!property) continue;
        smart_ptr<StoredProperty> made(new StoredProperty(property->get_Name()));
        to->Add(smart_ptr<I_Property>(made.get()));
        made->put_String(property->get_String());
        made->put_ParentStorable(owner);
        made->put_Schema(owner->get_Schema());
        made->Store(false, false);
    }
}

void InstallDatabaseCloner() { SetDatabaseCloner(&CloneDatabase); }

}  // namespace brik
