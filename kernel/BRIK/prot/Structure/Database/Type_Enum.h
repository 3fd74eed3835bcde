// The enumerated type: the one kind of type a user adds. Its identifiers are numbered from 1 in
// the order they were added and persist as one lists property with the type's schema row.
#pragma once

#include <vector>

#include "Arrays/Array.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Structure/Database/Type_Imp.h"

namespace brik {

inline constexpr i32 kPropTypeEnumMaxIdentCount = 127;
inline constexpr i32 kPropTypeEnumIdents = 128;

class Type_Enum final : public Type_Imp_Storable, public I_Type_Enumerated, public noncopyable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Type_Enum)
    BRIK_INTERFACE(I_Type, iid::I_Type)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE(I_Type_Enumerated, iid::I_Type_Enumerated)
    BRIK_INTERFACE_TABLE_END()

  public:
    // Unnamed, no identifiers, at most 255; bound to the database's schema side (type row 6).
    Type_Enum(u32 id, I_Database* database);

    u32 get_Category() const override { return kTypeCategoryEnumerated; }
    // The longest identifier ever stored.
    u32 get_MaxChars() const override { return mMaxChars; }

    u16 get_MaxIdentCount() const override { return mMaxIdentCount; }
    // 255 or 65535 (else xFeatureError "Not enum8 or enum16"), not below the identifier count
    // (0x96512); refused while the type is used (0x96509).
    void put_MaxIdentCount(u16 count) override;
    u16 get_IdentCount() const override { return static_cast<u16>(mIdents->get_Count()); }
    String get_IdentAsString(u16 number) const override;
    u16 get_IdentAsLong(const String& ident) const override;
    // A valid identifier (0x62509), room for it (0x96512), in no list yet (0x51508); appended to
    // the default list and, unchanged, to every locale's.
    void AddIdent(const String& ident) override;
    u16 get_LocaleIdentAsLong(const String& locale, const String& ident) const override;
    String get_LocaleIdentAsString(const String& locale, u16 number) const override;
    smart_ptr<ArrayOfClasses<String>> get_LocaleList() const override;
    smart_ptr<ArrayOfClasses<String>> get_IdentList() const override { return mIdents; }
    smart_ptr<ArrayOfClasses<String>> get_LocaleIdentList(const String& locale) const override;
    void AddIdents(const ArrayOfClasses<String>* idents) override;
    // The locale name must be able to stand in the lists text: not empty, no ":" nor "," (0x62509).
    void AddLocale(const String& locale, const ArrayOfClasses<String>* idents) override;
    void DropLocale(const String& locale) override;
    void ChangeIdent(const String& oldIdent, const String& newIdent) override;
    void ChangeLocaleIdent(const String& locale, const String& oldIdent, const String& newIdent) override;
    // A number names the identifier it counts to (0x96510 when none has it).
    void put_DefaultValue(const String& text) override;

    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

  private:
    using Idents = ArrayOfClasses<String>;
    struct Locale {
        String name;
        smart_ptr<Idents> idents;
    };

    // ":en:" and each identifier followed by ",", then each locale the same way.
    String IdentsText() const;
    // 128 as a string, or in the text column beyond 503 units.
    void WriteIdents(I_Schema* schema);
    // After a change: the lists property when stored, and a new time stamp.
    void ListsChanged();
    void ParseIdents(const String& text);
    // Position of the locale in the sorted list, or where it would go (found false).
    std::size_t LocaleAt(const String& locale, bool& found) const;
    // The locale's list, the default one when the locale is not there.
    const Idents& ListOf(const String& locale) const;
    bool InAnyList(const String& ident) const;
    void CheckIdentValid(const String& ident) const;
    void Remember(const String& ident);
    void ChangeIn(Idents& list, const String& oldIdent, const String& newIdent);

    smart_ptr<Idents> mIdents;
    // Sorted by name; never "en".
    std::vector<Locale> mLocales;
    u32 mMaxChars = 0;
    u16 mMaxIdentCount = 255;
};

}  // namespace brik
