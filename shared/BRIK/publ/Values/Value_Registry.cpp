#include "Values/Value_Registry.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Strings/String.h"
#include "Values/Value_Numeric.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

// Written at kernel start and read afterwards; the lock only guards against a careless
// registration from another thread and costs a shared acquisition per creation.
struct Registry {
    std::shared_mutex lock;
    std::unordered_map<u32, ValueFactory> factories;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

struct PendingList {
    std::mutex lock;
    std::vector<std::pair<u32, ValueFactory>> entries;
};

PendingList& ThePendingList() {
    static PendingList* list = new PendingList;
    return *list;
}

CreateValueFormaterFunction gCreateValueFormater = nullptr;

struct TypeName {
    u32 code;
    const char16_t* name;
};

const TypeName kTypeNames[] = {
    {0, u"Empty"},          {1, u"Enum"},
    {2, u"Boolean"},        {3, u"Byte"},
    {4, u"Short"},          {5, u"Unsigned Short"},
    {6, u"Medium"},         {7, u"Unsigned Medium"},
    {8, u"Long"},           {9, u"Unsigned Long"},
    {10, u"Long Long"},     {11, u"Unsigned Long Long"},
    {12, u"Float"},         {13, u"Double"},
    {14, u"Long Double"},   {15, u"Decimal"},
    {16, u"Date"},          {17, u"Time"},
    {18, u"DateTime"},      {19, u"String"},
    {20, u"VarChar"},       {21, u"Fixed Binary"},
    {22, u"VarBinary"},     {23, u"BLOB"},
    {24, u"Text"},          {25, u"Picture"},
    {26, u"Sound"},         {28, u"RecID"},
    {29, u"OID"},           {30, u"ObjectPtr"},
    {31, u"ObjectsPtr"},    {32, u"TimeStamp"},
    {33, u"Enum8"},         {34, u"Enum16"},
    {37, u"Money"},         {38, u"Variant"},
    {39, u"Array"},         {40, u"JSON"},
    {41, u"JSONB"},         {99, u"Compound"},
};

bool SameText(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

bool RegisterValue(u32 type, ValueFactory factory) {
    Registry& r = TheRegistry();
    std::unique_lock guard(r.lock);
    return r.factories.emplace(type, factory).second;
}

namespace internal {

I_Value* CreateValue(u32 type, u16 flags, void* arg1, void* arg2, bool remote) {
    ValueFactory factory = nullptr;
    {
        Registry& r = TheRegistry();
        std::shared_lock guard(r.lock);
        auto it = r.factories.find(type);
        if (it == r.factories.end()) return nullptr;
        factory = it->second;
    }
    if (!factory) return nullptr;
    I_Value* value = factory((flags & 1) != 0, arg1, arg2);
    if (value && remote) value->put_IsRemote(true);
    return value;
}

bool AddStandardValueFactory(u32 type, ValueFactory factory) {
    PendingList& list = ThePendingList();
    std::lock_guard guard(list.lock);
    list.entries.emplace_back(type, factory);
    return true;
}

void RegisterStandardValues() {
    RegisterValue(kTypeBoolean, CreateValueBoolean);
    RegisterValue(kTypeByte, CreateValueByte);
    RegisterValue(kTypeShort, CreateValueShort);
    RegisterValue(kTypeUShort, CreateValueUShort);
    RegisterValue(kTypeMedium, CreateValueMedium);
    RegisterValue(kTypeUMedium, CreateValueUMedium);
    RegisterValue(kTypeLong, CreateValueLong);
    RegisterValue(kTypeULong, CreateValueULong);
    RegisterValue(kTypeLLong, CreateValueLLong);
    RegisterValue(kTypeULLong, CreateValueULLong);
    RegisterValue(kTypeString, CreateValueString);
    RegisterValue(kTypeVarChar, CreateValueVarChar);
    RegisterValue(kTypeBLOB, CreateValueBLOB);
    RegisterValue(kTypeText, CreateValueText);
    RegisterValue(kTypePicture, CreateValuePicture);
    RegisterValue(kTypeRecID, CreateValueULong);
    RegisterValue(kTypeOID, CreateValueULLong);
    RegisterValue(kTypeObjectPtr, CreateValueObjectPtr);

    std::vector<std::pair<u32, ValueFactory>> others;
    {
        PendingList& list = ThePendingList();
        std::lock_guard guard(list.lock);
        others = list.entries;
    }
    for (const auto& [type, factory] : others) RegisterValue(type, factory);
}

}  // namespace internal

String TypeCode2String(u32 type, const char* const) {
    for (const TypeName& row : kTypeNames) {
        if (row.code == type) return String(row.name, -1);
    }
    char16_t digits[12];
    char16_t* p = digits + 11;
    *p = 0;
    do {
        *--p = static_cast<char16_t>(u'0' + type % 10);
        type /= 10;
    } while (type != 0);
    return String(p, -1);
}

u32 String2TypeCode(const char16_t* name, const char* const) {
    if (!name) return 0xFFFFFFFFu;
    for (const TypeName& row : kTypeNames) {
        if (row.code == kTypeCompound) continue;
        if (SameText(row.name, name)) return row.code;
    }
    return 0xFFFFFFFFu;
}

void SetCreateValueFormaterFunction(CreateValueFormaterFunction factory) {
    gCreateValueFormater = factory;
}

smart_ptr<I_ValueFormater> CreateLocalValueFormater(const String* pattern, EFormat kind,
                                                    const String* locale) {
    if (!gCreateValueFormater) return smart_ptr<I_ValueFormater>();
    return gCreateValueFormater(pattern, kind, locale);
}

}  // namespace brik
