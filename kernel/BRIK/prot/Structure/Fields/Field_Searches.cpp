// Field searches: each asks the field's index when it can serve, else scans the stored values with
// a predicate; a null answer means no record matched.
#include "Structure/Fields/Field_Imp.h"

#include <unicode/uchar.h>
#include <unicode/uregex.h>

#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/I_Index.h"
#include "Indexes/Formulas/Formulas.h"
#include "Indexes/Predicates/Predicate_Field_Text.h"
#include "Indexes/Predicates/Predicate_Field_Values.h"
#include "Interfaces/I_Table.h"
#include "Localization/I_Localizable.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Method.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/TableSorter.h"
#include "Sets/ArraySet.h"
#include "Sets/BitSet.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Structure_Storage/FieldStorage/FldStorageMaster.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

constexpr u32 kAllOnes = 0xFFFFFFFF;

smart_ptr<I_RowSet> NullWhenEmpty(smart_ptr<I_RowSet> set) { return set && !set->get_IsEmpty() ? set : nullptr; }

smart_ptr<I_RowSet> RowsOf(smart_ptr<I_Set> set) {
    if (!set || set->get_IsEmpty()) return nullptr;
    return MakeNewRowSet(std::move(set));
}

// The result restricted to the selection, in place.
smart_ptr<I_RowSet> Restrict(smart_ptr<I_RowSet> result, const smart_ptr<I_RowSet>& selection) {
    if (result && selection) result->IntersectionInPlace(smart_ptr<I_RowSet const>(selection.get()));
    return NullWhenEmpty(std::move(result));
}

// Replaces the item at a position of a list.
template <class Item>
void PutItem(ArrayOfSmartPtrs<smart_ptr<Item>>& list, u32 position, const smart_ptr<Item>& item) {
    if (list[position] == item.get()) return;
    list.RemoveItemAt(position);
    list.InsertItem(position, item.get());
}

}  // namespace

// ---------------------------------------------------------------- helpers

u32 Field_Imp::PhysicalCount() const {
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    return storage ? storage->get_PhysicalRecordCount() : 0;
}

smart_ptr<I_Set> Field_Imp::SelectionOrAll(const smart_ptr<I_RowSet>& selection) const {
    if (selection) return selection->get_Set();
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    smart_ptr<I_RowSet> rows = storage ? storage->get_Selection() : nullptr;
    return rows ? rows->get_Set() : smart_ptr<I_Set>(new BitSet(0));
}

smart_ptr<BitSet> Field_Imp::NoneRecords() const { return smart_ptr<BitSet>(new BitSet(PhysicalCount())); }

I_Index* Field_Imp::get_SearchIndex() const { return mStorage ? mStorage->EnsureIndex(true) : nullptr; }

void Field_Imp::RunFormula(ConstFormula& formula, smart_ptr<I_Set> records, bool stopOnFirst) {
    if (!records || records->get_IsEmpty()) return;
    smart_ptr<I_Value> value = mValue->Clone(false);
    I_Method* method = get_IsMethod() ? get_Method() : nullptr;
    smart_ptr<I_SetIterator> it = records->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) {
        // The class's own read: a storage encoding decoded, a var-char file read.
        if (method) method->CalcValue(r, value.get());
        else ReadValue(r, value.get());
        if (formula.OnRecord(r, *value) && stopOnFirst) break;
    }
}

smart_ptr<I_Value> Field_Imp::ConvertToFieldType(smart_ptr<I_Value> value) const {
    // The value callers see (a text field's text, not its chain) is what searches compare with.
    const smart_ptr<I_Value> own = get_Value();
    if (!value || !own || value->get_Type() == own->get_Type()) return value;
    smart_ptr<I_Value> converted = own->Clone(false);
    if (value->get_IsNull()) {
        // A NULL stays NULL, whether or not the field's value may be.
        smart_ptr<I_Value> null(internal::CreateValue(own->get_Type(), 1));
        if (null) {
            null->put_IsNull(true);
            return null;
        }
    }
    // The empty copy of a nullable value is NULL; the converted constant is not.
    converted->put_IsNull(false);
    ConvertValue(value.get(), converted.get());
    return converted;
}

smart_ptr<Range> Field_Imp::ConvertRangeToFieldType(smart_ptr<Range> range) const {
    if (!range || range->get_Type() == get_Type()) return range;
    return range->ConvertToType(get_Type());
}

smart_ptr<I_RowSet> Field_Imp::ScanByPredicate(smart_ptr<I_RowSet> selection, smart_ptr<Predicate_Field> predicate,
                                               bool skipNulls, u32* rowsToScan) {
    smart_ptr<BitSet> result = NoneRecords();
    smart_ptr<SearchByFormula> formula(new SearchByFormula(smart_ptr<I_Set>(result.get()), predicate, skipNulls));
    smart_ptr<I_Set> records = SelectionOrAll(selection);
    if (rowsToScan) *rowsToScan = records ? records->get_Count() : 0;
    RunFormula(*formula, records, false);
    mStatistics.Increment(1);
    return RowsOf(smart_ptr<I_Set>(result.get()));
}

bool Field_Imp::IsIndexUsable(I_Index* index, const I_Value* value, u32 preference, u32 options,
                              const char* name) const {
    if (preference != 0 || !index) return false;
    if (index->get_IsHashed() && (options & 4)) return false;
    const bool byWords = HasFlags(kFldIndexByWords);
    const u32 maxLength = get_MaxLength();
    if (options & 1) {
        if (maxLength > 127) return false;
    } else if (maxLength > 127 && !byWords && (!value || value->get_Length() > 127)) {
        return false;
    }
    if (options & 2) return !byWords;
    if (byWords && WarningsOn() && (!value || index->CountWords(value->get_String()) > 1)) {
        String details(name);
        details.append(" ");
        if (I_Table* table = get_Table()) details.append(table->get_Name());
        details.append("::");
        details.append(mName);
        LogWarning("Multiple/NULL words Index-By_Words search", details.c_str());
    }
    return true;
}

template <class Search>
auto Field_Imp::CallIndexWithRetry(Search&& search) -> decltype(search(static_cast<I_Index*>(nullptr))) {
    for (int attempt = 1;; ++attempt) {
        try {
            I_Index* index = get_SearchIndex();
            if (!index) throw xIndexError(ERR_INDEX_ERROR);
            return search(index);
        } catch (...) {
            Reindex();
            if (attempt == 3) throw;
        }
    }
}

// ---------------------------------------------------------------- values

smart_ptr<I_RowSet> Field_Imp::FindValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    smart_ptr<I_Value> v = ConvertToFieldType(value);
    if (!v || v->get_IsNull()) return get_Nullable() ? FindNulls(selection, preference) : nullptr;
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, v.get(), preference, 0, "FindValue")) {
        const u32 size = PhysicalCount();
        smart_ptr<I_RowSet> found = CallIndexWithRetry([&](I_Index* i) { return i->FindAsArraySet(v.get(), size); });
        return Restrict(found, selection);
    }
    return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(v)), true, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindNotValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection,
                                            u32 preference) {
    GlobalEngineLocker lock;
    smart_ptr<I_Value> v = ConvertToFieldType(value);
    if (!v || v->get_IsNull()) return FindNotNulls(selection, preference);
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, v.get(), preference, 0, "FindNotValue")) {
        const u32 size = PhysicalCount();
        smart_ptr<I_RowSet> equal = CallIndexWithRetry([&](I_Index* i) { return i->FindAsBitSet(v.get(), size); });
        if (!equal) equal = MakeNewRowSet(smart_ptr<I_Set>(NoneRecords().get()));
        smart_ptr<I_RowSet> result = DoInvertSelection(equal);
        if (!selection) return NullWhenEmpty(result);
        if (!result || result->get_IsEmpty() || selection->get_IsEmpty()) return nullptr;
        return Restrict(result, selection);
    }
    return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Not_Equal_Value(v)), true,
                           nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindValueAsArraySet(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32,
                                                   u32 preference) {
    smart_ptr<I_RowSet> found = FindValue(value, selection, preference);
    if (found && found->get_Kind() != ArraySet_Kind) {
        smart_ptr<I_Set> set = found->get_Set();
        found = MakeNewRowSet(smart_ptr<I_Set>(new ArraySet(smart_ptr<I_Set const>(set.get()), kAllOnes)));
    }
    return found;
}

REC_ID Field_Imp::FindSingleValue(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    // The value's own length decides, not its declared size: a longer declared value may still fit.
    if (value && mValue && !value->get_IsNull() && value->get_Length() > mValue->get_MaxChars() &&
        mValue->get_MaxChars() != 0)
        return 0;
    smart_ptr<I_RowSet> found = FindValueAsArraySet(value, selection, 1, preference);
    if (!found || found->get_IsEmpty()) return 0;
    smart_ptr<I_SetIterator> it = found->MakeNewIterator();
    return it->FirstItem();
}

bool Field_Imp::ValueExists(smart_ptr<I_Value> value, smart_ptr<I_RowSet> selection, u32* count, u32 preference) {
    GlobalEngineLocker lock;
    smart_ptr<I_Value> v = ConvertToFieldType(value);
    if (value && v && !value->get_IsNull() && mValue->get_MaxChars() != 0 &&
        value->get_Length() > mValue->get_MaxChars()) {
        if (count) *count = 0;
        return false;
    }
    u32 n = 0;
    if (!v || v->get_IsNull()) {
        if (get_Nullable()) {
            smart_ptr<I_RowSet> nulls = FindNulls(selection, preference);
            n = nulls ? nulls->get_Count() : 0;
        }
    } else {
        I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
        if (IsIndexUsable(index, v.get(), preference, 0, "ValueExists")) {
            if (!selection) {
                n = CallIndexWithRetry([&](I_Index* i) {
                    u32 c = 0;
                    i->FindCount(v.get(), &c);
                    return c;
                });
            } else {
                // Only records of the selection count.
                const u32 size = PhysicalCount();
                smart_ptr<I_RowSet> found =
                    CallIndexWithRetry([&](I_Index* i) { return i->FindAsArraySet(v.get(), size); });
                found = Restrict(found, selection);
                n = found ? found->get_Count() : 0;
            }
            if (!count && n > 1) n = 1;
        } else {
            smart_ptr<ValueExistsCount> formula(
                new ValueExistsCount(smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(v)), count != nullptr));
            RunFormula(*formula, SelectionOrAll(selection), count == nullptr);
            mStatistics.Increment(1);
            n = formula->get_Count();
        }
    }
    if (count) *count = n;
    return n != 0;
}

// ---------------------------------------------------------------- ranges and lists

smart_ptr<I_RowSet> Field_Imp::FindRange(smart_ptr<Range> range, smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    smart_ptr<Range> r = ConvertRangeToFieldType(range);
    if (!r) return nullptr;
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, nullptr, preference, 4, "FindRange")) {
        const u32 size = PhysicalCount();
        smart_ptr<I_RowSet> found = CallIndexWithRetry([&](I_Index* i) { return i->FindAsBitSet(r.get(), size); });
        return Restrict(found, selection);
    }
    smart_ptr<Predicate_Field> predicate(CreateRangePredicate(*r));
    return ScanByPredicate(selection, predicate, true, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindRangeAsArraySet(smart_ptr<Range> range, smart_ptr<I_RowSet> selection,
                                                   u32 maxCount, u32 preference) {
    GlobalEngineLocker lock;
    smart_ptr<Range> r = ConvertRangeToFieldType(range);
    if (!r) return nullptr;
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, nullptr, preference, 4, "FindRangeAsArraySet")) {
        const u32 limit = selection ? kAllOnes : maxCount;
        smart_ptr<I_RowSet> found = CallIndexWithRetry([&](I_Index* i) { return i->FindAsArraySet(r.get(), limit); });
        if (found && selection) found = found->Intersection(smart_ptr<I_RowSet const>(selection.get()));
        return NullWhenEmpty(found);
    }
    smart_ptr<ArraySet> result(new ArraySet(10));
    smart_ptr<SearchByFormulaArraySet> formula(
        new SearchByFormulaArraySet(result, smart_ptr<Predicate_Field>(CreateRangePredicate(*r))));
    RunFormula(*formula, SelectionOrAll(selection), false);
    mStatistics.Increment(1);
    return RowsOf(smart_ptr<I_Set>(result.get()));
}

smart_ptr<I_RowSet> Field_Imp::FindValues(FieldValueList& values, smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    bool anyNull = false;
    for (u32 i = 0; i < values.get_Count(); ++i) {
        PutItem(values, i, ConvertToFieldType(values.get_ItemAt(i)));
        anyNull = anyNull || !values[i] || values[i]->get_IsNull();
    }
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if ((get_Nullable() || !anyNull) && IsIndexUsable(index, nullptr, preference, 4, "FindValues")) {
        smart_ptr<IndexValueArray> list(new IndexValueArray());
        for (u32 i = 0; i < values.get_Count(); ++i) list->AddItem(values[i]);
        return Restrict(index->FindAsBitSet(list, PhysicalCount()), selection);
    }
    PredicateValueArray held;
    for (u32 i = 0; i < values.get_Count(); ++i)
        if (values[i]) held.AddItem(values[i]);
    return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Values(held)), true,
                           nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindRanges(FieldRangeList& ranges, smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    for (u32 i = 0; i < ranges.get_Count(); ++i) PutItem(ranges, i, ConvertRangeToFieldType(ranges.get_ItemAt(i)));
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, nullptr, preference, 4, "FindRanges")) {
        smart_ptr<RangeList> list(new RangeList());
        for (u32 i = 0; i < ranges.get_Count(); ++i) list->AddItem(ranges[i]);
        return Restrict(index->FindAsBitSet(list, PhysicalCount()), selection);
    }
    return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Ranges(ranges)), true, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindValuesAndRanges(FieldValueList& values, FieldRangeList& ranges,
                                                   smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    bool anyNull = false;
    for (u32 i = 0; i < values.get_Count(); ++i) {
        PutItem(values, i, ConvertToFieldType(values.get_ItemAt(i)));
        anyNull = anyNull || !values[i] || values[i]->get_IsNull();
    }
    for (u32 i = 0; i < ranges.get_Count(); ++i) PutItem(ranges, i, ConvertRangeToFieldType(ranges.get_ItemAt(i)));
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if ((get_Nullable() || !anyNull) && IsIndexUsable(index, nullptr, preference, 4, "FindValuesAndRanges")) {
        smart_ptr<IndexValueArray> list(new IndexValueArray());
        for (u32 i = 0; i < values.get_Count(); ++i) list->AddItem(values[i]);
        smart_ptr<RangeList> rangeList(new RangeList());
        for (u32 i = 0; i < ranges.get_Count(); ++i) rangeList->AddItem(ranges[i]);
        return Restrict(index->FindAsBitSet(list, rangeList, PhysicalCount()), selection);
    }
    PredicateValueArray held;
    for (u32 i = 0; i < values.get_Count(); ++i)
        if (values[i]) held.AddItem(values[i]);
    return ScanByPredicate(selection,
                           smart_ptr<Predicate_Field>(new Predicate_Field_ValuesAndRanges(ranges, held)), true,
                           nullptr);
}

// ---------------------------------------------------------------- text patterns

smart_ptr<I_RowSet> Field_Imp::FindStartsWithText(const String&, smart_ptr<I_RowSet>) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FindStartsWith");
}

smart_ptr<I_RowSet> Field_Imp::FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<I_RowSet> selection,
                                         u32 preference) {
    GlobalEngineLocker lock;
    if (!pattern) return nullptr;
    const String text = pattern->get_String();
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* expression =
        uregex_open(reinterpret_cast<const UChar*>(text.c_str()), text.length(), 0, nullptr, &status);
    if (U_FAILURE(status)) {
        if (expression) uregex_close(expression);
        expression = nullptr;
    }
    smart_ptr<Predicate_Field> predicate(new Predicate_Field_RegEx_Value(mValue->Clone(false), expression));
    // A pattern that does not compile matches nothing.
    if (!expression) return nullptr;
    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    if (IsIndexUsable(index, pattern.get(), preference, 1 | 2 | 4, "FindRegEx")) {
        const u32 size = PhysicalCount();
        smart_ptr<I_RowSet> found =
            CallIndexWithRetry([&](I_Index* i) { return i->FindRegEx(predicate.get(), size); });
        return Restrict(found, selection);
    }
    return ScanByPredicate(selection, predicate, true, nullptr);
}

smart_ptr<I_RowSet> Field_Imp::FindLike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                        u32 preference) {
    return DoFindLike(std::move(pattern), escape, std::move(selection), preference, false);
}

smart_ptr<I_RowSet> Field_Imp::FindILike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                         u32 preference) {
    return DoFindLike(std::move(pattern), escape, std::move(selection), preference, true);
}

smart_ptr<I_RowSet> Field_Imp::DoFindLike(smart_ptr<I_Value> pattern, u16 escape, smart_ptr<I_RowSet> selection,
                                          u32 preference, bool caseInsensitive) {
    GlobalEngineLocker lock;
    if (!pattern) return nullptr;
    const bool byWords = HasFlags(kFldIndexByWords);
    const String text = pattern->get_String();
    const char16_t* units = text.c_str();
    const i32 length = text.length();
    if (get_HasStartsWith() && !byWords && !get_IndexHashed() && length > 1) {
        bool underscore = false;
        i32 firstPercent = -1;
        for (i32 i = 0; i < length; ++i) {
            if (units[i] == u'_') underscore = true;
            if (units[i] == u'%' && firstPercent < 0) firstPercent = i;
        }
        // "abc%": the field's starts-with search under its collator, in both case modes.
        if (!underscore && firstPercent == length - 1)
            return FindStartsWithText(String(units, length - 1), selection);
    }
    I_Collator* collator = nullptr;
    if (caseInsensitive) {
        // A string field's own settings, else the table's.
        I_Localizable* localizable = dynamic_cast<I_Localizable*>(this);
        if (!localizable) localizable = QueryInterfaceAs<I_Localizable>(get_Table(), iid::I_Localizable);
        collator = localizable ? localizable->get_Collator() : nullptr;
    }
    smart_ptr<Predicate_Field> predicate;
    const char16_t esc = static_cast<char16_t>(escape);
    if (get_HasStartsWith())
        predicate = smart_ptr<Predicate_Field>(new Predicate_Field_Like_Value_String(mValue->Clone(false), *pattern, esc, collator));
    else
        predicate = smart_ptr<Predicate_Field>(new Predicate_Field_Like_Value(mValue->Clone(false), *pattern, esc, collator));

    I_Index* index = preference == 0 ? get_SearchIndex() : nullptr;
    bool useIndex = index && !index->get_IsHashed();
    if (useIndex && byWords) {
        bool inner = length >= 3 && units[0] == u'%' && units[length - 1] == u'%';
        for (i32 i = 1; inner && i < length - 1; ++i) inner = u_isalnum(units[i]) != 0;
        useIndex = inner && index->CountWords(text) == 1;
    } else if (useIndex) {
        useIndex = get_MaxLength() < 128;
    }
    if (useIndex) {
        const u32 size = PhysicalCount();
        smart_ptr<I_RowSet> found =
            CallIndexWithRetry([&](I_Index* i) { return i->FindLike(predicate.get(), size); });
        if (found && selection) found = found->Intersection(smart_ptr<I_RowSet const>(selection.get()));
        return NullWhenEmpty(found);
    }
    return ScanByPredicate(selection, predicate, true, nullptr);
}

// ---------------------------------------------------------------- NULL searches

smart_ptr<I_RowSet> Field_Imp::FindNulls(smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    return DoFindNulls(std::move(selection), preference);
}

smart_ptr<I_RowSet> Field_Imp::FindNotNulls(smart_ptr<I_RowSet> selection, u32 preference) {
    GlobalEngineLocker lock;
    return DoFindNotNulls(std::move(selection), preference);
}

smart_ptr<I_RowSet> Field_Imp::DoFindNulls(smart_ptr<I_RowSet> selection, u32 preference) {
    if (get_IsMethod()) return FindNullsOfMethod(std::move(selection), preference);
    mStatistics.Increment(2);
    if (!get_Nullable()) return nullptr;
    smart_ptr<BitSet> nulls = FindStoredNulls();
    if (!nulls) return nullptr;
    smart_ptr<I_RowSet> result = MakeNewRowSet(smart_ptr<I_Set>(nulls.get()));
    smart_ptr<I_Set> within = SelectionOrAll(selection);
    result->IntersectionInPlace(MakeNewRowSet(within));
    return NullWhenEmpty(result);
}

smart_ptr<BitSet> Field_Imp::FindStoredNulls() const {
    if (mMaster) return mMaster->FindNulls();
    if (!get_Nullable() || get_IsMethod() || !mStorage) return nullptr;
    const u32 physical = PhysicalCount();
    FileOfBits* file = mStorage->get_NullsFile();
    smart_ptr<BitSet> bits = file ? file->ToBitSet() : nullptr;
    if (!bits) bits = smart_ptr<BitSet>(new BitSet(physical));
    bits->put_MaxValue(physical);
    return bits;
}

smart_ptr<I_RowSet> Field_Imp::FindNullsOfMethod(smart_ptr<I_RowSet> selection, u32 preference) {
    mStatistics.Increment(2);
    I_Index* index = get_Indexed() && preference != 1 ? get_SearchIndex() : nullptr;
    if (index) {
        smart_ptr<Range> all(new Range());
        smart_ptr<I_RowSet> keyed = index->FindAsBitSet(all.get(), PhysicalCount());
        smart_ptr<I_RowSet> result = MakeNewRowSet(SelectionOrAll(nullptr)->Clone(true));
        if (!result) return nullptr;
        if (keyed) result->DifferenceInPlace(keyed);
        return Restrict(result, selection);
    }
    smart_ptr<I_Value> null(internal::CreateValue(get_Type(), 1));
    if (!null) return nullptr;
    null->put_IsNull(true);
    return ScanByPredicate(selection, smart_ptr<Predicate_Field>(new Predicate_Field_Equal_Value(null)), false,
                           nullptr);
}

smart_ptr<I_RowSet> Field_Imp::DoFindNotNulls(smart_ptr<I_RowSet> selection, u32 preference) {
    smart_ptr<I_RowSet> nulls = DoFindNulls(selection, preference);
    mStatistics.Increment(2);
    if (!nulls || nulls->get_IsEmpty()) return selection ? selection : RowsOf(SelectionOrAll(nullptr)->Clone(true));
    smart_ptr<BitSet> bits(new BitSet(PhysicalCount()));
    smart_ptr<I_SetIterator> it = nulls->MakeNewIterator();
    for (REC_ID r = it->FirstItem(); r != 0; r = it->NextItem()) bits->Append(r);
    bits->Invert();
    smart_ptr<I_RowSet> result = MakeNewRowSet(smart_ptr<I_Set>(bits.get()));
    result->IntersectionInPlace(MakeNewRowSet(SelectionOrAll(selection)));
    return NullWhenEmpty(result);
}

smart_ptr<I_RowSet> Field_Imp::InvertSelection(smart_ptr<I_RowSet> selection) {
    GlobalEngineLocker lock;
    return DoInvertSelection(std::move(selection));
}

smart_ptr<I_RowSet> Field_Imp::DoInvertSelection(smart_ptr<I_RowSet> selection) {
    // The records outside the selection whose value is not NULL.
    smart_ptr<I_RowSet> outside = MakeNewRowSet(SelectionOrAll(nullptr)->Clone(true));
    if (!outside) return nullptr;
    if (selection && !selection->get_IsEmpty()) outside->DifferenceInPlace(selection);
    if (outside->get_IsEmpty()) return nullptr;
    return DoFindNotNulls(outside, 0);
}

// ---------------------------------------------------------------- distinct values

smart_ptr<I_RowSet> Field_Imp::FindDistinct(smart_ptr<I_RowSet> selection) {
    GlobalEngineLocker lock;
    I_Table* table = get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage || storage->get_RecordCount() == 0) return nullptr;
    const SortedRecords sorted = SortRecordsByField(this, SelectionOrAll(selection), 256, 1);
    smart_ptr<BitSet> result = NoneRecords();
    for (size_t i = 0; i < sorted.ids.size() && i < sorted.newValue.size(); ++i)
        if (sorted.newValue[i]) result->Append(sorted.ids[i]);
    return RowsOf(smart_ptr<I_Set>(result.get()));
}

}  // namespace brik
