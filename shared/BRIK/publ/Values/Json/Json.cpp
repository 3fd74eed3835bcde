#include "Values/Json/Json.h"

#include <cJSON.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Locks/GlobalEngineLocker.h"
#include "Values/Approximate/Value_Approximate.h"
#include "Values/Array/Value_Array.h"
#include "Values/Json/Value_JSON.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

const char* SkipLeading(const char* text) {
    while (*text && static_cast<unsigned char>(*text) <= 32) ++text;
    return text;
}

bool SameKey(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return *a == *b;
}

cJSON* FirstChildWithKey(const cJSON* object, const char* key) {
    for (cJSON* c = object ? object->child : nullptr; c; c = c->next)
        if (SameKey(c->string, key)) return c;
    return nullptr;
}

cJSON* NthChild(const cJSON* array, int n) {
    if (n < 0) n = 0;
    cJSON* c = array ? array->child : nullptr;
    while (c && n-- > 0) c = c->next;
    return c;
}

int ChildCount(const cJSON* item) {
    if (!item || !(cJSON_IsArray(item) || cJSON_IsObject(item))) return 0;
    int n = 0;
    for (cJSON* c = item->child; c; c = c->next) ++n;
    return n;
}

std::string StepText(const String& step) {
    const char* bytes = step.getBufferA();
    return bytes ? std::string(bytes) : std::string();
}

cJSON* CopyOrEmptyString(const Json* item) {
    const cJSON* root = item ? item->get_Root() : nullptr;
    cJSON* c = root ? cJSON_Duplicate(root, 1) : nullptr;
    return c ? c : cJSON_CreateString("");
}

cJSON* CopyOf(const Json* item) {
    const cJSON* root = item ? item->get_Root() : nullptr;
    return root ? cJSON_Duplicate(root, 1) : nullptr;
}

String MakeString(const char* text, int length) {
    if (!text) return String(u"", 0);
    return String(text, length);
}

}  // namespace

String Utf8ToString(const char* text, int length) {
    if (!text) return String(u"", 0);
    GlobalEngineLocker lock;
    return String(text, length, "UTF-8");
}

Json::Json(const char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    mText.reset(new char[n + 1]);
    std::memcpy(mText.get(), text, n + 1);
    const char* start = SkipLeading(mText.get());
    const char* end = nullptr;
    mRoot = cJSON_ParseWithOpts(start, &end, 0);
    if (!mRoot) mErrorAt = cJSON_GetErrorPtr();
}

Json::~Json() { Free(); }

void Json::Free() {
    if (mRoot) cJSON_Delete(mRoot);
    mRoot = nullptr;
}

void Json::CreateObject() {
    Free();
    mRoot = cJSON_CreateObject();
}

void Json::CreateArray() {
    Free();
    mRoot = cJSON_CreateArray();
}

String Json::get_ErrorStr() const {
    if (!mErrorAt) return String(u"", 0);
    return String(mErrorAt, -1);
}

Json::Type Json::TypeOf(const cJSON* item) {
    if (!item) return kFalse;
    switch (item->type & 0xFF) {
        case cJSON_False: return kFalse;
        case cJSON_True: return kTrue;
        case cJSON_NULL: return kNull;
        case cJSON_Number: return kNumber;
        case cJSON_String: return kString;
        case cJSON_Array: return kArray;
        case cJSON_Object: return kObject;
        default: break;
    }
    if (item->type == cJSON_IsReference) return kReference;
    if (item->type == cJSON_StringIsConst) return kConstKey;
    return kFalse;
}

int Json::get_ArraySize() const { return ChildCount(mRoot); }

String Json::Print(int max) const {
    if (!mRoot) return String(u"", 0);
    char* text = cJSON_Print(mRoot);
    if (!text) return String(u"", 0);
    int n = static_cast<int>(std::strlen(text));
    String result = MakeString(text, max >= 0 && max < n ? max : n);
    cJSON_free(text);
    return result;
}

String Json::PrintUnformatted(int max) const {
    if (!mRoot) return String(u"", 0);
    char* text = cJSON_PrintUnformatted(mRoot);
    if (!text) return String(u"", 0);
    int n = static_cast<int>(std::strlen(text));
    String result = MakeString(text, max >= 0 && max < n ? max : n);
    cJSON_free(text);
    return result;
}

String Json::get_JsonValue(const char* key) const {
    cJSON* c = FirstChildWithKey(mRoot, key);
    if (!c || !cJSON_IsString(c)) return String(u"", 0);
    return Utf8ToString(c->valuestring);
}

smart_ptr<ValueMatrix> Json::get_Matrix(const char* key) const {
    cJSON* c = FirstChildWithKey(mRoot, key);
    if (!c || !cJSON_IsArray(c)) return smart_ptr<ValueMatrix>();
    smart_ptr<ValueMatrix> matrix(new ValueMatrix());
    if (!c->child) return matrix;
    if (cJSON_IsArray(c->child)) {
        for (cJSON* row = c->child; row; row = row->next) matrix->AddItem(get_Array(row).get());
    } else {
        matrix->AddItem(get_Array(c).get());
    }
    return matrix;
}

smart_ptr<StringMatrix> Json::get_Strings_Matrix(const char* key) const {
    cJSON* c = FirstChildWithKey(mRoot, key);
    if (!c || !cJSON_IsArray(c)) return smart_ptr<StringMatrix>();
    smart_ptr<StringMatrix> matrix(new StringMatrix());
    if (!c->child) return matrix;
    if (cJSON_IsArray(c->child)) {
        for (cJSON* row = c->child; row; row = row->next) matrix->AddItem(get_Strings_Array(row).get());
    } else {
        matrix->AddItem(get_Strings_Array(c).get());
    }
    return matrix;
}

smart_ptr<I_Value> Json::get_Value(bool asVariant) const {
    if (!mRoot) return smart_ptr<I_Value>();
    return GetValueFrom(mRoot, asVariant, false);
}

Json* Json::Adopt(cJSON* root) {
    Json* json = new Json();
    json->mRoot = root;
    return json;
}

void Json::AppendCopy(cJSON* container, const Json* item) {
    if (container) cJSON_AddItemToArray(container, CopyOrEmptyString(item));
}

Json* Json::get_Object(const JsonPath& path) const {
    cJSON* item = get_ObjectByPath_cJSON(path, false);
    if (!item) return nullptr;
    return Adopt(cJSON_Duplicate(item, 1));
}

Json* Json::get_ArrayItem(int index) const {
    if (!mRoot) return nullptr;
    cJSON* c = NthChild(mRoot, index);
    if (!c) return nullptr;
    return Adopt(cJSON_Duplicate(c, 1));
}

Json* Json::get_ObjectItem(const String& key) const {
    cJSON* c = FirstChildWithKey(mRoot, StepText(key).c_str());
    if (!c) return nullptr;
    return Adopt(cJSON_Duplicate(c, 1));
}

void Json::AddItemToObject(const char* key, const Json* item) {
    if (!mRoot) return;
    cJSON_AddItemToObject(mRoot, key ? key : "", CopyOrEmptyString(item));
}

void Json::AddNullToObject(const char* key) {
    if (!mRoot) return;
    cJSON_AddItemToObject(mRoot, key ? key : "", cJSON_CreateNull());
}

void Json::AddItemToArray(const Json* item) {
    if (!mRoot) return;
    cJSON_AddItemToArray(mRoot, CopyOrEmptyString(item));
}

void Json::AddNullItemToArray() {
    if (!mRoot) return;
    cJSON_AddItemToArray(mRoot, cJSON_CreateNull());
}

cJSON* Json::get_ObjectByPath_cJSON(const JsonPath& path, bool parentOnly) const {
    if (!mRoot) return nullptr;
    u32 n = path ? path->get_Count() : 0;
    cJSON* current = mRoot;
    for (u32 i = 0;; ++i) {
        if (i == n || (parentOnly && i + 1 == n)) return current;
        const String& step = (*path)[i];
        if (cJSON_IsArray(current)) {
            current = NthChild(current, step.parseInt());
            if (!current) return nullptr;
        } else if (cJSON_IsObject(current)) {
            current = FirstChildWithKey(current, StepText(step).c_str());
            if (!current) return nullptr;
        } else {
            // A scalar with one step left names the whole document.
            if (n - i > 1) return nullptr;
            return mRoot;
        }
    }
}

void Json::ReplaceRoot(const Json* source) {
    cJSON* copy = CopyOf(source);
    Free();
    mRoot = copy;
}

void Json::InsertValue(const Json* source, const JsonPath& path) {
    u32 n = path ? path->get_Count() : 0;
    cJSON* parent = n ? get_ObjectByPath_cJSON(path, true) : nullptr;
    if (!parent || n == 0) {
        if (!mRoot) mRoot = CopyOf(source);
        return;
    }
    const String& last = (*path)[n - 1];
    if (cJSON_IsArray(parent)) {
        cJSON* copy = CopyOf(source);
        if (!copy) return;
        int at = last.parseInt();
        int count = ChildCount(parent);
        if (at <= 0) at = 0;
        if (at >= count)
            cJSON_AddItemToArray(parent, copy);
        else
            cJSON_InsertItemInArray(parent, at, copy);
    } else if (cJSON_IsObject(parent)) {
        std::string key = StepText(last);
        if (FirstChildWithKey(parent, key.c_str())) return;
        cJSON* copy = CopyOf(source);
        if (copy) cJSON_AddItemToObject(parent, key.c_str(), copy);
    }
}

void Json::SetValue(const Json* source, const JsonPath& path, bool add) {
    u32 n = path ? path->get_Count() : 0;
    cJSON* parent = n ? get_ObjectByPath_cJSON(path, true) : nullptr;
    if (!parent || n == 0) {
        ReplaceRoot(source);
        return;
    }
    const String& last = (*path)[n - 1];
    if (cJSON_IsArray(parent)) {
        int at = last.parseInt();
        if (at < 0 || at >= ChildCount(parent)) return;
        cJSON* copy = CopyOf(source);
        if (copy) cJSON_ReplaceItemInArray(parent, at, copy);
    } else if (cJSON_IsObject(parent)) {
        std::string key = StepText(last);
        cJSON* existing = FirstChildWithKey(parent, key.c_str());
        if (!existing) {
            if (!add) return;
            cJSON* copy = CopyOf(source);
            if (copy) cJSON_AddItemToObject(parent, key.c_str(), copy);
            return;
        }
        cJSON* copy = CopyOf(source);
        if (!copy) return;
        // The copy takes the key as the step writes it.
        char* ownKey = static_cast<char*>(cJSON_malloc(key.size() + 1));
        if (!ownKey) {
            cJSON_Delete(copy);
            return;
        }
        std::memcpy(ownKey, key.c_str(), key.size() + 1);
        if (copy->string && !(copy->type & cJSON_StringIsConst)) cJSON_free(copy->string);
        copy->string = ownKey;
        copy->type &= ~cJSON_StringIsConst;
        cJSON_ReplaceItemViaPointer(parent, existing, copy);
    } else {
        ReplaceRoot(source);
    }
}

void Json::RemoveValue(const JsonPath& path) {
    u32 n = path ? path->get_Count() : 0;
    if (n == 0) {
        Free();
        return;
    }
    cJSON* parent = get_ObjectByPath_cJSON(path, true);
    if (!parent) return;
    const String& last = (*path)[n - 1];
    if (cJSON_IsArray(parent)) {
        int at = last.parseInt();
        if (at < 0) at = 0;
        if (at < ChildCount(parent)) cJSON_DeleteItemFromArray(parent, at);
    } else if (cJSON_IsObject(parent)) {
        cJSON* c = FirstChildWithKey(parent, StepText(last).c_str());
        if (c) cJSON_Delete(cJSON_DetachItemViaPointer(parent, c));
    }
}

// ---- items to values ------------------------------------------------------------------------

u32 Json::GetMostCommonValueTypeFrom(const cJSON* item) {
    bool number = false;
    for (cJSON* c = item ? item->child : nullptr; c; c = c->next) {
        if (cJSON_IsString(c)) return kTypeString;
        if (cJSON_IsNumber(c)) number = true;
    }
    return number ? kTypeDouble : kTypeBoolean;
}

smart_ptr<I_Value> Json::GetValueFrom(const cJSON* item, bool asVariant, bool inArray) {
    switch (TypeOf(item)) {
        case kFalse:
        case kTrue: {
            Value_bool* v = new Value_bool();
            smart_ptr<I_Value> result(v);
            v->put_Boolean(TypeOf(item) == kTrue);
            return result;
        }
        case kNull: {
            smart_ptr<I_Value> result(new Value_bool_null());
            result->put_IsNull(true);
            return result;
        }
        case kNumber: {
            double d = item->valuedouble;
            if (d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(item->valueint)) {
                smart_ptr<I_Value> result(new Value_llong());
                result->put_LLong(item->valueint);
                return result;
            }
            smart_ptr<I_Value> result(new Value_double());
            result->put_Double(d);
            return result;
        }
        case kString: {
            String text = Utf8ToString(item->valuestring);
            int n = text.c_str() ? text.length() : 0;
            Value_string* v = new Value_string(n, smart_ptr<I_Localizable>(), NatureCompare);
            smart_ptr<I_Value> result(v);
            v->put_String(text.c_str(), static_cast<const char16_t*>(nullptr));
            return result;
        }
        case kArray: {
            if (inArray) return smart_ptr<I_Value>();
            Value_Array* a = new Value_Array();
            smart_ptr<I_Value> result(a);
            u32 count = static_cast<u32>(ChildCount(item));
            a->put_DimSize(count);
            a->put_ItemsType(asVariant ? kTypeVariant : GetMostCommonValueTypeFrom(item));
            u32 k = 1;
            for (cJSON* c = item->child; c; c = c->next, ++k) a->put_ValueAt(k, GetValueFrom(c, asVariant, true));
            return result;
        }
        case kObject: {
            char* text = cJSON_PrintUnformatted(item);
            Value_JSON_null* v = new Value_JSON_null(smart_ptr<I_Localizable>());
            smart_ptr<I_Value> result(v);
            if (text) {
                v->put_String(Utf8ToString(text));
                cJSON_free(text);
            }
            return result;
        }
        default: return smart_ptr<I_Value>();
    }
}

smart_ptr<ValueRow> Json::get_Array(const cJSON* item) {
    if (!item || !cJSON_IsArray(item) || !item->child) return smart_ptr<ValueRow>();
    smart_ptr<ValueRow> row(new ValueRow());
    for (cJSON* c = item->child; c; c = c->next) row->AddItem(GetValueFrom(c, true, false).get());
    return row;
}

smart_ptr<StringRow> Json::get_Strings_Array(const cJSON* item) {
    if (!item || !cJSON_IsArray(item) || !item->child) return smart_ptr<StringRow>();
    smart_ptr<StringRow> row(new StringRow());
    for (cJSON* c = item->child; c; c = c->next) {
        smart_ptr<I_Value> v = GetValueFrom(c, true, false);
        row->AddItem(v ? v->get_String(-1) : String(u"", 0));
    }
    return row;
}

String Json::GetStringValueFrom(const cJSON* item) {
    switch (TypeOf(item)) {
        case kFalse: return String(u"false", -1);
        case kTrue: return String(u"true", -1);
        case kNumber: {
            String s(u"", 0);
            if (item->valuedouble == static_cast<double>(item->valueint))
                s.addLLong(item->valueint);
            else
                s.addDouble(item->valuedouble);
            return s;
        }
        case kString: return Utf8ToString(item->valuestring);
        default: return String(u"", 0);
    }
}

}  // namespace brik
