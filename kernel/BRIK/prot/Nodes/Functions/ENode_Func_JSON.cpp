#include "Nodes/Functions/ENode_Func_JSON.h"

#include <memory>

#include "Nodes/Expressions/Environment/Environment.h"
#include "Values/I_Value.h"
#include "Values/Value_Convert.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

bool IsConstantNode(I_ENode* node) { return node && node->get_Level() == kConst; }
// The 8-bit text a Json tree is parsed from.
std::unique_ptr<Json> Parse(const String& text) {
    const char* bytes = text.getBufferA();
    return std::make_unique<Json>(bytes ? bytes : "");
}

smart_ptr<I_Value> NewValue(u32 type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

// The node's value for the record as a value object, typed by the node's value type for booleans,
// else by its result type; null for a NULL value or a type without one.
smart_ptr<I_Value> ValueOfNode(I_ENode& node, REC_ID record) {
    smart_ptr<I_Value> value;
    if (node.get_ValueType() == kTypeBoolean) {
        const i64 number = node.get_LLong(record);
        if (node.get_IsNull()) return nullptr;
        value = NewValue(kTypeBoolean);
        if (value) value->put_Boolean(number != 0);
        return value;
    }
    switch (node.get_Type()) {
        case kExpr_INT: {
            const i64 number = node.get_LLong(record);
            if (node.get_IsNull()) return nullptr;
            value = NewValue(kTypeLLong);
            if (value) value->put_LLong(number);
            break;
        }
        case kExpr_DOUBLE:
        case kExpr_MONEY: {
            const double number = node.get_Double(record);
            if (node.get_IsNull()) return nullptr;
            value = NewValue(kTypeDouble);
            if (value) value->put_Double(number);
            break;
        }
        case kExpr_STRING: {
            const String text = node.get_String(record, -1);
            if (node.get_IsNull()) return nullptr;
            value = smart_ptr<I_Value>(internal::CreateValue_String(1, text.length(), nullptr, false));
            if (value) value->put_String(text);
            break;
        }
        case kExpr_DATETIME: {
            const i64 packed = node.get_LLong(record);
            if (node.get_IsNull()) return nullptr;
            value = NewValue(kTypeDateTime);
            if (value) value->put_LLong(packed);
            break;
        }
        case kExpr_DATE:
        case kExpr_TIME: {
            const i32 packed = node.get_Long(record);
            if (node.get_IsNull()) return nullptr;
            value = NewValue(node.get_Type() == kExpr_DATE ? kTypeDate : kTypeTime);
            if (value) value->put_ULong(static_cast<u32>(packed));
            break;
        }
        case kExpr_ARRAY: {
            smart_ptr<ENode_Array> array = node.get_Array(record);
            if (!array || node.get_IsNull() || array->get_IsNull()) return nullptr;
            return array->get_Value();
        }
        default:
            return nullptr;
    }
    if (value) value->put_IsNull(false);
    return value;
}

// Appends the node's value for the record under key (an object) or at the end (an array).
void AddNodeValue(Json& tree, const char* key, I_ENode& node, REC_ID record) {
    bool isNull = false;
    const String text = NodeJsonText(node, record, isNull);
    if (isNull) {
        if (key) tree.AddNullToObject(key);
        else tree.AddNullItemToArray();
        return;
    }
    // A text that does not parse is added as an empty JSON string.
    std::unique_ptr<Json> item = Parse(text);
    if (key) tree.AddItemToObject(key, item.get());
    else tree.AddItemToArray(item.get());
}

const char* JsonTypeName(Json::Type type) {
    switch (type) {
        case Json::kFalse:
        case Json::kTrue: return "boolean";
        case Json::kNull: return "null";
        case Json::kNumber: return "number";
        case Json::kString: return "string";
        case Json::kArray: return "array";
        case Json::kObject: return "object";
        default: return nullptr;
    }
}

// Whether the steps but the last lead from the root to an array or an object, found as the edits
// find them (array positions from 0, keys without case).
bool ReachesContainer(const Json& document, const JsonPath& path) {
    const u32 n = path ? path->get_Count() : 0;
    if (n == 0) return false;
    std::unique_ptr<Json> owned;
    const Json* current = &document;
    for (u32 i = 0; i + 1 < n; ++i) {
        const String& step = (*path)[i];
        Json* next = nullptr;
        if (current->get_Type() == Json::kArray) next = current->get_ArrayItem(step.parseInt());
        else if (current->get_Type() == Json::kObject) next = current->get_ObjectItem(step);
        if (!next) return false;
        owned.reset(next);
        current = next;
    }
    return current->get_HasTree() && (current->get_Type() == Json::kArray || current->get_Type() == Json::kObject);
}

}  // namespace

String NodeJsonText(I_ENode& node, REC_ID record, bool& isNull) {
    smart_ptr<I_Value> value = ValueOfNode(node, record);
    isNull = !value || value->get_IsNull();
    String out(u"", 0);
    if (!isNull) Value2StringAlg(value->get_Type(), value.get(), kLiteralJSON, out);
    return out;
}

// ---- path steps

void JsonPathSteps::Clear() {
    mMore.clear();
    mCount = 0;
}

void JsonPathSteps::Add(Step step) {
    if (mCount < kInline) mInline[mCount] = step;
    else mMore.push_back(step);
    ++mCount;
}

void JsonPathSteps::Cut(const String& path, const String& delimiter) {
    Clear();
    const i32 length = path.length();
    const i32 width = delimiter.length();
    if (width == 0) {
        Add({0, length});
        return;
    }
    i32 start = 0;
    for (;;) {
        const i32 at = path.find(delimiter.c_str(), start);
        if (at < 0) break;
        Add({start, at - start});
        start = at + width;
    }
    Add({start, length - start});
}

// ---- json_length, json_typeof, json_format

ENode_Func_JSON_Length::ENode_Func_JSON_Length() { mCategory = kFuncCat_Json; }

i32 ENode_Func_JSON_Length::get_Long(REC_ID record) { return static_cast<i32>(get_LLong(record)); }

i64 ENode_Func_JSON_Length::get_LLong(REC_ID record) {
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull || text.isEmpty()) return 0;
    return Parse(text)->get_ArraySize();
}

ENode_Func_JSON_Typeof::ENode_Func_JSON_Typeof() = default;

String ENode_Func_JSON_Typeof::get_String(REC_ID record, i32 maxChars) {
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull() || text.isEmpty();
    if (mIsNull) return String();
    std::unique_ptr<Json> tree = Parse(text);
    const char* name = tree->get_HasTree() ? JsonTypeName(tree->get_Type()) : nullptr;
    mIsNull = name == nullptr;
    if (mIsNull) return String();
    return CutText(String(name), maxChars);
}

u32 ENode_Func_JSON_Typeof::CalcStringLength(REC_ID) { return 20; }

ENode_Func_JSON_Format::ENode_Func_JSON_Format() = default;

String ENode_Func_JSON_Format::get_String(REC_ID record, i32 maxChars) {
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull() || text.isEmpty();
    if (mIsNull) return String();
    std::unique_ptr<Json> tree = Parse(text);
    mIsNull = !tree->get_HasTree();
    if (mIsNull) return String();
    return CutText(tree->Print(maxChars), maxChars);
}

u32 ENode_Func_JSON_Format::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

// ---- the path functions

ENode_Func_JSON_Path::ENode_Func_JSON_Path(u16 delimiterArgument)
    : mDelimiter(","), mDelimiterArgument(delimiterArgument) {
    mCategory = kFuncCat_Json;
}

ENode_Func_JSON_Path::ENode_Func_JSON_Path(const ENode_Func_JSON_Path& other)
    : I_Unknown(), ENode_Func_String(other), mDelimiter(other.mDelimiter), mAllConstant(other.mAllConstant),
      mDelimiterArgument(other.mDelimiterArgument) {}

smart_ptr<I_ENode> ENode_Func_JSON_Path::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mDelimiter = String(",");
    // The steps depend on the path and the delimiter only.
    mAllConstant = mArgCount > 1 && IsConstantNode(Arg(1)) &&
                   (mArgCount <= mDelimiterArgument || IsConstantNode(Arg(mDelimiterArgument)));
    if (mAllConstant) RefreshSteps(0);
    return nullptr;
}

void ENode_Func_JSON_Path::RefreshSteps(REC_ID record) {
    if (mArgCount > mDelimiterArgument) {
        mDelimiter = Arg(mDelimiterArgument)->get_String(record, -1);
        if (Arg(mDelimiterArgument)->get_IsNull()) mDelimiter = String();
    }
    mSteps.Clear();
    if (mArgCount < 2) return;
    mPathText = Arg(1)->get_String(record, -1);
    if (!Arg(1)->get_IsNull() && !mPathText.isEmpty()) mSteps.Cut(mPathText, mDelimiter);
}

String ENode_Func_JSON_Path::StepText(u32 index) const {
    const JsonPathSteps::Step step = mSteps.At(index);
    if (step.length <= 0) return String(u"", 0);
    return String(mPathText.c_str() + step.start, step.length);
}

JsonPath ENode_Func_JSON_Path::StepTexts() const {
    JsonPath path(new ArrayOfClasses<String>());
    for (u32 i = 0; i < mSteps.get_Count(); ++i) path->AddItem(StepText(i));
    return path;
}

ENode_Func_JSON_Extract_Path::ENode_Func_JSON_Extract_Path() : ENode_Func_JSON_Path(2) {}

void ENode_Func_JSON_Extract_Path::CalcLengthClass() { TakeFirstLengthClass(); }

String ENode_Func_JSON_Extract_Path::get_String(REC_ID record, i32 maxChars) {
    String current = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull();
    if (mIsNull) return String();
    if (!mAllConstant) RefreshSteps(record);
    if (current.isEmpty() || mSteps.get_Count() == 0) return String(u"", 0);
    // One parse; each step selects from a copy of the value the step before selected, which is the
    // tree that printing and parsing that value again would give.
    std::unique_ptr<Json> tree = Parse(current);
    if (!tree->get_HasTree()) {
        mIsNull = true;
        return String();
    }
    std::unique_ptr<Json> selected;
    const Json* at = tree.get();
    for (u32 i = 0; i < mSteps.get_Count(); ++i) {
        Json* next = nullptr;
        if (at->get_Type() == Json::kArray) {
            const i32 position = StepText(i).parseInt();
            if (position < 1) {
                mIsNull = true;
                return String();
            }
            next = at->get_ArrayItem(position - 1);
        } else if (at->get_Type() == Json::kObject) {
            next = at->get_ObjectItem(StepText(i));
        } else {
            // A scalar ends the walk; the steps left are not used.
            break;
        }
        if (!next) {
            mIsNull = true;
            return String();
        }
        selected.reset(next);
        at = next;
    }
    if (selected) current = selected->PrintUnformatted();
    if (current.isEmpty()) {
        mIsNull = true;
        return String();
    }
    return CutText(current, maxChars);
}

void ENode_Func_JSON_Edit::CalcLengthClass() {
    mLengthClass = kLength_Fixed;
    for (u16 i = 0; i < mArgCount && i < 3; ++i)
        if (IsTextClass(Arg(i))) mLengthClass = kLength_Variable;
}

u32 ENode_Func_JSON_Edit::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

String ENode_Func_JSON_Edit::get_String(REC_ID record, i32 maxChars) {
    const String text = Arg(0)->get_String(record, -1);
    mIsNull = Arg(0)->get_IsNull() || text.isEmpty();
    if (mIsNull) return String();
    std::unique_ptr<Json> document = Parse(text);
    mIsNull = !document->get_HasTree();
    if (mIsNull) return String();
    const String valueText = Arg(2)->get_String(record, -1);
    mIsNull = Arg(2)->get_IsNull();
    if (mIsNull) return String();
    if (!mAllConstant) RefreshSteps(record);
    if (valueText.isEmpty() || mSteps.get_Count() == 0) return text;
    // The new value is JSON itself: a text value comes with its quotes.
    std::unique_ptr<Json> value = Parse(valueText);
    Edit(*document, *value, StepTexts(), record);
    return document->PrintUnformatted(maxChars);
}

ENode_Func_JSON_Insert::ENode_Func_JSON_Insert() : ENode_Func_JSON_Edit(3) {}

void ENode_Func_JSON_Insert::Edit(Json& document, const Json& value, const JsonPath& path, REC_ID) {
    document.InsertValue(&value, path);
}

ENode_Func_JSON_Set::ENode_Func_JSON_Set() : ENode_Func_JSON_Edit(4) {}

void ENode_Func_JSON_Set::Edit(Json& document, const Json& value, const JsonPath& path, REC_ID record) {
    // A parent that is missing or no container leaves the document as it is, never replaced whole.
    if (!ReachesContainer(document, path)) return;
    const bool create = mArgCount < 4 || Arg(3)->get_Long(record) != 0;
    document.SetValue(&value, path, create);
}

// ---- building

ENode_Func_JSON_Build_Object::ENode_Func_JSON_Build_Object() = default;

String ENode_Func_JSON_Build_Object::get_String(REC_ID record, i32 maxChars) {
    mIsNull = mArgCount % 2 != 0;
    if (mIsNull) return String();
    Json tree;
    tree.CreateObject();
    for (u16 i = 0; i < mArgCount; i += 2) {
        const String key = Arg(i)->get_String(record, -1);
        mIsNull = Arg(i)->get_IsNull();
        if (mIsNull) return String();
        const char* bytes = key.getBufferA();
        AddNodeValue(tree, bytes ? bytes : "", *Arg(i + 1u), record);
    }
    return tree.PrintUnformatted(maxChars);
}

ENode_Func_JSON_Build_Array::ENode_Func_JSON_Build_Array() = default;

String ENode_Func_JSON_Build_Array::get_String(REC_ID record, i32 maxChars) {
    Json tree;
    tree.CreateArray();
    for (u16 i = 0; i < mArgCount; ++i) AddNodeValue(tree, nullptr, *Arg(i), record);
    mIsNull = false;
    return tree.PrintUnformatted(maxChars);
}

ENode_Func_JSON_Object::ENode_Func_JSON_Object() = default;

void ENode_Func_JSON_Object::CalcLengthClass() {
    mLengthClass = kLength_Fixed;
    for (u16 i = 0; i < mArgCount; ++i)
        if (IsTextClass(Arg(i))) mLengthClass = kLength_Variable;
}

u32 ENode_Func_JSON_Object::CalcStringLength(REC_ID record) {
    const String text = get_String(record, -1);
    return mIsNull ? 0 : static_cast<u32>(text.length());
}

String ENode_Func_JSON_Object::get_String(REC_ID record, i32 maxChars) {
    smart_ptr<ENode_Array> keys = FetchArray(Arg(0), record, mFirst);
    smart_ptr<ENode_Array> values = mArgCount > 1 ? FetchArray(Arg(1), record, mSecond) : keys;
    mIsNull = !keys || !values;
    if (mIsNull) return String();
    const u32 count = keys->get_ItemCount();
    const bool paired = mArgCount > 1;
    mIsNull = paired ? values->get_ItemCount() != count : count % 2 != 0;
    if (mIsNull) return String();
    const u32 pairs = paired ? count : count / 2;
    Json tree;
    tree.CreateObject();
    for (u32 i = 0; i < pairs; ++i) {
        I_ENode* key = keys->get_Item(paired ? i + 1 : 2 * i + 1);
        I_ENode* value = paired ? values->get_Item(i + 1) : keys->get_Item(2 * i + 2);
        const String name = key ? key->get_String(record, -1) : String();
        mIsNull = !key || key->get_IsNull();
        if (mIsNull) return String();
        const char* bytes = name.getBufferA();
        if (value) {
            AddNodeValue(tree, bytes ? bytes : "", *value, record);
        } else {
            tree.AddNullToObject(bytes ? bytes : "");
        }
    }
    return tree.PrintUnformatted(maxChars);
}

// ---- names

void RegisterJsonFunctions(FunctionRegistry& registry) {
    const DescribedName names[] = {
        {"json_length", MakeNodeFactory<ENode_Func_JSON_Length>(), kOneArg, "inStr",
         "Returns the number of elements in the outermost JSON array or object. Returns size of array if function "
         "was successfully completed, otherwise null.\n"},
        {"json_extract_path", MakeNodeFactory<ENode_Func_JSON_Extract_Path>(), ArgCountWord(2, 3),
         "inStr, inPath, inDelimiter = ','", "Returns JSON value pointed to by inPath"},
        {"json_typeof", MakeNodeFactory<ENode_Func_JSON_Typeof>(), kOneArg, "inVal",
         "Returns the type of the outermost JSON value as a text string.Possible types are object, array, string, "
         "number, boolean, and null."},
        {"json_format", MakeNodeFactory<ENode_Func_JSON_Format>(), kOneArg, "inStr", "Formatting JSON text."},
        {"json_insert", MakeNodeFactory<ENode_Func_JSON_Insert>(), ArgCountWord(3, 4),
         "inStr, inPath, inNewValue, inDelimiter = ','",
         "Returns inStr with inNewValue inserted.If inStr section designated by path is in a JSONB array, inNewValue "
         "will be inserted before target.If inStr section designated by path is in JSONB object, inNewValue will be "
         "inserted only if target does not exist."},
        {"json_set", MakeNodeFactory<ENode_Func_JSON_Set>(), ArgCountWord(3, 5),
         "inStr, inPath, inNewValue, flagCreateMissing = TRUE, delimiter = ',' ]", "Set new value in JSON string by path."},
        {"json_build_object", MakeNodeFactory<ENode_Func_JSON_Build_Object>(), ArgCountWord(0, 0xFFFF),
         "[inKey1, inValue1,..., inKeyN, inValueN]", "Creates a JSON object from the list of input arguments."},
        {"json_build_array", MakeNodeFactory<ENode_Func_JSON_Build_Array>(), ArgCountWord(0, 0xFFFF),
         "[inValue1,...,inValueN]",
         "Creates a JSON array from the list of input arguments."},
        {"json_object", MakeNodeFactory<ENode_Func_JSON_Object>(), ArgCountWord(1, 2), "inArray1 [, inArray2]",
         "Creates a JSON object from an array."},
    };
    // The path functions carry the JSON category; the others keep the text functions'.
    RegisterDescribed(registry, names, std::nullopt);
}

}  // namespace brik
