// The walks over every pair: the iterator, deletion by regular expression and the self-check.
#include "Structure/KeyValues/KeyValue_Iterator.h"

#include <set>
#include <string>

#include <unicode/uregex.h>

#include "Locks/GlobalEngineLocker.h"
#include "Services/Diagnose/DiagnoseSection.h"
#include "Sets/BitSet.h"
#include "Streams/Streams.h"

namespace brik {

KeyValue_OnIndex_Iterator::KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp* store)
    : mStore(store),
      mIndexIterator(store->get_Index() ? store->get_Index()->CreateIterator() : nullptr),
      mKey(store->MakeNewIndexKey()),
      mVariant(new Value_Variant()) {}

bool KeyValue_OnIndex_Iterator::Land(REC_ID id) {
    mRecID = id;
    return id != 0;
}

bool KeyValue_OnIndex_Iterator::Next() {
    if (mRecID == 0 || !mIndexIterator) return Land(0);
    return Land(mIndexIterator->Next(nullptr));
}

bool KeyValue_OnIndex_Iterator::Prev() {
    if (mRecID == 0 || !mIndexIterator) return Land(0);
    return Land(mIndexIterator->Prev(nullptr));
}

bool KeyValue_OnIndex_Iterator::ReadValue(I_Value** key, smart_ptr<I_Value>* value) {
    Value_Variant* variant = nullptr;
    ReadVariant(key, &variant);
    mValue = variant->get_IsNull() ? nullptr : variant->get_VariantValue();
    if (value) *value = mValue;
    return true;
}

bool KeyValue_OnIndex_Iterator::ReadVariant(I_Value** key, Value_Variant** variant) {
    mIndexIterator->GetValue(mKey.get());
    mStore->ReadValueRecord(mRecID, mVariant.get());
    if (key) *key = mKey.get();
    if (variant) *variant = mVariant.get();
    return true;
}

void KeyValue_OnIndex_Iterator::get_Key(I_Value** key) {
    if (mRecID == 0) return;
    mIndexIterator->GetValue(mKey.get());
    if (key) *key = mKey.get();
}

void KeyValue_OnIndex_Iterator::get_Variant(Value_Variant** variant) {
    if (mRecID == 0) return;
    mStore->ReadValueRecord(mRecID, mVariant.get());
    if (variant) *variant = mVariant.get();
}

void KeyValue_OnIndex_Iterator::get_Pair(I_Value** key, Value_Variant** variant) {
    if (mRecID == 0) return;
    ReadVariant(key, variant);
}

// ---------------------------------------------------------------- the store's walks

smart_ptr<I_KeyValueIterator> KeyValue_OnIndex_imp::CreateIterator() {
    EnsureOpen();
    return smart_ptr<I_KeyValueIterator>(new KeyValue_OnIndex_Iterator(this));
}

u32 KeyValue_OnIndex_imp::DeleteByRegEx(const String& pattern) {
    smart_ptr<I_KeyValueIterator> it = CreateIterator();
    std::vector<smart_ptr<I_Value>> keys;
    I_Value* key = nullptr;
    if (it->FirstVariant(&key, nullptr)) {
        UErrorCode status = U_ZERO_ERROR;
        URegularExpression* expression =
            uregex_open(reinterpret_cast<const UChar*>(pattern.c_str()), pattern.length(), 0, nullptr, &status);
        // A pattern the engine refuses matches no key.
        if (U_SUCCESS(status) && expression) {
            do {
                const String text = KeyToString(smart_ptr<I_Value>(key));
                UErrorCode found = U_ZERO_ERROR;
                uregex_setText(expression, reinterpret_cast<const UChar*>(text.c_str()), text.length(), &found);
                if (U_SUCCESS(found) && uregex_find(expression, 0, &found) && U_SUCCESS(found))
                    keys.push_back(key->Clone(true));
            } while (it->NextVariant(&key, nullptr));
        }
        if (expression) uregex_close(expression);
    }
    it = nullptr;
    for (const smart_ptr<I_Value>& k : keys) Delete(k);
    return static_cast<u32>(keys.size());
}

namespace {

void Put(I_OStream* stream, const String& text) {
    if (stream) stream->put(text.c_str(), text.length());
}

}  // namespace

bool KeyValue_OnIndex_imp::DiagnoseWalk(I_OStream* stream, u32 level) {
    String title("KeyValue: ");
    title.append(mName);
    DiagnoseSection section(stream, static_cast<i32>(level), 2, title);
    if (!mIndex || !mIndex->get_IsOpen()) {
        Put(stream, String("(!) KeyValue is not open.\n"));
        section.put_Verdict(0);
        return false;
    }
    bool ok = mIndex->Diagnose(stream, level);
    ok = mVarChar->Diagnose(stream, level, nullptr, static_cast<u16>(VarCharFile::kMaxValueLength)) && ok;

    bool segmentsOk = true;
    const std::vector<u32> ids = RecIDsInKeyOrder();
    if (!ids.empty()) {
        const u64 size = mSegments->get_Length();
        const u32 last = size > kKeyValueSegmentSize ? static_cast<u32>((size - kKeyValueSegmentSize) / kKeyValueSegmentSize) : 0;
        std::set<u32> used;
        bool stopped = false;
        smart_ptr<I_KeyValueIterator> it = CreateIterator();
        auto* walker = static_cast<KeyValue_OnIndex_Iterator*>(it.get());
        I_Value* key = nullptr;
        // Keys and raw records only: a damaged value must not stop the check.
        for (bool on = it->First(); on; on = it->Next()) {
            const u32 first = SegmentOf(ReadRawRecord(walker->get_RecID()));
            if (first == 0) continue;
            it->get_Key(&key);
            const String keyText = KeyToString(smart_ptr<I_Value>(key));
            if (first > last) {
                segmentsOk = false;
                if (level >= 4) {
                    String line("First Segment ");
                    line.addUInt(first);
                    line.append(" of value for key = \"");
                    line.append(keyText);
                    line.append("\" is bigger of the last segment ");
                    line.addUInt(last);
                    line.append("\n");
                    Put(stream, line);
                }
                stopped = true;
                break;
            }
            if (!used.insert(first).second) {
                segmentsOk = false;
                if (level >= 4) {
                    String line("\t.Key: \"");
                    line.append(keyText);
                    line.append("\". Segment: ");
                    line.addUInt(first);
                    line.append(". already in use.\n");
                    Put(stream, line);
                }
            }
        }
        if (!stopped) {
            BitSet records(std::max<u32>(mSegments->get_SegmentCount(), 1));
            for (u32 f : used) records.Append(f);
            segmentsOk = mSegments->Diagnose(stream, level, records, nullptr) && segmentsOk;
        }
    }
    ok = ok && segmentsOk;
    section.put_Verdict(ok ? 1 : 0);
    return ok;
}

bool KeyValue_OnIndex_imp::Diagnose(I_OStream* stream, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseWalk(stream, level);
}

bool KeyValue_OnIndex_imp::Diagnose(smart_ptr<I_Location> location, u32 level) {
    GlobalEngineLocker lock;
    return DiagnoseToLocation(location, [&](I_OStream* out) { return DiagnoseWalk(out, level); });
}

}  // namespace brik
