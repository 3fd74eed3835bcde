#include "Structure/Fields/ZField_String.h"

#include <algorithm>

#include <string>
#include <vector>

#include "Indexes/Core/I_Index.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_IndexStyle.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Properties/Properties.h"
#include "Sets/ArraySet.h"
#include "Sets/RowSet.h"
#include "Structure/Fields/FieldSchemaRule.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_Registry.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

// ICU's converter types of the two UTF-16 encodings: their storage value stays two-byte.
constexpr i32 kConverterUTF16BE = 5;
constexpr i32 kConverterUTF16LE = 6;
// ICU's converter types whose code units are wider than a byte in a single-byte storage value.
constexpr i32 kConverterUTF32BE = 7;
constexpr i32 kConverterUTF32LE = 8;
constexpr i32 kConverterUTF16WithMark = 29;
constexpr i32 kConverterUTF32WithMark = 30;

I_TableStorage* StringStorageOf(const Field_Imp& field) {
    I_Table* table = field.get_Table();
    return table ? table->get_TableStorage() : nullptr;
}

// Encoded byte count of the first units of text (no terminator).
i32 EncodedLength(I_Converter* converter, const char16_t* text, i32 units, std::vector<char>& buffer) {
    i32 error = 0;
    const i32 n = converter->FromUTF16(buffer.data(), static_cast<i32>(buffer.size()), text, units, error);
    return n < 0 ? 0 : n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storage encoding

void EncodeForStorage(const Value_string& text, Value_string& target, I_Converter* converter) {
    if (text.get_IsNull()) {
        target.put_IsNull(true);
        return;
    }
    char* room = const_cast<char*>(target.begin());
    if (!room || !converter) return;
    const u32 limit = target.get_StorageSize();
    const auto* source = reinterpret_cast<const char16_t*>(text.begin());
    const i32 units = static_cast<i32>(text.get_ByteLength() / 2);
    const u32 perUnit = std::max<u32>(converter->get_MaxBytesPerUnit(), 4);
    std::vector<char> buffer(static_cast<size_t>(units) * perUnit + 8);
    i32 take = units;
    i32 bytes = EncodedLength(converter, source, take, buffer);
    if (static_cast<u32>(bytes) > limit) {
        // The longest prefix of whole characters whose bytes fit: a cut inside a character would
        // leave bytes that decode to no text.
        std::vector<i32> ends;  // unit offsets that end a whole character
        ends.push_back(0);
        for (i32 i = 0; i < units; ++i) {
            const bool pairStart = source[i] >= 0xD800 && source[i] <= 0xDBFF && i + 1 < units &&
                                   source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF;
            if (pairStart) ++i;
            ends.push_back(i + 1);
        }
        size_t low = 0, high = ends.size() - 1;  // ends[low] fits; ends[high] is known not to
        while (high - low > 1) {
            const size_t mid = low + (high - low) / 2;
            if (static_cast<u32>(EncodedLength(converter, source, ends[mid], buffer)) <= limit) low = mid;
            else high = mid;
        }
        take = ends[low];
        bytes = EncodedLength(converter, source, take, buffer);
    }
    target.put_IsNull(false);
    std::memset(room, 0, target.get_Allocated());
    std::memcpy(room, buffer.data(), static_cast<size_t>(bytes));
    target.put_ByteLength(static_cast<u32>(bytes));
}

void LocateStoredEnd(Value_string& stored, I_Converter* converter) {
    const i32 type = converter ? converter->get_Type() : -1;
    u32 unit = 1;
    if (type == kConverterUTF32BE || type == kConverterUTF32LE || type == kConverterUTF32WithMark) unit = 4;
    else if (type == kConverterUTF16WithMark) unit = 2;
    if (unit == 1 || !stored.begin()) return;
    // Those encodings hold zero bytes inside characters: only a whole zero unit ends the text.
    const char* bytes = stored.begin();
    const u32 slot = stored.get_StorageSize();
    u32 end = 0;
    for (; end + unit <= slot; end += unit) {
        bool zero = true;
        for (u32 k = 0; k < unit && zero; ++k) zero = bytes[end + k] == 0;
        if (zero) break;
    }
    stored.put_ByteLength(std::min(end, slot));
}

// ---------------------------------------------------------------------------------------------
// FldString_Imp

FldString_Imp::~FldString_Imp() = default;

bool FldString_Imp::get_IndexByWords() const {
    GlobalEngineLocker lock;
    return mOwner->HasFlags(kFldIndexByWords);
}

bool FldString_Imp::get_IsSingleByte() const {
    GlobalEngineLocker lock;
    auto* value = dynamic_cast<Value_string*>(mOwner->get_ValuePtr());
    return value && value->get_IsSingleByte();
}

I_IndexStyle* FldString_Imp::EnsureIndexStyle() {
    if (!mIndexStyle) {
        I_Table* table = mOwner->get_Table();
        I_Database* db = table ? table->get_Database() : nullptr;
        if (!db) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index style without a database");
        String name("_tmp_");
        name.addUInt(table->get_ID());
        name.append("_");
        name.addUInt(mOwner->get_ID());
        mIndexStyle = db->CreateIndexStyle(name, true);
    }
    auto* properties = QueryInterfaceAs<I_PropertyContainer>(mIndexStyle.get(), iid::I_PropertyContainer);
    // Styles without their options are not built yet.
    if (!properties) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Index style properties");
    const bool wanted = mOwner->HasFlags(kFldIndexByWords);
    smart_ptr<I_Property> present = properties->get_Property(u"byWords");
    if (wanted && !present) properties->Add(smart_ptr<I_Property>(new PropertyBoolean(u"bywords", true)));
    else if (!wanted && present) properties->Remove(present);
    return mIndexStyle.get();
}

void FldString_Imp::SetIndexStyle(I_IndexStyle* style) { mIndexStyle = smart_ptr<I_IndexStyle>(style); }

void FldString_Imp::put_IndexByWords(bool byWords) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(mOwner);
    if (mOwner->HasFlags(kFldIndexByWords) == byWords) return;
    FldStorage* storage = dynamic_cast<FldStorage*>(mOwner->get_FldStorage());
    if (!storage) return;
    // The flag first, so the style's property follows it.
    if (byWords) storage->SetFlags(kFldIndexByWords);
    else storage->ClearFlags(kFldIndexByWords);
    try {
        EnsureIndexStyle();
    } catch (...) {
        if (byWords) storage->ClearFlags(kFldIndexByWords);
        else storage->SetFlags(kFldIndexByWords);
        throw;
    }
    WriteFieldIntAttribute(mOwner, kFieldAttrIndexByWords, byWords ? 1 : 0);
    storage->Reindex();
}

String FldString_Imp::SplitToWords(const String& text) {
    GlobalEngineLocker lock;
    FldStorage* storage = dynamic_cast<FldStorage*>(mOwner->get_FldStorage());
    I_Index* index = storage ? storage->get_Index() : nullptr;
    return index ? index->SplitToWords(text) : String();
}

smart_ptr<I_RowSet> FldString_Imp::FindStartsWith(I_Value* value, I_RowSet* selection) {
    return FindText(TextSearch::StartsWith, value, selection);
}

smart_ptr<I_RowSet> FldString_Imp::FindEndsWith(I_Value* value, I_RowSet* selection) {
    return FindText(TextSearch::EndsWith, value, selection);
}

smart_ptr<I_RowSet> FldString_Imp::FindContains(I_Value* value, I_RowSet* selection) {
    return FindText(TextSearch::Contains, value, selection);
}

smart_ptr<I_RowSet> FldString_Imp::FindText(TextSearch kind, I_Value* value, I_RowSet* selection) {
    GlobalEngineLocker lock;
    if (!value) return nullptr;
    I_Value* current = mOwner->get_ValuePtr();
    // The text itself decides, not the room its value declares: a long value holding a short
    // pattern still finds it.
    if (mOwner->get_Type() != kTypeText && value->get_Length() > current->get_MaxChars()) return nullptr;
    I_TableStorage* ts = StringStorageOf(*mOwner);
    if (!ts) return nullptr;
    FldStorage* storage = dynamic_cast<FldStorage*>(mOwner->get_FldStorage());
    I_Index* index = storage ? storage->get_Index() : nullptr;
    if (index && !index->get_IsHashed()) {
        const u32 n = ts->get_PhysicalRecordCount();
        smart_ptr<I_RowSet> found;
        switch (kind) {
            case TextSearch::StartsWith: found = index->FindStartsWith(value, n); break;
            case TextSearch::EndsWith: found = index->FindEndsWith(value, n); break;
            case TextSearch::Contains: found = index->FindContains(value, n); break;
        }
        // The index answers no match as none; the field answers it as an empty set.
        if (!found) found = MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(0)));
        else if (selection && !found->get_IsEmpty()) found->IntersectionInPlace(smart_ptr<I_RowSet>(selection));
        const_cast<Field_Statistics&>(mOwner->get_Statistics()).Increment(0);
        return found;
    }
    auto* pattern = dynamic_cast<Value_string*>(value);
    if (!pattern) return nullptr;
    smart_ptr<I_Value> own = pattern->Clone(true);
    auto* ownText = dynamic_cast<Value_string*>(own.get());
    if (auto* field = dynamic_cast<Value_string*>(current)) ownText->put_Localizable(field->get_Localizable());
    smart_ptr<Predicate_Field> predicate;
    switch (kind) {
        case TextSearch::StartsWith: predicate = smart_ptr<Predicate_Field>(new Predicate_Field_StartsWith_Value(*own)); break;
        case TextSearch::EndsWith: predicate = smart_ptr<Predicate_Field>(new Predicate_Field_EndsWith_Value(*own)); break;
        case TextSearch::Contains: predicate = smart_ptr<Predicate_Field>(new Predicate_Field_Contains_Value(*own)); break;
    }
    // The scan over the records, NULLs skipped.
    smart_ptr<I_RowSet> within(selection);
    if (!within) within = ts->get_Selection();
    if (!within) return nullptr;
    smart_ptr<ArraySet> hits(new ArraySet(0));
    smart_ptr<I_Value> scratch = current->Clone(false);
    smart_ptr<I_SetIterator> it = within->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        if (!ts->get_RecordExists(r)) continue;
        mOwner->ReadValue(r, scratch.get());
        if (!scratch->get_IsNull() && predicate->Match(*scratch)) hits->Append(r);
    }
    const_cast<Field_Statistics&>(mOwner->get_Statistics()).Increment(1);
    return MakeNewRowSet(smart_ptr<I_Set>(hits.get()));
}

void FldString_Imp::RebuildStorageValue(I_Converter* converter, u32 maxChars) {
    auto* current = dynamic_cast<Value_string*>(mOwner->get_ValuePtr());
    if (!converter || !current) {
        mStorageValue = nullptr;
        return;
    }
    smart_ptr<I_Value> copy = current->Clone(false);
    mStorageValue = smart_ptr<Value_string>(dynamic_cast<Value_string*>(copy.get()));
    const i32 type = converter->get_Type();
    if (type != kConverterUTF16BE && type != kConverterUTF16LE) {
        mStorageValue->put_IsSingleByte(true);
        mStorageValue->put_Allocated(maxChars + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// ZString

ZString::ZString(String name)
    : Field_Imp(std::move(name)), FldString_Imp(this), Localizable_Imp(false, true, false) {}

u32 ZString::GetIndexKind(bool forceNotUnique) const {
    const bool unique = get_Unique() && !forceNotUnique;
    if (get_IndexHashed()) return unique ? 7 : 6;
    return unique ? 5 : 4;
}

u32 ZString::get_MaxLength() const { return mValue ? mValue->get_MaxChars() : mMaxLength; }

smart_ptr<I_PropertyContainer> ZString::get_Properties() const {
    GlobalEngineLocker lock;
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    if (!properties) properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return properties;
}

I_IndexStyle* ZString::get_IndexStyle() const {
    GlobalEngineLocker lock;
    return const_cast<ZString*>(this)->EnsureIndexStyle();
}

void ZString::put_IndexStyle(I_IndexStyle* style) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    SetIndexStyle(style);
    if (!FieldStorageState(this).CanWrite) return;
    if (mStorage) mStorage->Reindex();
    const bool keep = style && !style->get_IsTemporary();
    WriteFieldIntAttribute(this, kFieldAttrIndexStyle, keep ? static_cast<i32>(style->get_ID()) : 0);
}

void ZString::DropIndexing() {
    put_IndexByWords(false);
    if (mStorage) mStorage->MakeNotIndexed();
}

void ZString::ApplyStringProperties(u32 type, I_PropertyContainer* properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> p = properties->get_Property(u"maxlen")) {
        const i32 n = p->get_Long();
        mMaxLength = n > 0 ? static_cast<u32>(n) : kDefaultStringLength;
        if (type == kTypeVarChar && mMaxLength > 2044) mMaxLength = 2044;
    }
    if (smart_ptr<I_Property> p = properties->get_Property(u"Encoding")) put_IOEncoding(p->get_String());
}

void TakeTableLanguage(Localizable_Imp& settings, I_Table* table, I_PropertyContainer* properties) {
    if (table && !settings.get_HasOwnLocale()) {
        if (auto* parent = QueryInterfaceAs<I_Localizable>(table, iid::I_Localizable)) settings.put_Parent(parent, false);
    }
    if (properties) {
        if (smart_ptr<I_Property> p = properties->get_Property(u"LocaleName")) settings.put_LocaleName(p->get_String());
    }
}

void ZString::FinishCreate(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    TakeTableLanguage(*this, table, properties.get());
    // The base's steps, creation properties (a formula, the index name) included.
    Field_Imp::FinishCreate(table, type, flags, properties);
}

void ZString::FinishConvert(I_Table* table, u32 type, u16 flags, smart_ptr<I_PropertyContainer> properties) {
    GlobalEngineLocker lock;
    TakeTableLanguage(*this, table, properties.get());
    Field_Imp::FinishConvert(table, type, flags, properties);
}

void ZString::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    if (auto* settings = dynamic_cast<const I_Localizable*>(source)) CopySettingsFrom(*settings);
    Field_Imp::InitCloned(source, table);
    mMaxLength = source->get_MaxLength();
    RebuildStorageValue(get_StorageConverter(), mMaxLength);
}

void ZString::CreateValues(u32 type, u16 flags, I_PropertyContainer* properties) {
    ApplyStringProperties(type, properties);
    const u16 nullable = static_cast<u16>(flags & kFldNullable);
    smart_ptr<I_Localizable> self(static_cast<I_Localizable*>(this));
    I_Value* value = type == kTypeVarChar
                         ? internal::CreateValue_VarChar(nullable, static_cast<int>(mMaxLength), self, false)
                         : internal::CreateValue_String(nullable, static_cast<int>(mMaxLength), self, false);
    if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mValue = smart_ptr<I_Value>(value);
    mOldValue = mValue->Clone(false);
    RebuildStorageValue(get_StorageConverter(), mMaxLength);
}

// ---- values

u32 ZString::ReadStored(REC_ID r, I_Value* value) const {
    if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
    if (get_IsMethod() || !mStorageValue) return mMaster->Read(r, value);
    const u32 bytes = mMaster->Read(r, mStorageValue.get());
    if (mStorageValue->get_IsNull()) {
        value->put_IsNull(true);
        return bytes;
    }
    LocateStoredEnd(*mStorageValue, get_StorageConverter());
    auto* text = dynamic_cast<Value_string*>(value);
    if (!text) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "String field value");
    text->put_String(mStorageValue->begin(), mStorageValue->end(), get_StorageConverter());
    return bytes;
}

u32 ZString::WriteStored(REC_ID r, I_Value* value) {
    if (!mMaster) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field storage master");
    if (!mStorageValue || get_IsMethod()) return mMaster->Write(r, value);
    auto* text = dynamic_cast<Value_string*>(value);
    if (!text) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "String field value");
    EncodeForStorage(*text, *mStorageValue, get_StorageConverter());
    return mMaster->Write(r, mStorageValue.get());
}

void ZString::ReadValue(REC_ID r, I_Value* value) const {
    ReadStored(r, value);
    mStatistics.Increment(3);
}

u32 ZString::LoadValue(REC_ID r) {
    const u32 bytes = ReadStored(r, mValue.get());
    mStatistics.Increment(3);
    mChangeState = 0;
    return bytes;
}

void ZString::WriteValue(REC_ID r, I_Value* value) {
    CheckEncryptionKey();
    WriteStored(r, value);
    mStatistics.Increment(4);
}

void ZString::StoreValue(REC_ID r) {
    WriteValue(r, mValue.get());
    mChangeState = 0;
}

// ---- maximum length

void ZString::ResizeValues(u32 maxLength) {
    auto* text = dynamic_cast<Value_string*>(mValue.get());
    const u32 room = text && text->get_IsSingleByte() ? maxLength + 1 : 2 * maxLength + 2;
    mValue->put_Allocated(room);
    if (mStorageValue) mStorageValue->put_Allocated(mStorageValue->get_IsSingleByte() ? maxLength + 1 : 2 * maxLength + 2);
    mOldValue = mValue->Clone(false);
    mMaxLength = maxLength;
}

void ZString::ConvertToMaxLength(u32 maxLength) {
    I_TableStorage* ts = StringStorageOf(*this);
    const u32 n = ts && !get_IsMethod() ? ts->get_PhysicalRecordCount() : 0;
    std::vector<smart_ptr<I_Value>> values;
    values.reserve(n);
    for (REC_ID r = 1; r <= n; ++r) {
        smart_ptr<I_Value> v = mValue->Clone(false);
        ReadStored(r, v.get());
        values.push_back(v);
    }
    ResizeValues(maxLength);
    if (mStorage && mStorage->get_ValueFile()) {
        // The slots take their new size: the file is laid out again from its first record.
        mStorage->get_ValueFile()->put_Length(0);
        mStorage->SetRecordCount(n);
    }
    smart_ptr<I_Value> resized = mValue->Clone(false);
    for (REC_ID r = 1; r <= n; ++r) {
        resized->Assign(*values[r - 1]);
        if (values[r - 1]->get_IsNull()) resized->put_IsNull(true);
        WriteStored(r, resized.get());
    }
}

bool ZString::put_MaxLength(u32 maxLength) {
    GlobalEngineLocker lock;
    CheckFieldSchemaWritable(this);
    ConvertToMaxLength(maxLength);
    if (mStorage) mStorage->Reindex();
    WriteFieldIntAttribute(this, kFieldAttrMaxLength, static_cast<i32>(get_MaxLength()));
    return true;
}

// ---- schema

void ZString::ReadSchemaFlags(u16& flags, I_PropertyContainer* properties) const {
    Field_Imp::ReadSchemaFlags(flags, properties);
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrIndexByWords, &number) && number)
        flags = static_cast<u16>(flags | kFldIndexByWords);
    if (ReadFieldIntAttribute(this, kFieldAttrIndexHashed, &number) && number)
        flags = static_cast<u16>(flags | kFldIndexHashed);
    if (properties && ReadFieldIntAttribute(this, kFieldAttrMaxLength, &number))
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(number)));
}

smart_ptr<I_RowSet> ZString::FindStartsWithText(const String& prefix, smart_ptr<I_RowSet> selection) {
    // No value of the field starts with more characters than it holds; the value would cut them.
    if (static_cast<u32>(prefix.length()) > get_ValuePtr()->get_MaxChars()) return nullptr;
    smart_ptr<I_Value> value = get_ValuePtr()->Clone(false);
    value->put_String(prefix);
    return FindStartsWith(value.get(), selection.get());
}

void ZString::VerifySchemaAttributes() const {
    Field_Imp::VerifySchemaAttributes();
    u32 number = 0;
    if (ReadFieldIntAttribute(this, kFieldAttrIndexByWords, &number) && (number != 0) != get_IndexByWords())
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"IndexByWords");
    if (ReadFieldIntAttribute(this, kFieldAttrMaxLength, &number) && number != get_MaxLength())
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName.c_str(), u"MaxLength");
}

void ZString::StoreSchemaFlags() const {
    // The base counts the change of a temporary table's field.
    Field_Imp::StoreSchemaFlags();
    const SchemaStorageState state = FieldStorageState(this);
    if (!state.schema || get_IsTemporary()) return;
    state.schema->PutIntProperty(FieldSchemaSide(this), kFieldAttrIndexByWords, get_IndexByWords() ? 1 : 0, true);
}

void ZString::SaveSchemaItem() {
    // A temporary table's field only counts a change, which the base does.
    if (!get_IsTemporary()) StoreSchemaAttributes();
    Field_Imp::SaveSchemaItem();
}

void ZString::StoreSchemaAttributes() const {
    const SchemaStorageState state = FieldStorageState(this);
    if (!state.schema) return;
    if (get_IsTemporary()) {
        state.schema->AddChange();
        return;
    }
    I_SchemaStorable* side = FieldSchemaSide(this);
    const_cast<ZString*>(this)->StoreSettings(side);
    state.schema->PutIntProperty(side, kFieldAttrMaxLength, static_cast<i32>(get_MaxLength()), true);
    I_IndexStyle* style = mIndexStyle.get();
    const bool keep = style && !style->get_IsTemporary();
    state.schema->PutIntProperty(side, kFieldAttrIndexStyle, keep ? static_cast<i32>(style->get_ID()) : 0, true);
}

void ZString::LoadSchemaItem() {
    Field_Imp::LoadSchemaItem();
    LoadSchemaAttributes();
}

void ZString::LoadSchemaAttributes() {
    I_SchemaStorable* side = FieldSchemaSide(this);
    if (!side) return;
    LoadSettings(side);
    u32 id = 0;
    if (!get_Indexed() || !ReadFieldIntAttribute(this, kFieldAttrIndexStyle, &id) || id == 0) return;
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (smart_ptr<I_IndexStyle> style = db ? db->get_IndexStyle(id) : nullptr) put_IndexStyle(style.get());
}

// ---- language settings

bool ZString::get_NeedSwap() const {
    LogicalFile_Imp* file = mStorage ? mStorage->get_ValueFile() : nullptr;
    return file && file->get_NeedByteSwap();
}

bool ZString::DatabaseOpenAndNotLoading() const {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (!db || !db->get_IsOpen()) return false;
    I_SchemaStorable* side = FieldSchemaSide(this);
    return !side || !side->get_IsLoading();
}

void ZString::OnLocaleChanged() {
    // The collation orders the index: it is built again.
    if (mStorage && DatabaseOpenAndNotLoading()) mStorage->Reindex();
}

void ZString::OnStorageEncodingChanged() {
    if (!mValue) return;
    RebuildStorageValue(get_StorageConverter(), get_MaxLength());
    if (mStorage && DatabaseOpenAndNotLoading()) mStorage->Reindex();
}

}  // namespace brik
