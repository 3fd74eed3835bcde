// The language services of the foundation's interfaces, implemented on ICU.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Localization/I_BreakIterator.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Converter.h"
#include "Localization/I_Locale.h"
#include "Localization/I_Localizable.h"
#include "Strings/String.h"

namespace brik {

class Locale_ICU final : public I_Locale {
  public:
    // Null: ICU's default locale.
    explicit Locale_ICU(const char* name);

    const char* get_Name() const override { return mName.c_str(); }
    I_Collator* CreateCollator() const override;
    i32 ToLower(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                i32& error) const override;
    i32 ToUpper(char16_t* destination, i32 capacity, const char16_t* source, i32 length,
                i32& error) const override;

  private:
    std::string mName;
};

class Collator_ICU final : public I_Collator {
  public:
    // Takes ownership of the handle.
    explicit Collator_ICU(UCollator* handle) : mHandle(handle) {}
    Collator_ICU(const Collator_ICU&) = delete;
    Collator_ICU& operator=(const Collator_ICU&) = delete;
    ~Collator_ICU() override;

    i32 get_Attribute(i32 attribute, i32& error) const override;
    void put_Attribute(i32 attribute, i32 value, i32& error) override;
    i32 Compare(const char16_t* a, i32 aLength, const char16_t* b, i32 bLength,
                i32& error) const override;
    const char16_t* Find(const char16_t* text, i32 textLength, const char16_t* pattern,
                         i32 patternLength, i32& error) const override;
    bool IsEqual(const I_Collator* other) const override;
    void* get_Handle() const override { return mHandle; }

  private:
    UCollator* mHandle;
};

class Converter_ICU final : public I_Converter {
  public:
    // Null: ICU's default converter. An encoding ICU cannot open gives an object without handle.
    explicit Converter_ICU(const char* name);
    Converter_ICU(const Converter_ICU&) = delete;
    Converter_ICU& operator=(const Converter_ICU&) = delete;
    ~Converter_ICU() override;

    const String& get_Name() override;
    bool get_IsByteEncoding() const override { return mIsByteEncoding; }
    i32 get_Type() const override;
    u8 get_MaxBytesPerUnit() const override;
    i32 FromUTF16(char* destination, i32 capacity, const char16_t* source, i32 length,
                  i32& error) override;
    void ToUTF16Step(char16_t*& target, const char16_t* targetEnd, const char*& source,
                     const char* sourceEnd, bool flush, i32& error) override;
    i32 ToUTF16(char16_t* destination, i32 capacity, const char* source, i32 length,
                i32& error) override;

    // ICU's status when opening the converter (a warning such as an ambiguous alias, or failure).
    i32 get_OpenStatus() const { return mOpenStatus; }

  private:
    UConverter* mHandle = nullptr;
    bool mIsByteEncoding = true;
    i32 mOpenStatus = 0;
    std::unique_ptr<String> mName;
};

class BreakIterator_ICU final : public I_BreakIterator {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(BreakIterator_ICU)
    BRIK_INTERFACE(I_BreakIterator, iid::I_BreakIterator)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The localizable is not counted: it must outlive the iterator.
    explicit BreakIterator_ICU(I_Localizable* localizable) : mLocalizable(localizable) {}
    BreakIterator_ICU(const BreakIterator_ICU&) = delete;
    BreakIterator_ICU& operator=(const BreakIterator_ICU&) = delete;
    ~BreakIterator_ICU() override;

    void SetText(const char16_t* first, const char16_t* last) override;
    i32 First() override;
    i32 Next() override;

  private:
    I_Localizable* mLocalizable;
    UBreakIterator* mIterator = nullptr;
};

// Factories behind the foundation's hooks; the caller deletes the result.
I_Locale* CreateLocale_ICU(const char* name);
I_Converter* CreateConverter_ICU_Default();
I_Converter* CreateConverter_ICU(const char* name);

// A word-boundary iterator in the localizable's locale, with no text yet.
smart_ptr<I_BreakIterator> CreateBreakIterator(I_Localizable* localizable);

// Every converter name ICU knows, as named by the given standard (e.g. "MIME", "IANA"), in ICU's
// order; names without a name in that standard are left out, duplicates kept.
smart_ptr<ArrayOfClasses<String>> GetAvailableEncodings(const char* standard);

}  // namespace brik
