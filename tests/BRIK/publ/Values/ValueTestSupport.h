// Small fakes for the value tests: an enumerated type, a database that makes types, and a
// UTF-8 converter that reports overflow as the real ones do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arrays/Array.h"
#include "Base/InterfaceIds.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Localization/I_Converter.h"
#include "Strings/String.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik::test {

// Every value test starts from the standard registry, as a kernel start leaves it.
class RegisteredValues : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

inline std::u16string U(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.length())) : std::u16string();
}

inline smart_ptr<I_Value> Make(u32 type, u16 flags = 0, void* arg1 = nullptr, void* arg2 = nullptr) {
    return smart_ptr<I_Value>(internal::CreateValue(type, flags, arg1, arg2, false));
}

class FakeEnumType : public I_Type_Enumerated, public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeEnumType)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    FakeEnumType(std::vector<std::u16string> idents, u16 max = 255, std::u16string def = u"",
                 std::u16string name = u"Colour")
        : mIdents(std::move(idents)), mMax(max), mDefault(std::move(def)), mName(std::move(name)) {}

    u16 get_MaxIdentCount() const override { return mMax; }
    void put_MaxIdentCount(u16 count) override {
        if (count != 255 && count != 65535) throw xFeatureError(0xA000, "Not enum8 or enum16");
        mMax = count;
    }
    u16 get_IdentCount() const override { return static_cast<u16>(mIdents.size()); }
    String get_IdentAsString(u16 number) const override {
        if (number == 0 || number > mIdents.size()) return String(u"", 0);
        return String(mIdents[number - 1].c_str(), static_cast<int>(mIdents[number - 1].size()));
    }
    u16 get_IdentAsLong(const String& ident) const override {
        std::u16string text = U(ident);
        for (std::size_t i = 0; i < mIdents.size(); ++i)
            if (mIdents[i] == text) return static_cast<u16>(i + 1);
        return 0;
    }
    void AddIdent(const String& ident) override { mIdents.push_back(U(ident)); }

    String get_TypeName() const override { return String(mName.c_str(), static_cast<int>(mName.size())); }
    u32 get_MaxChars() const override { return 30; }
    String get_DefaultValue() const override {
        return String(mDefault.c_str(), static_cast<int>(mDefault.size()));
    }

  private:
    std::vector<std::u16string> mIdents;
    u16 mMax;
    std::u16string mDefault;
    std::u16string mName;
};

class FakeDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeDatabase)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String& name, u32 category) override {
        lastCategory = category;
        smart_ptr<FakeEnumType> type(new FakeEnumType({}, 255, u"", U(name)));
        types.push_back(type);
        return QueryInterfacePtr<I_Type>(static_cast<I_Type_Enumerated*>(type.get()), iid::I_Type);
    }
    void DropType(smart_ptr<I_Type> type) override {
        for (auto it = types.begin(); it != types.end(); ++it) {
            if (static_cast<I_Type*>(it->get()) == type.get()) {
                types.erase(it);
                return;
            }
        }
    }
    DTFormat* get_DTFormat() override { return nullptr; }

    std::vector<smart_ptr<FakeEnumType>> types;
    u32 lastCategory = 0;
};

// UTF-8 over the Basic Multilingual Plane, with ICU's overflow report.
class FakeUtf8Converter : public I_Converter {
  public:
    const String& get_Name() override { return String::sEmpty(); }
    bool get_IsByteEncoding() const override { return true; }
    i32 get_Type() const override { return 4; }
    u8 get_MaxBytesPerUnit() const override { return 3; }
    i32 FromUTF16(char* destination, i32 capacity, const char16_t* source, i32 length, i32& error) override {
        std::string out;
        for (i32 i = 0; length < 0 ? source[i] != 0 : i < length; ++i) {
            char16_t u = source[i];
            if (u < 0x80) {
                out += static_cast<char>(u);
            } else if (u < 0x800) {
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (u >> 12));
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        ++calls;
        lastCapacity = capacity;
        if (static_cast<i32>(out.size()) > capacity) {
            error = kConverterBufferOverflow;
            std::copy(out.begin(), out.begin() + capacity, destination);
            return static_cast<i32>(out.size());
        }
        std::copy(out.begin(), out.end(), destination);
        return static_cast<i32>(out.size());
    }
    void ToUTF16Step(char16_t*&, const char16_t*, const char*&, const char*, bool, i32& error) override {
        error = 16;
    }
    i32 ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length, i32& error) override {
        // ASCII is enough for the tests that read back.
        i32 n = 0;
        for (i32 i = 0; i < length && n < capacity; ++i) destination[n++] = static_cast<unsigned char>(source[i]);
        if (n < length) error = kConverterBufferOverflow;
        return n;
    }

    int calls = 0;
    i32 lastCapacity = 0;
};

}  // namespace brik::test
