#include "Nodes/Functions/ENode_Func_List.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <numeric>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Locale.h"
#include "Localization/Localization.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Services/Client/ClientContext.h"
#include "Services/Properties/GlobalProperties.h"
#include "Values/Value_enum.h"

namespace brik {

namespace {

const char16_t* UnitsOf(const String& text) { return text.c_str() ? text.c_str() : u""; }

// The value of an argument; the empty text when it is NULL.
String TextOrEmpty(I_ENode* node, REC_ID record) {
    String text = node->get_String(record, -1);
    return node->get_IsNull() ? String() : text;
}

// Whether the first count arguments are constant.
bool LeadingConstant(ENode_Func& node, u32 count) {
    for (u32 i = 1; i <= count; ++i)
        if (node.get_Child(i)->get_Level() != kConst) return false;
    return true;
}

I_Database* RequireDatabase(const Environment& env) {
    if (!env.mDatabase) throw xDBError(ERR_DB_NO_ACTIVE_DB);
    return env.mDatabase;
}

// The enumerated type named by the argument in the database.
smart_ptr<I_Type_Enumerated> FindEnumType(I_Database& database, I_ENode* nameNode, REC_ID record) {
    const String name = nameNode->get_String(record, -1);
    if (nameNode->get_IsNull()) throw xTypeError(ERR_TYPE_NOT_FOUND, u"");
    smart_ptr<I_Type> type = database.get_Type(name);
    if (!type) throw xTypeError(ERR_TYPE_NOT_FOUND, UnitsOf(name));
    smart_ptr<I_Type_Enumerated> enumType = QueryInterfacePtr<I_Type_Enumerated>(type, iid::I_Type_Enumerated);
    if (!enumType) throw xTypeError(ERR_TYPE_WRONG_CATEGORY, UnitsOf(name));
    return enumType;
}

}  // namespace

void SplitList(const String& text, const String& delimiter, std::vector<ListItem>& items, u32 limit) {
    const i32 length = text.length();
    const i32 step = delimiter.length();
    i32 position = 0;
    for (;;) {
        const i32 found = step > 0 ? text.find(UnitsOf(delimiter), position) : -1;
        const i32 end = found >= 0 ? found : length;
        items.push_back({static_cast<u32>(position), static_cast<u32>(end - position)});
        if (found < 0 || (limit > 0 && items.size() >= limit)) return;
        position = found + step;
    }
}

String CurrentLanguageName() {
    if (I_ClientHandler* handler = GetClientContext()->clientHandler) {
        const u32 id = handler->get_ClientLanguageID();
        for (const LanguageEntry& entry : GetGlobalLanguageArray())
            if (entry.id == id) return entry.name;
    }
    smart_ptr<I_GlobalPropertiesEx> properties = GetGlobalProperties();
    return properties ? properties->get_Language() : String();
}

// ---- LIST_ITEMCOUNT

ENode_Func_GetListCount::ENode_Func_GetListCount() {
    Describe(*this, "GetListCount", ArgCountWord(1, 2), "inList, delimiter = ','",
             "Returns items count in the passed list.", kFuncCat_List);
}

smart_ptr<I_ENode> ENode_Func_GetListCount::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mDelimiter = String(",");
    mAllConstant = LeadingConstant(*this, std::min<u32>(mArgCount, 2));
    if (mAllConstant) Compute(0);
    return nullptr;
}

void ENode_Func_GetListCount::Compute(REC_ID record) {
    if (mArgCount == 2) mDelimiter = TextOrEmpty(Arg(1), record);
    mCount = 0;
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return;
    const i32 step = mDelimiter.length();
    i32 position = 0;
    for (;;) {
        const i32 found = step > 0 ? text.find(UnitsOf(mDelimiter), position) : -1;
        ++mCount;
        if (found < 0) return;
        position = found + step;
    }
}

i64 ENode_Func_GetListCount::get_LLong(REC_ID record) {
    if (!mAllConstant) Compute(record);
    return mIsNull ? 0 : static_cast<i64>(mCount);
}

i32 ENode_Func_GetListCount::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

// ---- LIST_NTHITEM

ENode_Func_GetListItem::ENode_Func_GetListItem() {
    Describe(*this, "GetListItem", ArgCountWord(2, 3), "inList, inItemIndex, delimiter = ','",
             "Returns inItemIndex item from the inList.", kFuncCat_List);
}

ENode_Func_GetListItem::ENode_Func_GetListItem(const ENode_Func_GetListItem& other)
    : I_Unknown(),
      ENode_Func_String(other),
      mDelimiter(other.mDelimiter),
      mIndex(other.mIndex),
      mAllConstant(other.mAllConstant) {}

smart_ptr<I_ENode> ENode_Func_GetListItem::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mDelimiter = String(",");
    mAllConstant = LeadingConstant(*this, std::min<u32>(mArgCount, 3));
    if (mAllConstant) Compute(0);
    return nullptr;
}

void ENode_Func_GetListItem::Compute(REC_ID record) {
    if (mArgCount == 3) mDelimiter = TextOrEmpty(Arg(2), record);
    // A negative index becomes a very large one: NULL.
    if (mArgCount >= 2) mIndex = static_cast<u32>(Arg(1)->get_Long(record));
    mIsNull = true;
    if (mIndex == 0) return;
    mItems.clear();
    mListText = Arg(0)->get_String(record, -1);
    if (Arg(0)->get_IsNull()) return;
    // Per record only the items up to the wanted one are needed.
    SplitList(mListText, mDelimiter, mItems, mAllConstant ? 0 : mIndex);
    mIsNull = false;
}

String ENode_Func_GetListItem::get_String(REC_ID record, i32 maxChars) {
    if (!mAllConstant) Compute(record);
    if (mIsNull || mIndex == 0 || mIndex > mItems.size()) {
        mIsNull = true;
        return String();
    }
    const ListItem& item = mItems[mIndex - 1];
    return CutText(SliceText(mListText, item.start, item.length), maxChars);
}

u32 ENode_Func_GetListItem::CalcStringLength(REC_ID) { return 2044; }

// ---- SORTLIST

ENode_Func_SortList::ENode_Func_SortList() : mDelimiter(",") {
    Describe(*this, "SortList", ArgCountWord(1, 5),
             "inList[, delimiter = ',', ASCSortOrder = true, NumCollation = true, CaseSensitive = false]",
             "Returns sorted list.", kFuncCat_List);
}

ENode_Func_SortList::ENode_Func_SortList(const ENode_Func_SortList& other)
    : I_Unknown(),
      ENode_Func_String(other),
      mDelimiter(other.mDelimiter),
      mAscending(other.mAscending),
      mNumericCollation(other.mNumericCollation),
      mCaseSensitive(other.mCaseSensitive),
      mAllConstant(other.mAllConstant) {}

ENode_Func_SortList::~ENode_Func_SortList() = default;

smart_ptr<I_ENode> ENode_Func_SortList::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mAllConstant = LeadingConstant(*this, mArgCount);
    if (mAllConstant) Compute(0);
    return nullptr;
}

void ENode_Func_SortList::Compute(REC_ID record) {
    mIsNull = false;
    if (mArgCount >= 2) {
        String delimiter = Arg(1)->get_String(record, -1);
        mIsNull = Arg(1)->get_IsNull();
        if (mIsNull) return;
        mDelimiter = std::move(delimiter);
    }
    bool* const flags[3] = {&mAscending, &mNumericCollation, &mCaseSensitive};
    for (u16 i = 2; i < mArgCount && i < 5; ++i) {
        const i32 value = Arg(i)->get_Long(record);
        mIsNull = Arg(i)->get_IsNull();
        if (mIsNull) return;
        *flags[i - 2] = value != 0;
    }
    mItems.clear();
    mListText = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return;
    SplitList(mListText, mDelimiter, mItems);

    mCollator.reset();
    smart_ptr<I_Localizable> system = GetLocalizableSys_Shared();
    I_Locale* locale = system ? system->get_Locale() : nullptr;
    mCollator.reset(locale ? locale->CreateCollator() : nullptr);
    if (mCollator) {
        i32 error = 0;
        mCollator->put_Attribute(kNumericCollation, mNumericCollation ? 17 : 16, error);
        mCollator->put_Attribute(kStrength, mCaseSensitive ? 2 : 1, error);
        mCollator->put_Attribute(kCaseLevel, 16, error);
    }
}

String ENode_Func_SortList::get_String(REC_ID record, i32 maxChars) {
    if (!mAllConstant) Compute(record);
    if (mIsNull) return String();
    if (mItems.size() < 2) return ReadArg(0, record, maxChars);
    std::vector<u32> order(mItems.size());
    std::iota(order.begin(), order.end(), 0u);
    const char16_t* units = UnitsOf(mListText);
    I_Collator* collator = mCollator.get();
    auto compare = [&](u32 a, u32 b) {
        const ListItem& x = mItems[a];
        const ListItem& y = mItems[b];
        const i32 xLength = static_cast<i32>(x.length);
        const i32 yLength = static_cast<i32>(y.length);
        if (!collator) return u_strCompare(units + x.start, xLength, units + y.start, yLength, true);
        i32 error = 0;
        return collator->Compare(units + x.start, xLength, units + y.start, yLength, error);
    };
    if (mAscending) {
        std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return compare(a, b) < 0; });
    } else {
        std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return compare(a, b) > 0; });
    }
    String result;
    // The same units as the list: as many delimiters between as many items.
    char16_t* out = result.getBuffer(mListText.length() + 1);
    u32 written = 0;
    const u32 step = static_cast<u32>(mDelimiter.length());
    for (size_t i = 0; i < order.size(); ++i) {
        const ListItem& item = mItems[order[i]];
        std::copy(units + item.start, units + item.start + item.length, out + written);
        written += item.length;
        if (i + 1 < order.size()) {
            std::copy(UnitsOf(mDelimiter), UnitsOf(mDelimiter) + step, out + written);
            written += step;
        }
    }
    out[written] = 0;
    result.releaseBuffer(static_cast<i32>(written));
    return result;
}

void ENode_Func_SortList::CalcLengthClass() { TakeFirstLengthClass(); }
u32 ENode_Func_SortList::CalcStringLength(REC_ID record) { return Arg(0)->get_StringLength(record); }

// ---- ENUM_LIST

ENode_Func_GetEnumList::ENode_Func_GetEnumList() {
    Describe(*this, "GetEnumList", ArgCountWord(1, 2), "inEnumName, delimiter = ','", "Returns list of all vEnum values.",
             kFuncCat_List);
}

smart_ptr<I_ENode> ENode_Func_GetEnumList::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mDelimiter = String(",");
    mDatabase = RequireDatabase(env);
    mAllConstant = LeadingConstant(*this, std::min<u32>(mArgCount, 2));
    if (mAllConstant) Resolve(0);
    return nullptr;
}

void ENode_Func_GetEnumList::Resolve(REC_ID record) {
    if (mArgCount == 2) mDelimiter = TextOrEmpty(Arg(1), record);
    mEnumType = FindEnumType(*mDatabase, Arg(0), record);
    mIsNull = false;
}

String ENode_Func_GetEnumList::get_String(REC_ID record, i32 maxChars) {
    if (!mAllConstant) Resolve(record);
    String text;
    const u16 count = mEnumType ? mEnumType->get_IdentCount() : 0;
    for (u16 i = 1; i <= count; ++i) {
        text += mEnumType->get_IdentAsString(i);
        if (i != count) text += mDelimiter;
        if (maxChars >= 0 && text.length() > maxChars) break;
    }
    return text;
}

u32 ENode_Func_GetEnumList::CalcStringLength(REC_ID) { return 2044; }

// ---- CONVERT_ENUM_VALUE_TO, CONVERT_ENUM_VALUE_FROM

ENode_Func_ConvertEnumValue::ENode_Func_ConvertEnumValue(bool toLocale) : mToLocale(toLocale) {
    if (toLocale) {
        Describe(*this, "ConvertEnumValueTo", ArgCountWord(2, 3), "inEnumName, inValue, inLocaleName",
                 "Returns inValue defined for specified inLocale (or the current client locale) for inEnumName type.");
    } else {
        Describe(*this, "ConvertEnumValueFrom", ArgCountWord(2, 3), "inEnumName, inValue, inLocaleName",
                 "Returns english value for inValue defined for inLocale (or client locale) for inEnumName type.");
    }
}

smart_ptr<I_ENode> ENode_Func_ConvertEnumValue::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mDatabase = RequireDatabase(env);
    mTypeIsConstant = Arg(0)->get_Level() == kConst;
    mLocaleIsConstant = mArgCount == 3 && Arg(2)->get_Level() == kConst;
    if (mTypeIsConstant) ResolveType(0);
    if (mLocaleIsConstant) mLocale = TextOrEmpty(Arg(2), 0);
    return nullptr;
}

void ENode_Func_ConvertEnumValue::ResolveType(REC_ID record) { mEnumType = FindEnumType(*mDatabase, Arg(0), record); }

String ENode_Func_ConvertEnumValue::get_String(REC_ID record, i32 maxChars) {
    if (!mTypeIsConstant) ResolveType(record);
    if (mArgCount == 3 && !mLocaleIsConstant) mLocale = TextOrEmpty(Arg(2), record);
    const String value = Arg(1)->get_String(record, -1);
    mIsNull = Arg(1)->get_IsNull();
    if (mIsNull) return String();
    const String locale = mArgCount == 3 ? mLocale : CurrentLanguageName();
    String result = mToLocale ? ConvertEnumValueTo(locale, value, mEnumType) : ConvertEnumValueFrom(locale, value, mEnumType);
    return CutText(std::move(result), maxChars);
}

u32 ENode_Func_ConvertEnumValue::CalcStringLength(REC_ID) { return 2044; }

// ---- registration

namespace {

using func_kit::Make;

struct ListName {
    const char* name;
    ENode_Func* (*factory)();
};

constexpr ListName kListNames[] = {
    {"list_itemcount", &Make<ENode_Func_GetListCount>},
    {"list_nthitem", &Make<ENode_Func_GetListItem>},
    {"sortlist", &Make<ENode_Func_SortList>},
    {"enum_list", &Make<ENode_Func_GetEnumList>},
    {"convert_enum_value_to", &Make<ENode_Func_ConvertEnumValueTo>},
    {"convert_enum_value_from", &Make<ENode_Func_ConvertEnumValueFrom>},
};

}  // namespace

void RegisterListFunctions(FunctionRegistry& registry) {
    for (const ListName& entry : kListNames) RegisterFunc(String(entry.name), entry.factory, registry);
}

}  // namespace brik
