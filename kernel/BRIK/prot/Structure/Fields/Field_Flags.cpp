// Field flags (nullable, indexed, unique, hashed index) with the kernel's refusals and warnings,
// index upkeep on record writes, and the maintenance operations.
#include "Structure/Fields/Field_Imp.h"

#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Indexes/Core/I_Index.h"
#include "Interfaces/I_Database.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Properties/Properties.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Services/Logs/KernelLogs.h"
#include "Structure/Properties/StoredProperty.h"
#include "Services/Seams/FieldConstraints.h"
#include "Streams/Streams.h"
#include "Interfaces/I_TableEx.h"
#include "Structure/Tables/SchemaItems.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik {

namespace {

constexpr i32 kFlagPropNullable = 73;
constexpr i32 kFlagPropIndexed = 74;
constexpr i32 kFlagPropUnique = 75;
constexpr i32 kFlagPropIndexHashed = 98;

// The table answers whether it is indirect (built over another table's records).
bool IsIndirectTable(I_Table* table) {
    auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx);
    (void)ex;
    // Only base tables exist so far.
    return false;
}

}  // namespace

String Field_Imp::WarningName() const {
    String text("Field ");
    text.append(get_AffectedName());
    return text;
}

void Field_Imp::Warn(const char* title, const char* sentence) const {
    if (!WarningsOn()) return;
    String text = WarningName();
    text.append(sentence);
    LogWarning(title, text.c_str());
}

smart_ptr<I_Unknown> Field_Imp::FindFieldConstraint(u32 kind) const {
    I_Table* table = get_Table();
    return table ? FindTableFieldConstraint(table, const_cast<Field_Imp*>(this), kind) : nullptr;
}

// ---------------------------------------------------------------- setters

void Field_Imp::put_Nullable(bool nullable) {
    GlobalEngineLocker lock;
    if (!mStorage || nullable == HasFlags(kFldNullable)) return;
    CheckPersistWritable();
    if (nullable) {
        if (get_FlagsAlwaysOFF() & 0x0001) {
            Warn("Set nullable ignored", " can not be nullable.");
            return;
        }
        if (FindFieldConstraint(kConstraintPrimaryKey)) return;
        mStorage->MakeNullable();
    } else {
        if (get_FlagsAlwaysON() & 0x0001) {
            Warn("Drop nullable ignored", " must be always nullable.");
            return;
        }
        if (FindFieldConstraint(kConstraintForeignKey) && DoFindNulls(nullptr, 0)) return;
        mStorage->MakeNotNullable();
    }
    RecreateValues();
    PersistInt(kFlagPropNullable, nullable ? 1 : 0);
}

void Field_Imp::put_Indexed(bool indexed) {
    GlobalEngineLocker lock;
    if (!mStorage || indexed == get_Indexed()) return;
    CheckPersistWritable();
    if (indexed) WarnDeterminism(false);
    I_Table* table = get_Table();
    if (IsIndirectTable(table)) {
        if (indexed) {
            if (get_FlagsAlwaysOFF() & 0x0002) {
                Warn("Set indexed ignored", " can not be indexed.");
                return;
            }
            mStorage->MakeIndexed();
        } else {
            mStorage->MakeNotIndexed();
        }
        return;
    }
    if (indexed) {
        if (get_FlagsAlwaysOFF() & 0x0002) {
            Warn("Set indexed ignored", " can not be indexed.");
            return;
        }
        AddTableConstraint(table, String(), kConstraintIndex, 0, table && table->get_IsTemporary(),
                           MakeFieldConstraintProperties(kConstraintIndex, this));
        CommonIndexedEnding(true);
        return;
    }
    if (get_FlagsAlwaysON() & 0x0002) {
        Warn("Drop indexed ignored", " must be always indexed.");
        return;
    }
    if (smart_ptr<I_Unknown> constraint = FindFieldConstraint(kConstraintIndex)) {
        RemoveTableConstraint(table, constraint.get());
        CommonIndexedEnding(false);
        return;
    }
    if (get_Unique()) {
        mIndexKeptForUnique = 1;
        Warn("Drop indexed suspended", " is still indexed because of Unique or PK constraint. ");
        return;
    }
    SetIndexedFlag(false);
    CommonIndexedEnding(false);
}

void Field_Imp::CommonIndexedEnding(bool indexed) {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (get_ItemID() == 0 || !db || !db->get_IsOpen() || get_IsLoading()) return;
    PersistInt(kFlagPropIndexed, indexed ? 1 : 0);
    smart_ptr<I_PropertyContainer> properties = get_SchemaProperties();
    smart_ptr<I_Property> forced = properties ? properties->get_Property(u"FORCE_INDEXED") : nullptr;
    if (!forced) return;
    if (get_IsTemporary()) {
        if (smart_ptr<I_Schema> schema = get_Schema()) schema->AddChange();
        return;
    }
    properties->Remove(forced);
    if (auto* stored = QueryInterfaceAs<I_SchemaStorable>(forced.get(), iid::I_SchemaStorable))
        if (smart_ptr<I_Schema> schema = get_Schema()) schema->RemoveItem(stored);
}

void Field_Imp::put_Unique(bool unique) {
    GlobalEngineLocker lock;
    if (!mStorage || unique == get_Unique()) return;
    CheckPersistWritable();
    I_Table* table = get_Table();
    if (unique) {
        if (get_FlagsAlwaysOFF() & 0x0004) {
            Warn("Set unique ignored", " can not be unique.");
            return;
        }
        WarnDeterminism(true);
        AddTableConstraint(table, String(), kConstraintUnique, 0, table && table->get_IsTemporary(),
                           MakeFieldConstraintProperties(kConstraintUnique, this));
    } else {
        if (get_FlagsAlwaysON() & 0x0004) {
            Warn("Drop unique ignored", " must be always unique.");
            return;
        }
        if (smart_ptr<I_Unknown> constraint = FindFieldConstraint(kConstraintUnique))
            RemoveTableConstraint(table, constraint.get());
        // A field made unique by its creation flags has no constraint to take the flag with it; left
        // set, the field would stay unique while its row says it is not.
        else
            SetUniqueFlag(false);
    }
    PersistInt(kFlagPropUnique, unique ? 1 : 0);
}

void Field_Imp::put_IndexHashed(bool hashed) {
    GlobalEngineLocker lock;
    if (!mStorage || hashed == get_IndexHashed()) return;
    // Checked first: a refused change must not drop the index of a read-only database.
    CheckPersistWritable();
    if (hashed) {
        if (get_FlagsAlwaysOFF() & kFldIndexHashed) {
            Warn("Set hash-index ignored", " can not be indexed with hash-index.");
            return;
        }
        mStorage->SetFlags(kFldIndexHashed);
    } else {
        mStorage->ClearFlags(kFldIndexHashed);
    }
    PersistInt(kFlagPropIndexHashed, hashed ? 1 : 0);
    // Made again, of the new kind, on next use.
    mStorage->DropIndex();
}

void Field_Imp::SetIndexedFlag(bool indexed) {
    if (!mStorage) return;
    CheckPersistWritable();
    if (indexed) mStorage->MakeIndexed();
    else mStorage->MakeNotIndexed();
    PersistInt(kFlagPropIndexed, indexed ? 1 : 0);
}

void Field_Imp::SetUniqueFlag(bool unique) {
    if (!mStorage) return;
    CheckPersistWritable();
    if (unique) {
        mStorage->MakeUnique();
    } else {
        if (mIndexKeptForUnique) {
            SetIndexedFlag(false);
            mIndexKeptForUnique = 0;
        }
        mStorage->MakeNotUnique();
    }
    PersistInt(kFlagPropIndexed, get_Indexed() ? 1 : 0);
    PersistInt(kFlagPropUnique, unique ? 1 : 0);
}

void Field_Imp::ForceIndexed() {
    if (get_Indexed() || (get_FlagsAlwaysOFF() & 0x0002)) return;
    put_Indexed(true);
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (!db || !db->get_IsOpen() || get_IsLoading() || get_ItemID() == 0) return;
    smart_ptr<I_Schema> schema = get_Schema();
    if (get_IsTemporary() || static_cast<i32>(table->get_ID()) <= 0) {
        if (schema) schema->AddChange();
        return;
    }
    smart_ptr<I_PropertyContainer> properties = get_SchemaProperties();
    smart_ptr<I_Property> forced = properties->get_Property(u"FORCE_INDEXED");
    if (!forced) {
        smart_ptr<StoredProperty> made(new StoredProperty(String("FORCE_INDEXED")));
        forced = smart_ptr<I_Property>(made.get());
        properties->Add(forced);
    }
    forced->put_Long(1);
    if (auto* stored = QueryInterfaceAs<I_SchemaStorable>(forced.get(), iid::I_SchemaStorable)) {
        if (!stored->get_ParentStorable()) stored->put_ParentStorable(this);
        stored->put_Schema(schema);
        stored->Store(false, false);
    }
}

void Field_Imp::DropIndexing() {
    put_IndexHashed(false);
    put_Indexed(false);
    put_Unique(false);
    if (smart_ptr<I_Unknown> constraint = FindFieldConstraint(kConstraintPrimaryKey))
        RemoveTableConstraint(get_Table(), constraint.get());
}

smart_ptr<I_Unknown> Field_Imp::AddConstraint(const char16_t* name, u32 kind, bool temporary,
                                              smart_ptr<I_PropertyContainer> properties) {
    return AddTableConstraint(get_Table(), String(name ? name : u""), kind, 0, temporary, std::move(properties));
}

void Field_Imp::CopyIndexConstraintTo(I_Table* table) const {
    if (!table) return;
    const u32 kind = get_Unique() ? kConstraintUnique : get_Indexed() ? kConstraintIndex : 0xFFFFFFFF;
    if (kind == 0xFFFFFFFF) return;
    AddTableConstraint(table, String(), kind, 0, table->get_IsTemporary(),
                       MakeFieldConstraintProperties(kind, const_cast<Field_Imp*>(this)));
}

void Field_Imp::CheckConstraintName(const String& name) const {
    I_Table* table = get_Table();
    if (!table) return;
    if (TableConstraintNameTaken(table, name))
        throw xConstraintError(ERR_CONSTRAINT_NAME_NOT_UNIQUE, name.c_str());
}

// ---------------------------------------------------------------- index upkeep

void Field_Imp::AddToIndex(REC_ID r, bool useOld) {
    if (!mStorage) return;
    I_Index* index = mStorage->get_Index();
    if (!index) {
        // A new index is built from every stored value.
        mStorage->EnsureIndex(true);
        return;
    }
    if (get_IsMethod()) ComputeForIndex(r, useOld);
    index->AddRecord(IndexKeyValue(useOld), r);
}

void Field_Imp::RemoveFromIndex(REC_ID r, bool useOld) {
    if (!mStorage) return;
    I_Index* index = mStorage->EnsureIndex(true);
    if (!index) return;
    if (get_IsMethod()) ComputeForIndex(r, useOld);
    index->DeleteRecord(IndexKeyValue(useOld), r);
}

// ---------------------------------------------------------------- maintenance

void Field_Imp::Reindex() {
    GlobalEngineLocker lock;
    if (!mStorage) return;
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (!db) return;
    String place = get_AffectedName();
    place.append(".");
    if (!db->get_IsOpen()) {
        if (WarningsOn()) LogWarning("Can not reindex field - database is not open", place.c_str());
        return;
    }
    if (get_IsKeyReady()) {
        mStorage->Reindex();
        return;
    }
    mStorage->DropIndex();
    if (WarningsOn())
        LogWarning("Can not reindex field - no valid key provided for root-encrypted object.", place.c_str());
}

void Field_Imp::Compact() {
    GlobalEngineLocker lock;
    if (mStorage && get_Indexed()) mStorage->EnsureIndex(true);
}

void Field_Imp::Defragment() {
    GlobalEngineLocker lock;
    if (mStorage && get_Indexed()) mStorage->EnsureIndex(true);
}

void Field_Imp::Repair() {
    GlobalEngineLocker lock;
    RepairData(true);
}

bool Field_Imp::Diagnose(smart_ptr<I_Location> location, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseToLocation(std::move(location), level);
}

bool Field_Imp::Diagnose(I_OStream* stream, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseToStream(stream, level);
}

bool Field_Imp::DiagnoseToLocation(smart_ptr<I_Location> location, u32 level) {
    if (!location) return DiagnoseToStream(nullptr, level);
    smart_ptr<I_File> file = CreateOrOpenTextFile(location);
    smart_ptr<I_IStream> stream(CreateTextStreamOnFile(file));
    auto* out = dynamic_cast<I_OStream*>(stream.get());
    struct CloseFile {
        I_File* file;
        ~CloseFile() {
            IgnoreErrors("closing a field's diagnose report", [&] { if (file && file->get_IsOpen()) file->Close(); });
        }
    } closer{file.get()};
    return DiagnoseToStream(out, level);
}

bool Field_Imp::DiagnoseToStream(I_OStream* stream, u32 level) {
    String title("Field: ");
    title.append(mName);
    title.append(" , type ");
    if (mValue) title.append(mValue->get_TypeString("en_US"));
    DiagnoseSection section(stream, static_cast<i32>(level), 3, title);
    if (get_IsKeyReady()) return DiagnoseIndex(stream, level);
    if (stream) {
        String text("Warning! Impossible to diagnose! No valid key provided for root-encrypted field \"");
        text.append(mName);
        text.append("\".\n");
        stream->put(text.c_str(), -1);
    }
    return true;
}

bool Field_Imp::DiagnoseIndex(I_OStream* stream, u32 level) {
    if (!get_Indexed() || !mStorage) return true;
    I_Index* index = mStorage->get_Index();
    if (!index) return true;
    if (level >= 4 && stream && get_IsMethod()) {
        String node;
        const String sentence = DeterminismSentence(false, &node);
        if (!sentence.isEmpty()) {
            String text("\t WARNING: ");
            text.append(sentence);
            if (!node.isEmpty()) {
                text.append("\t See node: ");
                text.append(node);
            }
            text.append("\n");
            stream->put(text.c_str(), -1);
        }
    }
    return index->Diagnose(stream, level);
}

}  // namespace brik
