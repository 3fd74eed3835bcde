#include "Values/Json/Value_JSON.h"

#include <cJSON.h>

#include <cstring>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Values/Array/Value_Array.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

bool ParsesAsJson(const char* bytes) {
    if (!bytes) return false;
    while (*bytes && static_cast<unsigned char>(*bytes) <= 32) ++bytes;
    if (!*bytes) return false;
    const char* end = nullptr;
    cJSON* tree = cJSON_ParseWithOpts(bytes, &end, 0);
    if (!tree) return false;
    cJSON_Delete(tree);
    return true;
}

}  // namespace

Value_JSON_null::Value_JSON_null(smart_ptr<I_Localizable> localizable) : Value_text_null(std::move(localizable)) {}

smart_ptr<I_Value> Value_JSON_null::Clone(bool withValue) const {
    Value_JSON_null* p = withValue ? new Value_JSON_null(*this) : new Value_JSON_null();
    smart_ptr<I_Value> result(p);
    if (!withValue) {
        p->mLocalizable = mLocalizable;
        p->mCompareType = mCompareType;
        p->ApplyRoomRule(get_Allocated());
        p->put_IsNull(true);
    }
    p->put_IsRemote(get_IsRemote());
    return result;
}

void Value_JSON_null::ThrowInvalid(const String& text) {
    throw xValueError(ERR_JSON_VALUE_INVALID, text.c_str() ? text.c_str() : u"");
}

bool Value_JSON_null::CheckIsValid(const String& text) {
    if (!text.c_str() || text.isEmpty()) return false;
    return ParsesAsJson(text.getBufferA());
}

void Value_JSON_null::put_String(const char16_t* b, const char16_t* e) {
    if (!b) {
        Value_text_null::put_String(b, e);
        return;
    }
    String text = e ? String(b, e) : String(b, -1);
    if (!CheckIsValid(text)) ThrowInvalid(text);
    Value_text_null::put_String(b, e);
}

void Value_JSON_null::put_String(const char* b, const char* e) {
    String text = b ? (e ? String(b, static_cast<int>(e - b)) : String(b, -1)) : String(u"", 0);
    if (!CheckIsValid(text)) ThrowInvalid(text);
    Value_text_null::put_String(b, e);
}

void Value_JSON_null::put_String(const String& text) {
    if (!CheckIsValid(text)) ThrowInvalid(text);
    Value_text_null::put_String(text);
}

void Value_JSON_null::put_String(const char* b, const char* e, I_Converter* converter) {
    String text = b ? String(b, e ? static_cast<int>(e - b) : -1, converter) : String(u"", 0);
    if (!CheckIsValid(text)) ThrowInvalid(text);
    Value_text_null::put_String(b, e, converter);
}

std::unique_ptr<Json> Value_JSON_null::ReadInternalBufferToJson() const {
    if (get_IsNull()) return std::make_unique<Json>();
    String text = get_String(-1);
    const char* bytes = text.c_str() ? text.getBufferA() : nullptr;
    if (!bytes || !*bytes) return std::make_unique<Json>();
    return std::make_unique<Json>(bytes);
}

void Value_JSON_null::SetInternalBufferViaJson(std::unique_ptr<Json>&& json) {
    std::unique_ptr<Json> owned = std::move(json);
    String text = owned ? owned->PrintUnformatted(-1) : String(u"", 0);
    owned.reset();
    put_String(text);
}

String Value_JSON_null::Value2JsonString(smart_ptr<I_Value> value) {
    String out(u"", 0);
    if (value && value->get_Type() == kTypeJSON && !value->get_IsNull()) return value->get_String(-1);
    Value2StringAlg(value ? value->get_Type() : 0, value.get(), kLiteralJSON, out);
    return out;
}

JsonPath Value_JSON_null::KeyToArray(const String& key) {
    if (!key.c_str() || key.isEmpty()) return JsonPath();
    JsonPath path(new ArrayOfClasses<String>());
    path->AddItem(key);
    return path;
}

String Value_JSON_null::get_JsonValue(const JsonPath& path) const {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> item(json->get_Object(path));
    if (!item) return String(u"", 0);
    return item->PrintUnformatted(-1);
}

smart_ptr<I_Value> Value_JSON_null::get_Value(const JsonPath& path) const {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> item(json->get_Object(path));
    if (!item) return smart_ptr<I_Value>();
    return item->get_Value(true);
}

u32 Value_JSON_null::get_Type(const JsonPath& path) const {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> item(json->get_Object(path));
    if (!item) return 0;
    switch (item->get_Type()) {
        case Json::kNumber: return kTypeDouble;
        case Json::kString: return kTypeString;
        case Json::kArray: return kTypeArray;
        case Json::kObject: return kTypeJSON;
        case Json::kFalse:
        case Json::kTrue:
        case Json::kNull: return kTypeBoolean;
        default: return 0;
    }
}

u32 Value_JSON_null::get_ArraySize(const JsonPath& path) const {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> item(json->get_Object(path));
    return item ? static_cast<u32>(item->get_ArraySize()) : 0;
}

smart_ptr<I_Value> Value_JSON_null::get_ValueFromArray(const JsonPath& path, int index) const {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> item(json->get_Object(path));
    if (!item) return smart_ptr<I_Value>();
    std::unique_ptr<Json> element(item->get_ArrayItem(index));
    if (!element) return smart_ptr<I_Value>();
    return element->get_Value(true);
}

void Value_JSON_null::set_Value(const JsonPath& path, smart_ptr<I_Value> value, bool add) {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    String text = Value2JsonString(std::move(value));
    Json source(text.getBufferA());
    json->SetValue(&source, path, add);
    SetInternalBufferViaJson(std::move(json));
}

void Value_JSON_null::insert_Value(const JsonPath& path, smart_ptr<I_Value> value) {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    String text = Value2JsonString(std::move(value));
    Json source(text.getBufferA());
    json->InsertValue(&source, path);
    SetInternalBufferViaJson(std::move(json));
}

void Value_JSON_null::remove_Value(const JsonPath& path) {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    json->RemoveValue(path);
    SetInternalBufferViaJson(std::move(json));
}

void Value_JSON_null::insert_ValueToArray(const JsonPath& path, smart_ptr<I_Value> value) {
    std::unique_ptr<Json> json = ReadInternalBufferToJson();
    std::unique_ptr<Json> node(json->get_Object(path));
    if (!node) return;
    String text = Value2JsonString(std::move(value));
    Json source(text.getBufferA());
    Json::AppendCopy(const_cast<cJSON*>(node->get_Root()), &source);
    json->SetValue(node.get(), path, true);
    SetInternalBufferViaJson(std::move(json));
}

void Convert_str_json(const I_Value* source, I_Value* target) {
    String text = source->get_String(-1);
    String chosen;
    const char* bytes = text.c_str() ? text.getBufferA() : nullptr;
    if (ParsesAsJson(bytes)) {
        chosen = text;
    } else if (source->get_Type() == kTypeJSON) {
        chosen = text;
    } else {
        chosen = String(u"", 0);
        Value2StringAlg(source->get_Type(), source, kLiteralJSON, chosen);
    }
    target->put_String(chosen);
}

I_Value* CreateValueJSON(bool, void*, void* arg2) {
    return new Value_JSON_null(smart_ptr<I_Localizable>(static_cast<I_Localizable*>(arg2)));
}

smart_ptr<I_Value> JSON2Array(const String& text, bool asVariant) {
    const char* bytes = text.c_str() ? text.getBufferA() : nullptr;
    Json json(bytes ? bytes : "");
    if (!json.get_HasTree()) return smart_ptr<I_Value>(new Value_Array_null());
    return json.get_Value(asVariant);
}

namespace {

struct JsonConvertorRegistrar {
    JsonConvertorRegistrar() { internal::RegisterConvertor(kTypeString, kTypeJSON, Convert_str_json); }
};
const JsonConvertorRegistrar gJsonConvertorRegistrar;

}  // namespace

}  // namespace brik
