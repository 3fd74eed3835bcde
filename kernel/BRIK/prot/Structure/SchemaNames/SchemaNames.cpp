#include "Structure/SchemaNames/SchemaNames.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Interfaces/I_View.h"
#include "Nodes/Functions/FunctionRegistry.h"
#include "Structure/Fields/Dependencies.h"
#include "Interfaces/I_TableEx.h"

namespace brik {

namespace {

// The lookup runs with warnings off; the caller throws after they are back on.
template <class Lookup>
bool FoundQuietly(Lookup lookup) {
    WarningsModeSaver quiet(0);
    return lookup();
}

bool HasTableOrLink(I_Database* database, const String& name) {
    return FoundQuietly([&] { return database->get_Table(name) != nullptr || database->get_Link(name) != nullptr; });
}

bool HasSequence(I_Database* database, const String& name) {
    return FoundQuietly([&] { return database->get_Sequence(name) != nullptr; });
}

bool HasIndex(I_Database* database, const String& name) {
    return FoundQuietly([&] { return database->HasIndexNamed(name); });
}

template <class Taken>
String MakeDefaultName(const char* prefix, i64 number, Taken taken) {
    String name(prefix);
    name.addLLong(number);
    while (taken(name)) name.addLLong(number);
    return name;
}

I_Goods* GoodsOf(I_Type* type) { return type ? QueryInterfaceAs<I_Goods>(type, iid::I_Goods) : nullptr; }

// The description of the type's first consumer; false when it has none.
bool FirstUser(I_Type* type, String& user) {
    I_Goods* goods = GoodsOf(type);
    if (!goods || goods->get_ConsumerCount() == 0) return false;
    I_Consumer* consumer = goods->get_Consumer(1);
    user = consumer ? consumer->get_Description() : String();
    return true;
}

}  // namespace

void CheckNewTableName(I_Database* database, const String& name) {
    if (!database) return;
    if (HasTableOrLink(database, name)) throw xTableError(ERR_TABLE_NAME_NOT_UNIQUE, name.c_str());
    if (gWarningsMode.get() != 0 && FoundQuietly([&] { return database->get_View(name) != nullptr; }))
        LogWarning("Table name is unique but it will be hiden by the view with name ", name.c_str(), true);
}

void CheckNewLinkName(I_Database* database, const String& name) {
    if (database && HasTableOrLink(database, name)) throw xLinkError(ERR_LINK_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewConstraintName(I_Database* database, const String& name) {
    if (database && HasIndex(database, name)) throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewViewName(I_Database* database, const String& name) {
    if (!database) return;
    if (FoundQuietly([&] { return database->get_View(name) != nullptr; }))
        throw xViewError(ERR_VIEW_NAME_NOT_UNIQUE, name.c_str());
    if (gWarningsMode.get() != 0 && FoundQuietly([&] { return database->get_Table(name) != nullptr; }))
        LogWarning("View name is unique but it hides the table with name ", name.c_str(), true);
}

void CheckNewTriggerName(I_Database* database, const String& name) {
    if (database && FoundQuietly([&] { return database->get_Trigger(name) != nullptr; }))
        throw xTriggerError(ERR_TRIGGER_NAME_NOT_UNIQUE, name.c_str());
}

bool IsRoutineNameFree(I_Database* database, const String& name) {
    String lower(name);
    lower.toLower();
    if (GetBuiltinFunctionRegistry().count(lower) != 0) return false;
    if (GetAggregateRegistry().Has(std::u16string(lower.c_str()))) return false;
    if (!database) return false;
    return !FoundQuietly(
        [&] { return database->get_StoredProcedure(lower) != nullptr || database->HasAggregateNamed(lower); });
}

void CheckNewProcedureName(I_Database* database, const String& name) {
    if (!IsRoutineNameFree(database, name)) throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewTypeName(I_Database* database, const String& name) {
    if (database && FoundQuietly([&] { return database->get_Type(name) != nullptr; }))
        throw xTypeError(ERR_TYPE_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewSequenceName(I_Database* database, const String& name) {
    if (database && HasSequence(database, name)) throw xSequenceError(ERR_SEQUENCE_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewFieldName(I_Table* table, const String& name) {
    if (!table) return;
    const bool found = FoundQuietly([&] {
        if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) return ex->FindFieldByName(name) != nullptr;
        const u16 count = table->get_FieldCount();
        for (u16 i = 1; i <= count; ++i) {
            smart_ptr<I_Field> field = table->get_Field(i);
            if (field && field->get_Name().caseCompare(name.c_str(), -1) == 0) return true;
        }
        return false;
    });
    if (found) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
}

void CheckSequenceParameters(const String& name, i64 minimum, i64 maximum, i64 increment, i64 start) {
    if (increment == 0) throw xSequenceError(ERR_SEQUENCE_BAD_INCREMENT_VALUE, name.c_str(), u"0");
    if (minimum > maximum) throw xSequenceError(ERR_SEQUENCE_BOUNDARY_ERROR, name.c_str());
    if (start < minimum || start > maximum) {
        String text;
        text.addLLong(start);
        throw xSequenceError(ERR_SEQUENCE_BAD_START_VALUE, name.c_str(), text.c_str());
    }
}

void CheckTypeNotUsed(I_Type* type) {
    String user;
    if (FirstUser(type, user)) throw xTypeError(ERR_TYPE_IN_USE, type->get_TypeName().c_str(), user.c_str());
}

bool FindDerivedTypeConsumer(I_Database* database, I_Type* type, String& user) {
    if (!type) return true;
    const u32 count = type->get_DerivedTypeCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Type> derived = type->get_DerivedType(i);
        if (!derived) continue;
        if (!FindDerivedTypeConsumer(database, derived.get(), user)) return false;
        if (FirstUser(derived.get(), user)) return false;
    }
    return true;
}

void DropDerivedTypes(I_Database* database, I_Type* type) {
    if (!database || !type) return;
    while (type->get_DerivedTypeCount() > 0) {
        smart_ptr<I_Type> derived = type->get_DerivedType(1);
        if (!derived) return;
        DropDerivedTypes(database, derived.get());
        database->DropType(derived);
        // A drop that leaves the registration would loop for ever.
        if (type->get_DerivedTypeCount() > 0 && type->get_DerivedType(1).get() == derived.get()) return;
    }
}

String TypeCategoryKeyword(I_Type* type) {
    switch (type ? type->get_Category() : 0u) {
        case 1: return String("zcIntegerType");
        case 2: return String("zcUIntegerType");
        case 3: return String("zcRealType");
        case 4: return String("zcStringType");
        case 5: return String("zcDateType");
        case 6: return String("zcTimeType");
        case 7: return String("zcDateTimeType");
        case 8: return String("zcBinaryType");
        case 10: return String("zcCompositeType");
        case 11: {
            auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(type, iid::I_Type_Enumerated);
            const u16 most = enumerated ? enumerated->get_MaxIdentCount() : 0;
            if (most == 255) return String("zcEnumeratedType8");
            if (most == 65535) return String("zcEnumeratedType16");
            return String("zcEnumeratedType");
        }
        case 12: return String("zcMoneyType");
        default: throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
    }
}

String MakeTempLinkName(I_Database* database, int number) {
    return MakeDefaultName("_LNK_", number, [&](const String& n) { return database && HasTableOrLink(database, n); });
}

String MakeLinkName(I_Database* database, int number) {
    return MakeDefaultName("Link_", number, [&](const String& n) { return database && HasTableOrLink(database, n); });
}

String MakeUniqueTmpTableName(I_Database* database, int number) {
    return MakeDefaultName("tmp_table_", number,
                           [&](const String& n) { return database && HasTableOrLink(database, n); });
}

String MakeIndexName(I_Database* database, int number) {
    return MakeDefaultName("Index_", number, [&](const String& n) { return database && HasIndex(database, n); });
}

String MakeSequenceName(I_Database* database, i64 number) {
    return MakeDefaultName("Sequence_", number, [&](const String& n) { return database && HasSequence(database, n); });
}

bool IsValidEnumIdent(const char16_t* ident) {
    if (!ident || !*ident) return false;
    size_t length = 0;
    for (const char16_t* p = ident; *p; ++p, ++length) {
        if (length >= 128) return false;
        switch (*p) {
            case u':':
            case u',':
            case u'"':
            case u'\\':
            case u'\'': return false;
            default: break;
        }
    }
    return true;
}

}  // namespace brik
