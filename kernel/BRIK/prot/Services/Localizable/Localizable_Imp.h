// Language settings of a schema object or thread, inherited along the parent chain unless owned.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Localization/I_Collator.h"
#include "Localization/I_Converter.h"
#include "Localization/I_Locale.h"
#include "Localization/I_Localizable.h"

namespace brik {

struct I_SchemaStorable;

// Schema property ids of the settings.
inline constexpr i32 kPropLocaleName = 43;
inline constexpr i32 kPropStorageEncoding = 44;
inline constexpr i32 kPropFirstCollationAttribute = 47;  // + attribute number (0..7)

// Own-attribute flag bit of each collation attribute.
u16 CollationAttributeFlag(i32 attribute);

// The mixin behind I_Localizable. The concrete class supplies the I_Unknown operations and
// get_NeedSwap; when it also answers I_SchemaStorable, settings are checked against and written to
// its schema. Everything not owned is borrowed from the parent and follows the parent's changes.
class Localizable_Imp : public I_Localizable {
  public:
    // makeOwnLocale: own ICU default locale and collator; noChildren: no children list (one is made
    // if a child arrives anyway); shared: every operation holds the localizable lock.
    Localizable_Imp(bool makeOwnLocale, bool noChildren, bool shared);
    // A copy would share owned objects and detach the original's children when it goes.
    Localizable_Imp(const Localizable_Imp&) = delete;
    Localizable_Imp& operator=(const Localizable_Imp&) = delete;
    ~Localizable_Imp() override;

    smart_ptr<I_Localizable> get_Parent() const override;
    void put_Parent(I_Localizable* parent, bool reset) override;

    const char* get_LocaleName() const override;
    void put_LocaleName(const String& name) override;
    void put_LocaleName(const char* name) override;

    i32 get_CollationAttribute(i32 attribute) const override;
    void put_CollationAttribute(i32 attribute, i32 value) override;

    String get_IOEncoding() const override;
    void put_IOEncoding(const String& name) override;
    void put_IOEncoding(const char* name) override;
    String get_StorageEncoding() const override;
    void put_StorageEncoding(const String& name) override;
    void put_StorageEncoding(const char* name) override;

    void UseParentCollationAttribute(i32 attribute) override;

    bool get_HasOwnSettings() const override;
    bool get_HasOwnLocale() const override;
    bool get_HasOwnCollationAttributes() const override;
    bool get_HasOwnCollationAttribute(i32 attribute) const override;
    bool get_HasOwnStorageConverter() const override;
    bool get_HasOwnIOConverter() const override;

    I_Locale* get_Locale() const override { return mLocale; }
    I_Collator* get_Collator() const override { return mCollator; }
    I_Converter* get_StorageConverter() const override { return mStorageConverter; }
    I_Converter* get_IOConverter() const override { return mIOConverter; }

    char16_t* ConvertToUTF16(const char* source, i32 length, char16_t* destination, i32 capacity,
                             I_Converter* converter) override;
    char* ConvertFromUTF16(const char16_t* source, i32 length, char* destination, i32 capacity,
                           I_Converter* converter) override;

    void AddChild(I_Localizable* child) override;
    void RemoveChild(I_Localizable* child) override;

    void OnLocaleChanged() override {}
    void OnStorageEncodingChanged() override {}

    // Reads the settings from the object's schema record: 43 locale, 44 storage encoding, 47-54
    // collation attributes.
    // A root whose plain UTF-16 text keeps the volume's own byte order (a database) reads only an
    // encoding stored under another name: keepPlainUtf16.
    void LoadSettings(I_SchemaStorable* record, bool keepPlainUtf16 = false);
    // Writes the owned settings to the schema record.
    void StoreSettings(I_SchemaStorable* record);

    // A clone's settings: the source's parent and whatever the source owns.
    void CopySettingsFrom(const I_Localizable& source);

    bool get_IsShared() const { return mShared; }
    u16 get_OwnAttributeFlags() const { return mOwnAttributes; }

  protected:
    // Installs an I/O converter that this object owns; for constructors (takes no lock).
    void AdoptIOConverter(I_Converter* converter);

  private:
    class Guard;
    struct Inherited {
        bool localeReplaced = false;
        bool collatorChanged = false;
        bool storageReplaced = false;
        bool ioReplaced = false;
    };

    bool OwnsCollator() const { return mOwnLocale || mOwnAttributes != 0; }
    I_SchemaStorable* SchemaSide() const;
    // True for a schema object whose schema record is not being read.
    bool IsSchemaObjectNotLoading() const;
    // Raises ERR_DB_READ_ONLY for a persistent object of a read-only schema.
    void CheckWritable() const;

    void MakeDefaultLocale();
    void DropOwned();
    // Takes the settings this object does not own from parent; tells the children in turn.
    void InheritFrom(Localizable_Imp* parent, Inherited what, bool notifySelf);
    void PassDown(Inherited what);
    I_Converter* MakeConverter(const char* name) const;
    I_Converter* SysIOConverter(I_Converter* given, I_Converter*& owned) const;

    bool mShared;
    I_Localizable* mParent = nullptr;
    smart_ptr<ArrayOfPtrs<I_Localizable*>> mChildren;
    I_Locale* mLocale = nullptr;
    I_Collator* mCollator = nullptr;
    I_Converter* mStorageConverter = nullptr;
    I_Converter* mIOConverter = nullptr;
    bool mOwnLocale = false;
    u16 mOwnAttributes = 0;
    bool mOwnStorageConverter = false;
    bool mOwnIOConverter = false;
};

}  // namespace brik
