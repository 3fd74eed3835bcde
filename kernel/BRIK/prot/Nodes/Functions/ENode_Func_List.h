// Delimited lists in one text (LIST_ITEMCOUNT, LIST_NTHITEM, SORTLIST) and the enumerated types of
// the statement's database (ENUM_LIST, CONVERT_ENUM_VALUE_TO/_FROM). All-constant arguments are read
// and split once at binding; items are {start, length} offsets into one copy of the list text.
#pragma once

#include <memory>
#include <vector>

#include "Interfaces/I_Type_Enumerated.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

struct I_Collator;
struct I_Database;

struct ListItem {
    u32 start = 0;
    u32 length = 0;
};

// Splits text at every delimiter from the start (an empty delimiter is never found); adjacent
// delimiters give empty items. limit > 0 stops after that many items.
void SplitList(const String& text, const String& delimiter, std::vector<ListItem>& items, u32 limit = 0);

// The language the enumeration conversions use without a locale argument: the current client's, else
// the global properties'.
String CurrentLanguageName();

class ENode_Func_GetListCount : public ENode_Func_Int {
  public:
    ENode_Func_GetListCount();
    ENode_Func_GetListCount(const ENode_Func_GetListCount& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_GetListCount(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    void Compute(REC_ID record);

    String mDelimiter;
    u32 mCount = 0;
    bool mAllConstant = true;
};

class ENode_Func_GetListItem : public ENode_Func_String {
  public:
    ENode_Func_GetListItem();
    ENode_Func_GetListItem(const ENode_Func_GetListItem& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_GetListItem(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  private:
    void Compute(REC_ID record);

    String mDelimiter;
    String mListText;
    std::vector<ListItem> mItems;
    u32 mIndex = 0;
    bool mAllConstant = true;
};

// Sorted by the system collation: numeric collation and case (tertiary strength) on request.
class ENode_Func_SortList : public ENode_Func_String {
  public:
    ENode_Func_SortList();
    // A copy makes its own collator.
    ENode_Func_SortList(const ENode_Func_SortList& other);
    ~ENode_Func_SortList() override;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_SortList(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;

  private:
    void Compute(REC_ID record);

    String mListText;
    String mDelimiter;
    bool mAscending = true;
    bool mNumericCollation = false;
    bool mCaseSensitive = false;
    std::vector<ListItem> mItems;
    bool mAllConstant = true;
    std::unique_ptr<I_Collator> mCollator;
};

// The identifiers of an enumerated type, joined by the delimiter.
class ENode_Func_GetEnumList : public ENode_Func_String {
  public:
    ENode_Func_GetEnumList();
    ENode_Func_GetEnumList(const ENode_Func_GetEnumList& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_GetEnumList(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  private:
    void Resolve(REC_ID record);

    String mDelimiter;
    bool mAllConstant = true;
    // Borrowed: the statement's database.
    I_Database* mDatabase = nullptr;
    smart_ptr<I_Type_Enumerated> mEnumType;
};

// An enumeration value between the base identifiers and those of a locale.
class ENode_Func_ConvertEnumValue : public ENode_Func_String {
  public:
    ENode_Func_ConvertEnumValue(const ENode_Func_ConvertEnumValue& other) = default;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;

  protected:
    explicit ENode_Func_ConvertEnumValue(bool toLocale);

  private:
    void ResolveType(REC_ID record);

    bool mToLocale;
    bool mTypeIsConstant = true;
    bool mLocaleIsConstant = true;
    String mLocale;
    I_Database* mDatabase = nullptr;
    smart_ptr<I_Type_Enumerated> mEnumType;
};

class ENode_Func_ConvertEnumValueTo : public ENode_Func_ConvertEnumValue {
  public:
    ENode_Func_ConvertEnumValueTo() : ENode_Func_ConvertEnumValue(true) {}
    ENode_Func_ConvertEnumValueTo(const ENode_Func_ConvertEnumValueTo& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_ConvertEnumValueTo(*this)); }
};

class ENode_Func_ConvertEnumValueFrom : public ENode_Func_ConvertEnumValue {
  public:
    ENode_Func_ConvertEnumValueFrom() : ENode_Func_ConvertEnumValue(false) {}
    ENode_Func_ConvertEnumValueFrom(const ENode_Func_ConvertEnumValueFrom& other) = default;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_ConvertEnumValueFrom(*this));
    }
};

// LIST_ITEMCOUNT, LIST_NTHITEM, SORTLIST, ENUM_LIST, CONVERT_ENUM_VALUE_TO, CONVERT_ENUM_VALUE_FROM.
void RegisterListFunctions(FunctionRegistry& registry);

}  // namespace brik
