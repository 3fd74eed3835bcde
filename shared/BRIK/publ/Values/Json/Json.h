// Json: the owner of one parsed JSON tree (cJSON) with lookups by key and path, edits, printing
// and the conversion of tree items into values.
#pragma once

#include <memory>

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"
#include "Values/I_Value.h"

struct cJSON;

namespace brik {

using JsonPath = smart_ptr<ArrayOfClasses<String>>;
using ValueRow = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
using ValueMatrix = ArrayOfSmartPtrs<smart_ptr<ValueRow>>;
using StringRow = ArrayOfClasses<String>;
using StringMatrix = ArrayOfSmartPtrs<smart_ptr<StringRow>>;

class Json {
  public:
    enum Type : int {
        kFalse = 0,
        kTrue = 1,
        kNull = 2,
        kNumber = 3,
        kString = 4,
        kArray = 5,
        kObject = 6,
        kReference = 7,
        kConstKey = 8
    };

    Json() = default;
    explicit Json(const char* text);
    ~Json();
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;

    void CreateObject();
    void CreateArray();

    String get_ErrorStr() const;
    Type get_Type() const { return TypeOf(mRoot); }
    int get_ArraySize() const;
    String Print(int max = -1) const;
    String PrintUnformatted(int max = -1) const;

    String get_JsonValue(const char* key) const;
    smart_ptr<ValueMatrix> get_Matrix(const char* key) const;
    smart_ptr<StringMatrix> get_Strings_Matrix(const char* key) const;
    smart_ptr<I_Value> get_Value(bool asVariant) const;

    // New Json objects owning deep copies; the caller deletes them; null when nothing is named.
    Json* get_Object(const JsonPath& path) const;
    Json* get_ArrayItem(int index) const;
    Json* get_ObjectItem(const String& key) const;

    void AddItemToObject(const char* key, const Json* item);
    void AddNullToObject(const char* key);
    void AddItemToArray(const Json* item);
    void AddNullItemToArray();

    void InsertValue(const Json* source, const JsonPath& path);
    void SetValue(const Json* source, const JsonPath& path, bool add);
    void RemoveValue(const JsonPath& path);

    bool get_HasTree() const { return mRoot != nullptr; }
    static Type TypeOf(const cJSON* item);
    // A new Json owning the tree (null root: no tree).
    static Json* Adopt(cJSON* root);
    const cJSON* get_Root() const { return mRoot; }
    // Appends a deep copy of item's tree (an empty string without one) to the item named.
    static void AppendCopy(cJSON* container, const Json* item);

  protected:
    cJSON* get_ObjectByPath_cJSON(const JsonPath& path, bool parentOnly) const;
    static smart_ptr<I_Value> GetValueFrom(const cJSON* item, bool asVariant, bool inArray);
    static u32 GetMostCommonValueTypeFrom(const cJSON* item);
    static smart_ptr<ValueRow> get_Array(const cJSON* item);
    static smart_ptr<StringRow> get_Strings_Array(const cJSON* item);
    static String GetStringValueFrom(const cJSON* item);

  private:
    void Free();
    // Replaces the whole tree by a copy of source's (nothing when source has none).
    void ReplaceRoot(const Json* source);

    cJSON* mRoot = nullptr;
    const char* mErrorAt = nullptr;
    std::unique_ptr<char[]> mText;
};

// UTF-8 bytes to a String, under the engine lock.
String Utf8ToString(const char* text, int length = -1);

}  // namespace brik
