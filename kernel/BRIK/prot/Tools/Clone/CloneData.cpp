#include "Tools/Clone/CloneData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "Base/InterfaceIds.h"
#include "CursorExport/CopyCursor.h"
#include "Exceptions/IgnoredErrors.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_KeyValue.h"
#include "Interfaces/SharedEnums.h"
#include "Localization/I_Converter.h"
#include "Localization/I_Localizable.h"
#include "Tools/Clone/TmpFields.h"
#include "Structure/Factories/LinkConversion.h"
#include "Services/Logs/KernelLogs.h"
#include "Sets/RowSet.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure/KeyValues/I_KeyValueEx.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Links/LinkOnValues/Link_On_Values.h"
#include "Structure/Links/LinkOnValues/Link_On_Values_N.h"
#include "Interfaces/I_Constraint.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Compound/Value_Compound.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

// ---------------------------------------------------------------- warnings

bool WarningsOn() { return gWarningsMode.get() != 0; }

void Warn(const char* title, const String& text) {
    if (WarningsOn()) LogWarning(title, text.c_str(), false);
}

String operator+(const String& a, const String& b) {
    String joined(a);
    joined.append(b);
    return joined;
}

// ---------------------------------------------------------------- record id maps

// Source record id -> target record id of one table (0: not copied).
using RecordMap = std::vector<REC_ID>;
// By source table (the data phase pairs tables by name; the source objects outlive it).
using RecordMaps = std::map<const I_Table*, RecordMap>;

REC_ID MapRecord(const RecordMap* map, REC_ID r) {
    if (!map) return r;
    return r < map->size() ? (*map)[r] : 0;
}

// ---------------------------------------------------------------- kernel faces

Table* KernelTable(I_Table* table) {
    auto* t = dynamic_cast<Table*>(table);
    if (!t && table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone of a table without the kernel's table face");
    return t;
}

smart_ptr<I_FieldEx> FieldEx(const smart_ptr<I_Field>& field) {
    return smart_ptr<I_FieldEx>(QueryInterfaceAs<I_FieldEx>(field.get(), iid::I_FieldEx));
}

bool IsBlobKindType(u32 type) { return type >= 23 && type <= 27; }

// Text keeps its characters in the field's storage encoding: its stored bytes move only between
// fields of one encoding.
bool SameStoredForm(u32 type, I_Field* source, I_Field* target) {
    if (type != kTypeText) return true;
    auto* s = QueryInterfaceAs<I_Localizable>(source, iid::I_Localizable);
    auto* t = QueryInterfaceAs<I_Localizable>(target, iid::I_Localizable);
    return s && t && s->get_StorageEncoding() == t->get_StorageEncoding();
}

String StorageEncodingOf(I_Database* database) {
    auto* localizable = QueryInterfaceAs<I_Localizable>(database, iid::I_Localizable);
    return localizable ? localizable->get_StorageEncoding() : String();
}

// ---------------------------------------------------------------- text the target encoding cannot hold

// ICU's converter types whose encodings hold every character.
constexpr i32 kEveryCharacterTypes[] = {
    4,           // UTF-8
    5,  6,       // UTF-16BE, UTF-16LE
    7,  8,       // UTF-32BE, UTF-32LE
    24,          // SCSU
    27, 28,      // UTF-7, BOCU-1
    29, 30,      // UTF-16, UTF-32 (with a byte-order mark)
    31, 32,      // CESU-8, IMAP's UTF-7
};

bool HoldsEveryCharacter(i32 type) {
    return std::find(std::begin(kEveryCharacterTypes), std::end(kEveryCharacterTypes), type) !=
           std::end(kEveryCharacterTypes);
}

// The target's storage converter when text copied into it may meet a character the encoding
// cannot hold (the record's write would replace it silently); null when it cannot: a target kept in
// UTF-16 or another encoding of every character, or in the encoding the source keeps its text in.
// A calculated source computes its text, so it is checked whatever its own encoding.
I_Converter* LossyTextConverter(I_Field* source, I_Field* target) {
    if (!source || !target || !dynamic_cast<Value_string*>(target->get_Value().get())) return nullptr;
    auto* into = QueryInterfaceAs<I_Localizable>(target, iid::I_Localizable);
    I_Converter* converter = into ? into->get_StorageConverter() : nullptr;
    if (!converter || HoldsEveryCharacter(converter->get_Type())) return nullptr;
    auto* from = QueryInterfaceAs<I_Localizable>(source, iid::I_Localizable);
    if (from && !source->get_IsMethod() && from->get_StorageEncoding() == into->get_StorageEncoding()) return nullptr;
    return converter;
}

// Per field map entry: the converter the copied text is checked against (null: no check). Made once
// per table: comparing encodings by name costs more than a value's copy.
using TextChecks = std::vector<I_Converter*>;

TextChecks MakeTextChecks(I_Table* source, const CloneFieldMap& map) {
    TextChecks checks(map.get_Count(), nullptr);
    const u16 sourceCount = source->get_FieldCount();
    for (u32 i = 0; i < map.get_Count() && i < sourceCount; ++i) {
        I_FieldEx* t = map[i];
        if (!t || t->get_IsMethod() || IsTmpKeyFieldMarker(t->get_UserPointer())) continue;
        smart_ptr<I_Field> s = source->get_Field(static_cast<u16>(i + 1));
        checks[i] = LossyTextConverter(s.get(), t);
    }
    return checks;
}

// Whether the text comes back whole from the converter's encoding: a character the encoding cannot
// hold is replaced on the way (by its substitute, which decodes to another character).
bool TextSurvives(I_Converter* converter, const Value_string& text) {
    if (text.get_IsNull() || text.get_IsSingleByte()) return true;
    const i32 units = static_cast<i32>(text.get_ByteLength() / 2);
    if (units == 0) return true;
    std::vector<char16_t> original(static_cast<size_t>(units));
    std::memcpy(original.data(), text.begin(), static_cast<size_t>(units) * 2);
    const u32 perUnit = std::max<u32>(converter->get_MaxBytesPerUnit(), 4);
    std::vector<char> bytes((static_cast<size_t>(units) + 10) * perUnit);
    i32 error = 0;
    i32 n = converter->FromUTF16(bytes.data(), static_cast<i32>(bytes.size()), original.data(), units, error);
    if (error == kConverterBufferOverflow && n > 0) {
        bytes.resize(static_cast<size_t>(n));
        error = 0;
        n = converter->FromUTF16(bytes.data(), n, original.data(), units, error);
    }
    if (error > 0 || n < 0) return false;
    // One unit more than the text: a longer round trip overflows and differs.
    std::vector<char16_t> back(static_cast<size_t>(units) + 1);
    error = 0;
    const i32 m = converter->ToUTF16(back.data(), units + 1, bytes.data(), n, error);
    if (error > 0 || m != units) return false;
    return std::memcmp(back.data(), original.data(), static_cast<size_t>(units) * 2) == 0;
}

// Raised inside a value's copy when the target's encoding cannot hold its text: the value stays as
// the record's write converts it, but is counted and logged as a lost value.
void CheckTextSurvives(I_Converter* converter, I_Field* target) {
    if (!converter) return;
    auto* text = dynamic_cast<Value_string*>(target->get_Value().get());
    if (text && !TextSurvives(converter, *text)) throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET);
}

// ---------------------------------------------------------------- switches of a data phase

// The reference check of a link on values (false for other links).
bool IntegrityOn(I_Link* link) {
    if (auto* one = dynamic_cast<Link_On_Values*>(link)) return one->get_Integrity();
    if (auto* several = dynamic_cast<Link_On_Values_N*>(link)) return several->get_Integrity();
    return false;
}

void PutIntegrity(I_Link* link, bool on) {
    if (auto* one = dynamic_cast<Link_On_Values*>(link)) one->put_Integrity(on);
    else if (auto* several = dynamic_cast<Link_On_Values_N*>(link)) several->put_Integrity(on);
}

// Every switch the data phase turned: turned back by Restore (also when the phase fails), each once.
class CloneSwitches {
  public:
    CloneSwitches() = default;
    CloneSwitches(const CloneSwitches&) = delete;
    CloneSwitches& operator=(const CloneSwitches&) = delete;
    ~CloneSwitches() {
        IgnoreErrors("turning a clone's switches back", [&] { Restore(); });
    }

    // The BLOB-kind fields whose values move as stored bytes (Text only between equal encodings).
    void BlobBulkOn(I_Table* source, I_Table* target) {
        const u16 count = std::min(source->get_FieldCount(), target->get_FieldCount());
        for (u16 i = 1; i <= count; ++i) {
            smart_ptr<I_Field> field = target->get_Field(i);
            auto* blob = QueryInterfaceAs<I_FldBlobEx>(field.get(), iid::I_FldBlobEx);
            if (!blob || blob->get_RawCopyMode()) continue;
            if (!SameStoredForm(field->get_Type(), source->get_Field(i).get(), field.get())) continue;
            blob->put_RawCopyMode(true);
            mBlobs.push_back(field);
        }
    }

    // Links on values over one field pair and over several.
    void ReferenceChecksOff(I_Database* target) {
        const u32 count = target->get_LinkCount();
        for (u32 i = 1; i <= count; ++i) {
            smart_ptr<I_Link> link = target->get_Link(i);
            if (!IntegrityOn(link.get())) continue;
            PutIntegrity(link.get(), false);
            mLinks.push_back(link);
        }
    }

    void KeyConstraintsOff(I_Table* table) {
        auto* keeper = QueryInterfaceAs<I_Constrainable>(table, iid::I_Constrainable);
        if (!keeper) return;
        const u16 count = keeper->get_ConstraintCount();
        for (u16 i = 1; i <= count; ++i) {
            smart_ptr<I_Constraint> constraint = keeper->get_Constraint(i);
            if (!constraint || constraint->get_Kind() > 1 || !constraint->get_IsEnabled()) continue;
            constraint->put_IsEnabled(false);
            mConstraints.push_back(constraint);
        }
    }

    // Checks back on first, then the bulk mode off; each switch is turned back even when another fails.
    void Restore() {
        std::exception_ptr first;
        auto attempt = [&first](const std::function<void()>& step) {
            try {
                step();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        };
        for (auto& link : mLinks) attempt([&] { PutIntegrity(link.get(), true); });
        mLinks.clear();
        for (auto& constraint : mConstraints) attempt([&] { constraint->put_IsEnabled(true); });
        mConstraints.clear();
        for (auto& field : mBlobs)
            attempt([&] { QueryInterfaceAs<I_FldBlobEx>(field.get(), iid::I_FldBlobEx)->put_RawCopyMode(false); });
        mBlobs.clear();
        if (first) std::rethrow_exception(first);
    }

  private:
    std::vector<smart_ptr<I_Link>> mLinks;
    std::vector<smart_ptr<I_Constraint>> mConstraints;
    std::vector<smart_ptr<I_Field>> mBlobs;
};

// ---------------------------------------------------------------- BLOB values

// The stored bytes of the source's record recID into the target's current value, compressed or not.
void CloneBlobValue(I_FldBlobEx* source, I_FldBlobEx* target, REC_ID recID) {
    const u32 chain = source->LoadFirstSegment(recID);
    if (chain == 0) return;
    const u32 stored = source->get_StoredDataSize();
    // A deflated chain keeps its plain length beside it; a plain chain keeps none.
    u32 plainLength = 0;
    if (auto* blob = dynamic_cast<ZBlob*>(source)) {
        SegmentFile* file = blob->get_SegmentFile();
        if (file && file->get_IsCompressed(chain)) plainLength = file->get_UncompressedLength(chain);
    }
    if (stored <= 256) {
        std::array<char, 256> buffer{};
        if (stored > 0) source->ReadStoredData(buffer.data(), stored);
        target->WriteStoredData(buffer.data(), stored, plainLength);
        return;
    }
    std::vector<char> buffer(stored);
    source->ReadStoredData(buffer.data(), stored);
    target->WriteStoredData(buffer.data(), stored, plainLength);
}

// ---------------------------------------------------------------- records of one table (F1)

String TableName(I_Table* table) { return table ? table->get_Name() : String(); }

struct TablePair {
    smart_ptr<I_Table> source;
    smart_ptr<I_Table> target;
};

// Index upkeep off on the target and reads through the storage on the source, both back on every exit.
class RecordCopyScope {
  public:
    RecordCopyScope(Table* source, Table* target) : mSource(source), mTarget(target) {
        mTarget->put_IndexChanges(false);
        mSource->put_ForceRead(true);
    }
    RecordCopyScope(const RecordCopyScope&) = delete;
    RecordCopyScope& operator=(const RecordCopyScope&) = delete;
    ~RecordCopyScope() {
        IgnoreErrors("switching forced reads off after a copy", [&] { mSource->put_ForceRead(false); });
        IgnoreErrors("switching index upkeep back on after a copy", [&] { mTarget->put_IndexChanges(true); });
    }
    // The normal end: failures here pass on.
    void Finish() {
        mSource->put_ForceRead(false);
        mTarget->put_IndexChanges(true);
    }

  private:
    Table* mSource;
    Table* mTarget;
};

// ---------------------------------------------------------------- values of one record

// "table.field. RecID n" of a value.
String ValuePlace(String table, I_Field* field, REC_ID recID) {
    table << String(u".") << field->get_Name() << String(u". RecID ") << DecimalText(recID);
    return table;
}

REC_ID CurrentRecID(I_Table* source) {
    Table* table = dynamic_cast<Table*>(source);
    return table ? table->get_RecID() : 0;
}

// A value that could not be copied: counted, and logged with where it came from ("table.field.
// RecID n") and the error (none: an exception of another kind).
void NoteLostValue(CloneLosses* losses, String where, xException* error) {
    if (losses) ++losses->skipped;
    if (error) {
        where << String(u". ") << error->get_ErrorString();
        Warn("Exception caught during cloning", where);
    } else {
        where << String(u".");
        Warn("Unknown exception caught during cloning", where);
    }
}

// One field's value of record recID; lossy: the converter the copied text must survive (null: none).
bool CopyValueAt(u32 type, I_Field* source, I_FieldEx* target, REC_ID recID, CloneLosses* losses,
                 I_Converter* lossy) {
    try {
        auto* s = QueryInterfaceAs<I_FldBlobEx>(source, iid::I_FldBlobEx);
        auto* t = QueryInterfaceAs<I_FldBlobEx>(target, iid::I_FldBlobEx);
        // A Text field stores its text again unless it is in bulk mode: its bytes move only then.
        const bool raw = IsBlobKindType(type) && s && t && SameStoredForm(type, source, target) &&
                         (type != kTypeText || t->get_RawCopyMode());
        if (raw) {
            CloneBlobValue(s, t, recID);
            return true;
        }
        if (IsBlobKindType(type) && type != kTypeText) {
            if (!s || !t) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB copy between fields without stored data");
            CloneBlobValue(s, t, recID);
            return true;
        }
        if (auto* s = QueryInterfaceAs<I_FieldEx>(source, iid::I_FieldEx)) {
            s->LoadValue(recID);
            target->put_Value(s->get_Value());
        } else {
            smart_ptr<I_Value> value = source->get_Value()->Clone(false);
            source->ReadValue(recID, value.get());
            target->put_Value(value);
        }
        CheckTextSurvives(lossy, target);
        return true;
    } catch (xException& e) {
        NoteLostValue(losses, ValuePlace(TableName(source->get_Table()), source, recID), &e);
    } catch (...) {
        NoteLostValue(losses, ValuePlace(TableName(source->get_Table()), source, recID), nullptr);
    }
    return false;
}

// The source's current value (navigation), checked as CopyValueAt checks.
void CopyCurrentValue(I_Table* source, I_Field* s, I_FieldEx* t, CloneLosses* losses, I_Converter* lossy) {
    try {
        Clone_Current_Value(t->get_Type(), smart_ptr<I_Field>(s), smart_ptr<I_Field>(t));
        CheckTextSurvives(lossy, t);
    } catch (xException& e) {
        NoteLostValue(losses, ValuePlace(source->get_Name(), s, CurrentRecID(source)), &e);
    } catch (...) {
        NoteLostValue(losses, ValuePlace(source->get_Name(), s, CurrentRecID(source)), nullptr);
    }
}

// checks: from MakeTextChecks for this map, or empty (no text checked).
void CopyValues(I_Table* source, const CloneFieldMap& map, REC_ID recID, CloneLosses* losses,
                const TextChecks& checks) {
    const u32 n = map.get_Count();
    const u16 sourceCount = source->get_FieldCount();
    for (u32 i = 0; i < n; ++i) {
        I_FieldEx* t = map[i];
        if (!t || t->get_IsMethod()) continue;
        if (IsTmpKeyFieldMarker(t->get_UserPointer())) {
            t->get_Value(kForAdd)->put_ULong(recID != 0 ? recID : CurrentRecID(source));
            continue;
        }
        if (i >= sourceCount) continue;
        smart_ptr<I_Field> s = source->get_Field(static_cast<u16>(i + 1));
        if (!s) continue;
        I_Converter* lossy = i < checks.size() ? checks[i] : nullptr;
        if (recID != 0) CopyValueAt(t->get_Type(), s.get(), t, recID, losses, lossy);
        else CopyCurrentValue(source, s.get(), t, losses, lossy);
    }
}

// One record into the target; a failing record is logged, counted and skipped.
void CopyOneRecord(Table* source, Table* target, const CloneFieldMap& map, const TextChecks& checks, REC_ID recID,
                   bool byNavigation, RecordMap& records, CloneLosses& losses) {
    const REC_ID shownID = byNavigation ? source->get_RecID() : recID;
    try {
        target->SetBlank(2);
        CopyValues(source, map, recID, &losses, checks);
        const REC_ID added = target->AddRecord();
        if (shownID >= records.size()) records.resize(static_cast<size_t>(shownID) + 1, 0);
        records[shownID] = added;
    } catch (xException& e) {
        ++losses.skipped;
        String text = source->get_Name();
        text << String(u". RecID ") << DecimalText(shownID) << String(u". ") << e.get_ErrorString();
        Warn("Exception caught during cloning ", text);
    } catch (...) {
        ++losses.skipped;
        String text = source->get_Name();
        text << String(u". RecID ") << DecimalText(shownID) << String(byNavigation ? u". " : u".");
        Warn("Unknown exception caught during cloning ", text);
    }
}

void CopyRecordsByRecID(Table* source, Table* target, const CloneFieldMap& map, const TextChecks& checks,
                        RecordMap& records, CloneLosses& losses) {
    I_TableStorage* storage = source->get_TableStorage();
    if (!storage) return;
    const u32 last = source->get_PhysicalRecordCount();
    // Calculated source fields compute from the table's current record.
    const bool place = source->get_MethodFieldCount() != 0;
    REC_ID r = 0;
    try {
        r = storage->FirstRecID();
    } catch (...) {
        Warn("FirstRecord() - exception caught during cloning table ", source->get_Name() + String(u"."));
        throw;
    }
    while (r != 0) {
        if (place) source->put_RecID(r);
        CopyOneRecord(source, target, map, checks, r, false, records, losses);
        if (r >= last) break;
        try {
            // Field reads may have moved the storage: it is placed on r again first.
            storage->GoToRecID(r);
            r = storage->NextRecID();
        } catch (...) {
            Warn("NextRecord() - exception caught during cloning table ", source->get_Name() + String(u"."));
            throw;
        }
    }
}

void CopyRecordsByNavigation(Table* source, Table* target, const CloneFieldMap& map, const TextChecks& checks,
                             RecordMap& records, CloneLosses& losses) {
    bool more = false;
    try {
        more = source->FirstRecord();
    } catch (...) {
        Warn("FirstRecord() - exception caught during cloning table ", source->get_Name() + String(u"."));
        throw;
    }
    while (more) {
        CopyOneRecord(source, target, map, checks, 0, true, records, losses);
        try {
            more = source->NextRecord();
        } catch (...) {
            Warn("NextRecord() - exception caught during cloning ", source->get_Name() + String(u"."));
            throw;
        }
    }
}

// Stores keyed by records get their record parts renumbered; a part naming no copied record loses the pair.
using KeyRewrite = std::function<bool(I_Value* key)>;

void CopyPairs(I_KeyValue* source, I_KeyValue* target, const KeyRewrite& rewrite, CloneLosses& losses) {
    if (!source || !target) return;
    auto* walker = QueryInterfaceAs<I_KeyValueEx>(source, iid::I_KeyValueEx);
    if (!walker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Key-value store without iterator");
    const String& name = source->get_Name();
    smart_ptr<I_KeyValueIterator> it;
    I_Value* key = nullptr;
    smart_ptr<I_Value> value;
    bool more = false;
    try {
        it = walker->CreateIterator();
        more = it->First(&key, &value);
    } catch (...) {
        Warn("Exception caught during cloning, iterating keyValue ", name + String(u"."));
        throw;
    }
    while (more) {
        try {
            smart_ptr<I_Value> copy = key->Clone(true);
            if (rewrite && !rewrite(copy.get())) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Key of a record that was not copied");
            target->Insert(copy, value ? value->Clone(true) : nullptr);
        } catch (xException& e) {
            ++losses.skipped;
            Warn("Exception caught during cloning keyValue's data ", name + String(u". ") + e.get_ErrorString());
        } catch (...) {
            ++losses.skipped;
            Warn("Unknown exception caught during cloning keyValue's data ", name + String(u". "));
        }
        try {
            more = it->Next(&key, &value);
        } catch (...) {
            Warn("Exception caught during cloning, iterating keyValue ", name + String(u"."));
            throw;
        }
    }
}

// Record parts at the given positions (1-based) go through their tables' maps.
KeyRewrite RecordPartsRewrite(std::vector<std::pair<u16, const RecordMap*>> parts) {
    return [parts = std::move(parts)](I_Value* key) {
        auto* compound = static_cast<I_ValueCompound*>(key->QueryInterface(iid::I_ValueCompound));
        if (!compound) return false;
        for (const auto& [position, map] : parts) {
            I_Value* part = compound->get_SubValue(position);
            if (!part || part->get_IsNull()) return false;
            const REC_ID mapped = MapRecord(map, part->get_ULong());
            if (mapped == 0) return false;
            part->put_ULong(mapped);
        }
        return true;
    };
}

void CopyTableRecords(const TablePair& pair, bool sameEncoding, RecordMaps& maps, CloneLosses& losses) {
    Table* source = KernelTable(pair.source.get());
    Table* target = KernelTable(pair.target.get());
    smart_ptr<CloneFieldMap> map = MakeCloneFieldMap(source, target);
    const TextChecks checks = MakeTextChecks(source, *map);
    RecordMap& records = maps[pair.source.get()];
    records.reserve(static_cast<size_t>(source->get_PhysicalRecordCount()) + 1);
    {
        RecordCopyScope scope(source, target);
        if (sameEncoding) CopyRecordsByRecID(source, target, *map, checks, records, losses);
        else CopyRecordsByNavigation(source, target, *map, checks, records, losses);
        scope.Finish();
    }
    const u32 stores = source->get_KeyValueCount();
    for (u32 i = 1; i <= stores; ++i) {
        smart_ptr<I_KeyValue> store = source->get_KeyValueAt(i);
        if (!store || store->get_IsTemporary()) continue;
        smart_ptr<I_KeyValue> into = target->get_KeyValue(store->get_Name());
        if (!into) {
            losses.skipped += store->get_PairCount();
            continue;
        }
        CopyPairs(store.get(), into.get(), RecordPartsRewrite({{1, &records}}), losses);
    }
    target->Flush();
}

// ---------------------------------------------------------------- pointer rewrite (H)

void RewritePointers(const TablePair& pair) {
    I_Table* source = pair.source.get();
    I_Table* target = pair.target.get();
    const u16 count = source->get_FieldCount();
    if (target->get_FieldCount() == count) return;
    for (u16 j = 1; j <= count; ++j) {
        smart_ptr<I_FieldEx> p = FieldEx(target->get_Field(j));
        if (!p || !IsRedirectCompanion(p->get_UserPointer())) continue;
        auto* q = static_cast<I_FieldEx*>(p->get_UserPointer());
        if (!IsRedirectCompanion(q->get_UserPointer())) continue;
        auto* k = static_cast<I_FieldEx*>(q->get_UserPointer());
        if (!IsTmpKeyFieldMarker(k->get_UserPointer())) continue;
        FillObjectPtrFromValues(dynamic_cast<Field_Imp*>(p.get()), dynamic_cast<Field_Imp*>(k),
                                dynamic_cast<Field_Imp*>(q));
    }
}

// ---------------------------------------------------------------- binary link pairs (G)

REC_ID FindByTmpKey(Field_Imp* key, REC_ID sourceID) {
    if (!key) return 0;
    smart_ptr<I_Value> value = key->get_Value()->Clone(false);
    value->put_ULong(sourceID);
    return key->FindSingleValue(value, nullptr, 0);
}

void CopyLinkPairs(I_Database* targetDb, Binary_Link_Imp* source, const RecordMaps& maps, CloneLosses& losses) {
    const String& name = source->get_LinkName();
    smart_ptr<I_Link> targetLink = targetDb->get_Link(name);
    auto* target = dynamic_cast<Binary_Link_Imp*>(targetLink.get());
    if (!target) {
        losses.skipped += source->get_Count();
        Warn("Exception caught during cloning, iterating link ", name + String(u"."));
        return;
    }
    smart_ptr<I_FieldEx> firstKey = FindTmpKeyField(target->get_Table(1));
    smart_ptr<I_FieldEx> secondKey = FindTmpKeyField(target->get_Table(2));
    auto* k1 = dynamic_cast<Field_Imp*>(firstKey.get());
    auto* k2 = dynamic_cast<Field_Imp*>(secondKey.get());
    // Unique: each pair is mapped with two index searches.
    if (k1) k1->put_Unique(true);
    if (k2) k2->put_Unique(true);

    RowSetPtr ones;
    try {
        ones = source->FindAllLinkedIn1Table();
    } catch (...) {
        Warn("Exception caught during cloning, iterating link ", name + String(u"."));
        throw;
    }
    if (ones) {
        smart_ptr<I_SetIterator> wi = ones->MakeNewIterator();
        for (REC_ID w = wi->FirstItem(); w != 0; w = wi->NextItem()) {
            RowSetPtr many;
            try {
                many = source->FindLinkedFrom1ToMany(w);
            } catch (...) {
                Warn("Exception caught during cloning, iterating link ", name + String(u"."));
                throw;
            }
            if (!many) continue;
            smart_ptr<I_SetIterator> ei = many->MakeNewIterator();
            for (REC_ID e = ei->FirstItem(); e != 0; e = ei->NextItem()) {
                REC_ID w2 = 0;
                REC_ID e2 = 0;
                auto text = [&]() {
                    String t = name;
                    t << String(u". Source RecIDs - [") << DecimalText(w) << String(u", ") << DecimalText(e) << String(u"]. ")
                      << String(u"Target RecIDs - [") << DecimalText(w2) << String(u", ") << DecimalText(e2) << String(u"]. ");
                    return t;
                };
                try {
                    w2 = FindByTmpKey(k1, w);
                    e2 = FindByTmpKey(k2, e);
                    if (w2 == 0 || e2 == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked record was not copied");
                    target->LinkRecords(LinkedPair{w2, e2});
                } catch (xException& ex) {
                    ++losses.skipped;
                    Warn("Exception caught during cloning link's data ", text() + ex.get_ErrorString());
                } catch (...) {
                    ++losses.skipped;
                    Warn("Unknown exception caught during cloning link's data ", text());
                }
            }
        }
    }

    // Stores keyed by (left, right, name): both record parts renumbered as the pairs were.
    auto mapOf = [&maps](I_Table* table) -> const RecordMap* {
        auto found = maps.find(table);
        static const RecordMap kNone;
        return found == maps.end() ? &kNone : &found->second;
    };
    const RecordMap* left = mapOf(source->get_Table(1).get());
    const RecordMap* right = mapOf(source->get_Table(2).get());
    const u32 stores = source->get_KeyValueCount();
    for (u32 i = 1; i <= stores; ++i) {
        smart_ptr<I_KeyValue> store = source->get_KeyValue(i);
        if (!store || store->get_IsTemporary()) continue;
        smart_ptr<I_KeyValue> into = target->get_KeyValue(store->get_Name());
        if (!into) {
            losses.skipped += store->get_PairCount();
            continue;
        }
        CopyPairs(store.get(), into.get(), RecordPartsRewrite({{1, left}, {2, right}}), losses);
    }
    targetDb->Flush();
}

// ---------------------------------------------------------------- one pass (E)

std::vector<TablePair> TablesOfKind(I_Database* source, I_Database* target, u32 kind, bool withRecordsOnly) {
    std::vector<TablePair> pairs;
    const u32 count = source->get_TableCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_Table> table = source->get_Table(i);
        Table* t = dynamic_cast<Table*>(table.get());
        if (!t || t->get_TableKind() != kind) continue;
        if (withRecordsOnly && t->get_RecordCount() == 0) continue;
        smart_ptr<I_Table> into;
        {
            WarningsModeSaver quiet(0);
            into = target->get_Table(t->get_Name());
        }
        if (!into) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Clone target without the table");
        pairs.push_back({table, into});
    }
    return pairs;
}

// Every field of the target table beyond the source's count: the temporary fields of the copy. The
// companions that named them are cleared: a field must not keep pointing to a dropped field.
void DropTmpFields(const TablePair& pair) {
    Table* target = KernelTable(pair.target.get());
    const u16 count = pair.source->get_FieldCount();
    while (target->get_FieldCount() > count) target->DropField(target->get_Field(static_cast<u16>(count + 1)));
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_FieldEx> field = FieldEx(target->get_Field(i));
        if (field && field->get_UserPointer()) field->put_UserPointer(nullptr);
    }
}

void DropTmpFieldsOfKind(I_Database* source, I_Database* target, u32 kind) {
    for (const TablePair& pair : TablesOfKind(source, target, kind, false)) DropTmpFields(pair);
}

void RunPass(I_Database* source, I_Database* target, bool firstPass, bool sameEncoding, RecordMaps& maps,
             CloneSwitches& switches, CloneLosses& losses) {
    const u32 kind = firstPass ? kTblSystem : kTblPermanent;
    const std::vector<TablePair> tables = TablesOfKind(source, target, kind, true);
    if (sameEncoding)
        for (const TablePair& pair : tables) switches.BlobBulkOn(pair.source.get(), pair.target.get());
    switches.ReferenceChecksOff(target);
    for (const TablePair& pair : tables) switches.KeyConstraintsOff(pair.target.get());

    for (const TablePair& pair : tables) CopyTableRecords(pair, sameEncoding, maps, losses);
    for (const TablePair& pair : tables) RewritePointers(pair);

    const u32 links = source->get_LinkCount();
    for (u32 i = 1; i <= links; ++i) {
        smart_ptr<I_Link> link = source->get_Link(i);
        auto* binary = dynamic_cast<Binary_Link_Imp*>(link.get());
        if (!binary) continue;
        const bool system = binary->get_StorageKind() == kLinkStorage_System;
        if (system == firstPass) CopyLinkPairs(target, binary, maps, losses);
    }

    // Every table of the pass's kind, empty ones too: a table pointed into carries a temporary key
    // field whether or not its source has records.
    DropTmpFieldsOfKind(source, target, kind);
    target->Flush();
    switches.Restore();
}

}  // namespace

// ---------------------------------------------------------------- public

smart_ptr<CloneFieldMap> MakeCloneFieldMap(I_Table* source, I_Table* target) {
    smart_ptr<CloneFieldMap> map(new CloneFieldMap());
    if (!source || !target) return map;
    const u16 count = source->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_FieldEx> field = FieldEx(target->get_Field(i));
        if (field && IsRedirectCompanion(field->get_UserPointer()))
            field = smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->get_UserPointer()));
        map->AddItem(field.get());
    }
    smart_ptr<I_FieldEx> key = FindTmpKeyField(smart_ptr<I_Table>(target));
    if (key) map->AddItem(key.get());
    return map;
}

void CopyRecordValues(I_Table* source, const CloneFieldMap& map, REC_ID recID, CloneLosses* losses) {
    if (!source) return;
    CopyValues(source, map, recID, losses, losses ? MakeTextChecks(source, map) : TextChecks());
}

bool CloneFieldValue(u32 type, I_Field* source, I_FieldEx* target, REC_ID recID, CloneLosses* losses) {
    if (!source || !target) return false;
    return CopyValueAt(type, source, target, recID, losses, losses ? LossyTextConverter(source, target) : nullptr);
}

void CopyKeyValuePairs(I_KeyValue* source, I_KeyValue* target, CloneLosses& losses) {
    CopyPairs(source, target, nullptr, losses);
}

void CopyDatabaseKeyValueContents(I_Database* source, I_Database* target, CloneLosses& losses) {
    if (!source || !target) return;
    ArrayOfKeyValues* stores = source->get_KeyValues();
    ArrayOfKeyValues* into = target->get_KeyValues();
    if (!stores || !into) return;
    for (u32 i = 0; i < stores->get_Count(); ++i) {
        I_KeyValue* store = (*stores)[i];
        if (!store || store->get_IsTemporary()) continue;
        smart_ptr<I_KeyValue> match;
        if (auto* imp = dynamic_cast<Database_imp*>(target)) {
            WarningsModeSaver quiet(0);
            match = imp->get_KeyValue(store->get_Name());
        } else {
            for (u32 j = 0; j < into->get_Count() && !match; ++j)
                if ((*into)[j] && (*into)[j]->get_Name() == store->get_Name()) match = (*into)[j];
        }
        if (!match) {
            losses.skipped += store->get_PairCount();
            continue;
        }
        CopyKeyValuePairs(store, match.get(), losses);
    }
    target->Flush();
}

void CopyCloneData(I_Database* source, I_Database* target, bool copyData, CloneLosses& losses) {
    if (!source || !target) return;
    const bool sameEncoding = StorageEncodingOf(source) == StorageEncodingOf(target);
    RecordMaps maps;
    CloneSwitches systemSwitches;
    CloneSwitches permanentSwitches;
    // Pointers and binary links never join a system table with a permanent one: each pass is whole.
    RunPass(source, target, true, sameEncoding, maps, systemSwitches, losses);
    if (copyData) {
        RunPass(source, target, false, sameEncoding, maps, permanentSwitches, losses);
        return;
    }
    // Without the second pass the permanent tables still lose what the structure copy may have added.
    DropTmpFieldsOfKind(source, target, kTblPermanent);
    target->Flush();
}

}  // namespace brik
