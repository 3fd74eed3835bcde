// JSON values: a nullable text value whose text is always a JSON document, with reads and edits
// of the document by key or path.
#pragma once

#include <memory>

#include "Values/Json/Json.h"
#include "Values/Value_string.h"

namespace brik {

struct I_ValueJson : public I_Unknown {
    virtual bool isValid() const = 0;
    virtual String get_JsonValue(const JsonPath& path) const = 0;
    virtual String get_JsonValue(const String& key) const = 0;
    virtual void set_Value(const JsonPath& path, smart_ptr<I_Value> value, bool add) = 0;
    virtual void set_Value(const String& key, smart_ptr<I_Value> value, bool add) = 0;
    virtual void insert_Value(const JsonPath& path, smart_ptr<I_Value> value) = 0;
    virtual void insert_Value(const String& key, smart_ptr<I_Value> value) = 0;
    virtual smart_ptr<I_Value> get_Value(const JsonPath& path) const = 0;
    virtual smart_ptr<I_Value> get_Value(const String& key) const = 0;
    virtual u32 get_Type(const JsonPath& path) const = 0;
    virtual u32 get_Type(const String& key) const = 0;
    virtual void remove_Value(const JsonPath& path) = 0;
    virtual void remove_Value(const String& key) = 0;
    virtual u32 get_ArraySize(const JsonPath& path) const = 0;
    virtual u32 get_ArraySize(const String& key) const = 0;
    virtual smart_ptr<I_Value> get_ValueFromArray(const JsonPath& path, int index) const = 0;
    virtual smart_ptr<I_Value> get_ValueFromArray(const String& key, int index) const = 0;
    virtual void insert_ValueToArray(const JsonPath& path, smart_ptr<I_Value> value) = 0;
    virtual void insert_ValueToArray(const String& key, smart_ptr<I_Value> value) = 0;
};

class Value_JSON_null : public Value_text_null, public I_ValueJson {
    BRIK_INTERFACE_TABLE_BEGIN(Value_JSON_null)
    BRIK_INTERFACE(I_Value, ::brik::iid::I_Value)
    BRIK_INTERFACE(I_Serializable, ::brik::iid::I_Serializable)
    BRIK_INTERFACE(I_ValueJson, ::brik::iid::I_ValueJson)
    BRIK_INTERFACE_TABLE_END()

  public:
    u32 AddRef() const override { return Value_text_null::AddRef(); }
    u32 Release() const override { return Value_text_null::Release(); }
    u32 get_RefsCount() const override { return Value_text_null::get_RefsCount(); }

    Value_JSON_null() = default;
    explicit Value_JSON_null(smart_ptr<I_Localizable> localizable);
    Value_JSON_null(const Value_JSON_null& other) = default;

    smart_ptr<I_Value> Clone(bool withValue = true) const override;
    u32 get_Type() const override { return kTypeJSON; }
    VALUE_CATEGORY get_Category() const override { return vcString; }

    // Every text form is checked: invalid JSON raises xValueError 0x62512 and changes nothing.
    void put_String(const char* b, const char* e = nullptr) override;
    void put_String(const char16_t* b, const char16_t* e = nullptr) override;
    void put_String(const String& text) override;
    void put_String(const char* b, const char* e, I_Converter* converter) override;

    // I_ValueJson
    bool isValid() const override { return true; }
    String get_JsonValue(const JsonPath& path) const override;
    String get_JsonValue(const String& key) const override { return get_JsonValue(KeyToArray(key)); }
    void set_Value(const JsonPath& path, smart_ptr<I_Value> value, bool add) override;
    void set_Value(const String& key, smart_ptr<I_Value> value, bool add) override {
        set_Value(KeyToArray(key), std::move(value), add);
    }
    void insert_Value(const JsonPath& path, smart_ptr<I_Value> value) override;
    void insert_Value(const String& key, smart_ptr<I_Value> value) override {
        insert_Value(KeyToArray(key), std::move(value));
    }
    smart_ptr<I_Value> get_Value(const JsonPath& path) const override;
    smart_ptr<I_Value> get_Value(const String& key) const override { return get_Value(KeyToArray(key)); }
    u32 get_Type(const JsonPath& path) const override;
    u32 get_Type(const String& key) const override { return get_Type(KeyToArray(key)); }
    void remove_Value(const JsonPath& path) override;
    void remove_Value(const String& key) override { remove_Value(KeyToArray(key)); }
    u32 get_ArraySize(const JsonPath& path) const override;
    u32 get_ArraySize(const String& key) const override { return get_ArraySize(KeyToArray(key)); }
    smart_ptr<I_Value> get_ValueFromArray(const JsonPath& path, int index) const override;
    smart_ptr<I_Value> get_ValueFromArray(const String& key, int index) const override {
        return get_ValueFromArray(KeyToArray(key), index);
    }
    void insert_ValueToArray(const JsonPath& path, smart_ptr<I_Value> value) override;
    void insert_ValueToArray(const String& key, smart_ptr<I_Value> value) override {
        insert_ValueToArray(KeyToArray(key), std::move(value));
    }

    static bool CheckIsValid(const String& text);
    std::unique_ptr<Json> ReadInternalBufferToJson() const;
    void SetInternalBufferViaJson(std::unique_ptr<Json>&& json);
    static String Value2JsonString(smart_ptr<I_Value> value);
    static JsonPath KeyToArray(const String& key);

  private:
    static void ThrowInvalid(const String& text);
};

// Matrix cells String/VarChar/Text/JSON -> JSON.
void Convert_str_json(const I_Value* source, I_Value* target);

I_Value* CreateValueJSON(bool nullable, void* arg1, void* arg2);

}  // namespace brik
