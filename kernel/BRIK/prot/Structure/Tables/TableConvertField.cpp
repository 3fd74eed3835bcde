// A field changes its type: a new field object of the new type takes the old one's place, name,
// position, id and encryption, and on an open database its values, foreign keys and schema rows.
// Every refusal comes first, and the new field's storage is made and filled before anything of the
// old field changes: a failure leaves the table as it was.
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Properties/Properties.h"
#include "Structure/Factories/FieldValueCopy.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FieldObjectMaker.h"
#include "Services/Seams/TableFtsUpkeep.h"
#include "Services/Seams/ValueLinkRekey.h"
#include "Sets/BitSet.h"
#include "Sets/Range.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_ObjectPtr.h"
#include "Structure/Tables/Constraints.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_FldStorage.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Array/Value_Array.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kRecIDType = 28;
constexpr u32 kOIDType = 29;
constexpr u16 kTemporaryFlag = 0x0100;

bool IsTextType(u32 type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

smart_ptr<I_Property> OptionOf(I_PropertyContainer* options, const char16_t* name) {
    return options ? options->get_Property(name) : nullptr;
}

smart_ptr<I_Set> SetOf(const smart_ptr<I_RowSet>& rows) { return rows ? rows->get_Set() : nullptr; }

// Records of the field holding value (a copy of the field's value holder put from text or a number).
void AddMatches(Field_Imp& field, const smart_ptr<I_Value>& value, BitSet& into) {
    smart_ptr<I_Set> found = SetOf(field.FindValue(value, nullptr, 0));
    if (found) into.UnionInPlace(smart_ptr<I_Set const>(found.get()));
}

}  // namespace

// Every stored value of the field must name an identifier of the enumeration (0 .. N, or the empty
// text and the identifiers' texts); NULL passes.
void Table::CheckEnumConversion(Field_Imp& field, I_PropertyContainer* options) const {
    smart_ptr<I_Property> property = OptionOf(options, u"EnumType");
    if (!property || !mStorage) return;
    smart_ptr<I_Unknown> object = property->get_Type() == kPropertyIUnknown ? property->get_I_Unknown() : nullptr;
    auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(object.get(), iid::I_Type_Enumerated);
    const u32 records = get_RecordCount();
    if (!enumerated || records == 0) return;
    const u16 n = enumerated->get_IdentCount();
    if (n == 0) return;
    smart_ptr<I_Set> nulls = SetOf(field.FindNulls(nullptr, 0));
    if (nulls && nulls->get_Count() >= records) return;

    smart_ptr<BitSet> good(new BitSet(get_PhysicalRecordCount()));
    if (IsTextType(field.get_Type())) {
        smart_ptr<I_Value> value = field.get_Value()->Clone(false);
        value->put_String(String(""));
        AddMatches(field, value, *good);
        for (u16 i = 1; i <= n; ++i) {
            value = field.get_Value()->Clone(false);
            value->put_String(enumerated->get_IdentAsString(i));
            AddMatches(field, value, *good);
        }
    } else {
        smart_ptr<I_Value> low = field.get_Value()->Clone(false);
        smart_ptr<I_Value> high = field.get_Value()->Clone(false);
        low->put_Long(0);
        high->put_Long(n);
        smart_ptr<Range> range(new Range(true, smart_ptr<I_Value const>(low.get()), smart_ptr<I_Value const>(high.get()), true));
        smart_ptr<I_Set> found = SetOf(field.FindRange(range, nullptr, 0));
        if (found) good->UnionInPlace(smart_ptr<I_Set const>(found.get()));
    }
    if (nulls) good->UnionInPlace(smart_ptr<I_Set const>(nulls.get()));
    if (good->get_Count() >= records) return;
    smart_ptr<I_Set> all = SelectAllRecords();
    smart_ptr<I_Set> bad = all ? all->Difference(smart_ptr<I_Set const>(good.get())) : nullptr;
    smart_ptr<I_SetIterator> it = bad ? bad->MakeNewIterator() : nullptr;
    if (!it || !it->First()) return;
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValue(**it, value.get());
    auto* type = QueryInterfaceAs<I_Type>(object.get(), iid::I_Type);
    const String typeName = type ? type->get_TypeName() : String();
    throw xValueError(ERR_ENUM_VALUE_INVALID, value->get_String().c_str(), typeName.c_str());
}

smart_ptr<I_Field> Table::ConvertField(smart_ptr<I_Field> field, u32 type, u16 flags,
                                       smart_ptr<I_PropertyContainer> options) {
    GlobalEngineLocker lock;
    CheckEncryptionKey();
    if (!field) return nullptr;
    if (type == kRecIDType || type == kOIDType) return field;
    auto* old = dynamic_cast<Field_Imp*>(field.get());
    if (!old || !mRecord || mRecord->get_FieldPosition(field.get()) <= mSystemFieldState)
        throw xFieldError(ERR_FIELD_NOT_FOUND, field->get_Name().c_str());
    old->CheckEncryptionKey();

    // ---- every refusal before the first change
    if (!old->get_IsMethod() && (OptionOf(options.get(), u"METHOD_TREE") || OptionOf(options.get(), u"METHOD_TEXT")))
        throw xFieldError(ERR_FIELD_CANT_BE_METHOD, old->get_Name().c_str());
    const bool open = mDatabase && mDatabase->get_IsOpen() && mStorage && mStorage->get_IsOpen();
    if (open) CheckEnumConversion(*old, options.get());
    if (type == kTypeArray) {
        smart_ptr<I_Property> itemType = OptionOf(options.get(), u"arrayitemtype");
        if (!itemType) throw xTypeError(ERR_TYPE_NOT_FOUND, u"");
        CheckSupportedArrayTypes(static_cast<u32>(itemType->get_Long()));
        smart_ptr<I_Property> itemCount = OptionOf(options.get(), u"arrayitemcount");
        if (!itemCount) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Zero ArrayItemCount");
        CheckSupportedArraySize(static_cast<u32>(itemCount->get_Long()));
    }
    std::vector<smart_ptr<I_Constraint>> dropped;
    std::vector<smart_ptr<I_Constraint>> keptKeys;
    for (const smart_ptr<I_Constraint>& c : mConstraints) {
        if (!c->get_IsOnField(field.get())) continue;
        const u32 kind = c->get_Kind();
        if (kind > 5) continue;
        if (kind == 1 && c->get_IsCompound()) throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
        if (kind == 3) {
            I_Link* link = c->get_Link();
            const bool stays = link && link->get_IsTemporary() == ((flags & kTemporaryFlag) != 0) &&
                               link->get_Kind() == kRdbLink;
            if (!stays) throw xConstraintError(ERR_CONSTRAINT_RESTRICT_VIOLATION);
            // The link must be able to take the new key field, else nothing can stay consistent.
            if (open && !get_CanRekeyValueLinks()) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Value link key field");
            keptKeys.push_back(c);
            continue;
        }
        if (auto* key = dynamic_cast<DependableFromLink*>(c.get())) key->CheckNoDependents(c->get_Name());
        dropped.push_back(c);
    }
    CheckFieldNotInCompoundIndex(old);
    // Dropping a constraint needs the storage open: refused here rather than half-way.
    if (!dropped.empty()) CheckStorageOpen();
    if (open) CheckNotReadOnly();

    smart_ptr<I_Field> made = MakeFieldObject(old->get_Name(), type);
    auto* next = dynamic_cast<Field_Imp*>(made.get());
    if (!next) return nullptr;

    if (gWarningsMode.get() != 0) {
        String reason("Convert field ");
        reason.append(old->get_Name());
        WarnConsumersAffected(reason);
    } else {
        WarnConsumersAffected(String());
    }

    if (!options || options->get_Count() == 0) options = old->get_Properties();
    next->FinishConvert(this, type, flags, options);
    // Its rows will go under the table's, as a created field's do.
    if (auto* rows = QueryInterfaceAs<I_SchemaStorable>(made.get(), iid::I_SchemaStorable)) {
        auto* parent = static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(this));
        rows->put_ParentStorable(parent);
        rows->put_InheritedState(parent->get_InheritedState());
    }
    // The new values are written under the field's encryption from the first one.
    next->CopyEncryptionFrom(QueryInterfaceAs<I_EncryptableEx>(field.get(), iid::I_EncryptableEx));

    const bool zeroPointers = gOnChangeTypeZeroedObjectPtr && (type == kTypeObjectPtr || old->get_Type() == kTypeObjectPtr);
    if (open) {
        // The new storage is made and filled aside; until it replaces the old one a failure costs
        // only the new files.
        try {
            next->CreateStorageFiles();
            if (zeroPointers) {
                smart_ptr<I_Value> none = next->get_Value()->Clone(false);
                none->put_IsNull(true);
                if (smart_ptr<I_Set> all = SelectAllRecords()) {
                    smart_ptr<I_SetIterator> it = all->MakeNewIterator();
                    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) next->WriteValue(r, none.get());
                }
            } else {
                CopyFieldValues(next, old);
            }
        } catch (...) {
            try {
                if (I_FldStorage* storage = next->get_FldStorage()) storage->ThrowOut();
                // A pointer field registered its link as it was finished: it leaves the lists again.
                if (auto* link = QueryInterfaceAs<I_Link>(made.get(), iid::I_Link)) {
                    UnRegisterLink(link);
                    if (auto* database = QueryInterfaceAs<I_DatabaseEx>(mDatabase, iid::I_DatabaseEx))
                        database->UnregisterLink(link);
                }
                next->OnDatabaseDestroy();
            } catch (...) {
                LogIgnored("dropping a field that could not be converted");
            }
            throw;
        }
    }

    // ---- from here on the conversion is made
    for (const smart_ptr<I_Constraint>& c : dropped) DropConstraint(c.get());
    if (IsTextType(old->get_Type()) && !IsTextType(type)) RemoveConvertedFieldFromFtsIndexes(this, old->get_ID());

    const u16 position = mRecord->get_FieldPosition(field.get());
    next->put_Position(position);
    mRecord->ReplaceField(field.get(), made.get());
    mMethodFields->RemoveItem(field.get());
    if (next->get_IsMethod()) mMethodFields->AddItem(made.get());

    if (open) {
        for (const smart_ptr<I_Constraint>& c : keptKeys) {
            RekeyValueLink(c->get_Link(), field.get(), made.get());
            for (u16 i = 1; i <= c->get_FieldCount(); ++i)
                if (c->get_Field(i) == field.get()) c->put_Field(i, made.get());
        }
        if (old->get_Type() == kTypeObjectPtr && mDatabase)
            if (auto* link = QueryInterfaceAs<I_Link>(field.get(), iid::I_Link)) mDatabase->DropLink(link);
        if (I_FldStorage* storage = old->get_FldStorage()) storage->ThrowOut();
    }
    // The old object lets go of its storage and of the table's record buffer.
    old->OnDatabaseDestroy();
    next->ChangeID(old->get_ID());

    if (open) {
        if (I_Schema* schema = SchemaOwner()) {
            auto* oldRows = QueryInterfaceAs<I_SchemaStorable>(field.get(), iid::I_SchemaStorable);
            auto* newRows = QueryInterfaceAs<I_SchemaStorable>(made.get(), iid::I_SchemaStorable);
            if (get_IsTemporary() || next->get_IsTemporary() || !oldRows || !newRows) {
                schema->AddChange();
            } else {
                schema->RemoveItem(oldRows);
                newRows->Store(false, false);
            }
        }
    }

    UnRegisterChildObject(static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(old)));
    RegisterChildObject(static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(next)));
    // Formulas naming the field compile again and find the new object.
    for (I_Field* f : *mMethodFields) {
        auto* calculated = dynamic_cast<Field_Imp*>(f);
        if (I_Method* method = calculated ? calculated->get_Method() : nullptr) method->Invalidate();
    }
    return made;
}

}  // namespace brik
