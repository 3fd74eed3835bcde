// Small schema objects and a schema store for the localizable tests.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Interfaces/I_SchemaStorable.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Strings/String.h"

namespace brik::test {

class FakeSchema : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeSchema)
    BRIK_INTERFACE(I_Schema, iid::I_Schema)
    BRIK_INTERFACE_TABLE_END()

  public:
    bool get_IsOpen() const override { return open; }
    bool get_IsReadOnly() const override { return readOnly; }
    u32 GetIntProperty(I_SchemaStorable* o, i32 p, bool* found) override {
        auto it = ints.find({o, p});
        if (found) *found = it != ints.end();
        return it == ints.end() ? 0 : it->second;
    }
    String GetStringProperty(I_SchemaStorable* o, i32 p, bool* found) override {
        auto it = strings.find({o, p});
        if (found) *found = it != strings.end();
        return it == strings.end()
                   ? String(u"")
                   : String(it->second.c_str(), static_cast<int>(it->second.size()));
    }
    void PutIntProperty(I_SchemaStorable* o, i32 p, u32 v) override {
        ints[{o, p}] = v;
        intOrder.push_back(p);
    }
    void PutStringProperty(I_SchemaStorable* o, i32 p, const String& v) override {
        strings[{o, p}] =
            std::u16string(v.c_str() ? v.c_str() : u"", static_cast<std::size_t>(v.length()));
    }
    void RemoveProperty(I_SchemaStorable* o, i32 p) override {
        ints.erase({o, p});
        strings.erase({o, p});
    }

    bool open = true;
    bool readOnly = false;
    std::map<std::pair<I_SchemaStorable*, i32>, u32> ints;
    std::map<std::pair<I_SchemaStorable*, i32>, std::u16string> strings;
    std::vector<i32> intOrder;
};

// A localizable that is no schema object (like the system ones, but without the pool).
class PlainNode : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PlainNode)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PlainNode(bool ownLocale = false, bool shared = false)
        : Localizable_Imp(ownLocale, false, shared) {}
    bool get_NeedSwap() const override { return needSwap; }
    void OnLocaleChanged() override { ++localeChanges; }
    void OnStorageEncodingChanged() override { ++storageChanges; }

    bool needSwap = false;
    int localeChanges = 0;
    int storageChanges = 0;
};

// A schema object: a database (no parent, own settings) or a table or field under it.
class SchemaNode : public Localizable_Imp, public I_SchemaStorable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SchemaNode)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    SchemaNode(FakeSchema* s, bool ownLocale)
        : Localizable_Imp(ownLocale, false, false), schema(s) {}
    bool get_NeedSwap() const override { return needSwap; }
    void OnLocaleChanged() override { ++localeChanges; }
    void OnStorageEncodingChanged() override { ++storageChanges; }

    bool get_IsLoading() const override { return loading; }
    SchemaStorageState get_StorageState() const override {
        SchemaStorageState state;
        state.schema = schema;
        state.CanWrite = schema && schema->get_IsOpen() && !loading;
        state.IsPersistent = persistent;
        return state;
    }

    smart_ptr<FakeSchema> schema;
    bool loading = false;
    bool persistent = true;
    bool needSwap = false;
    int localeChanges = 0;
    int storageChanges = 0;
};

}  // namespace brik::test
