// The typed properties, the container, the named property classes and the standard builders.
#pragma once

#include <vector>

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Serializable.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Interfaces/SharedEnums.h"
#include "Properties/I_Property.h"

namespace brik {

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// Holds the name; every typed accessor is an internal error until a typed property overrides it.
class Property_Imp : public I_Property, public noncopyable {
  public:
    const String& get_Name() const override { return mName; }
    bool get_Boolean() const override;
    void put_Boolean(bool value) override;
    i32 get_Long() const override;
    void put_Long(i32 value) override;
    const String& get_String() const override;
    void put_String(const String& value) override;
    void put_String(const char16_t* value) override;
    smart_ptr<I_Unknown> get_I_Unknown() const override;
    void put_I_Unknown(smart_ptr<I_Unknown> value) override;
    smart_ptr<I_PropertyContainer> get_Collection() const override;
    void put_Collection(smart_ptr<I_PropertyContainer> value) override;

    // Writes only the type, as a 16-bit unsigned item.
    virtual void To(I_PacketSnd* packet, bool flag) const;

  protected:
    explicit Property_Imp(const String& name) : mName(name) {}
    explicit Property_Imp(const char16_t* name) : mName(name ? name : u"") {}

    String mName;
};

class PropertyBoolean : public Property_Imp, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyBoolean)
    BRIK_INTERFACE(I_Property, iid::I_Property)
    BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PropertyBoolean(const String& name, bool value = false) : Property_Imp(name), mValue(value) {}
    explicit PropertyBoolean(const char16_t* name, bool value = false) : Property_Imp(name), mValue(value) {}

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyBoolean; }
    bool get_Boolean() const override { return mValue; }
    void put_Boolean(bool value) override { mValue = value; }
    // "1" or "0".
    const String& get_String() const override;

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

  private:
    bool mValue;
};

class PropertyLong : public Property_Imp, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyLong)
    BRIK_INTERFACE(I_Property, iid::I_Property)
    BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PropertyLong(const String& name, i32 value = 0) : Property_Imp(name), mValue(value) {}
    explicit PropertyLong(const char16_t* name, i32 value = 0) : Property_Imp(name), mValue(value) {}

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyLong; }
    i32 get_Long() const override { return mValue; }
    void put_Long(i32 value) override { mValue = value; }

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

  private:
    i32 mValue;
};

class PropertyString : public Property_Imp, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyString)
    BRIK_INTERFACE(I_Property, iid::I_Property)
    BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PropertyString(const String& name) : Property_Imp(name) {}
    explicit PropertyString(const char16_t* name) : Property_Imp(name) {}
    PropertyString(const String& name, const String& value) : Property_Imp(name), mValue(value) {}
    PropertyString(const char16_t* name, const String& value) : Property_Imp(name), mValue(value) {}

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyString; }
    const String& get_String() const override { return mValue; }
    void put_String(const String& value) override { mValue = value; }
    // A null text is ignored.
    void put_String(const char16_t* value) override {
        if (value) mValue = String(value);
    }

    void From(I_PacketRcv* packet, bool flag = false) override;
    void To(I_PacketSnd* packet, bool flag = false) const override;

  private:
    String mValue;
};

class PropertyIUnknown : public Property_Imp, public I_Serializable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyIUnknown)
    BRIK_INTERFACE(I_Property, iid::I_Property)
    BRIK_INTERFACE(I_Serializable, iid::I_Serializable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PropertyIUnknown(const String& name, smart_ptr<I_Unknown> value = nullptr)
        : Property_Imp(name), mValue(value) {}
    explicit PropertyIUnknown(const char16_t* name, smart_ptr<I_Unknown> value = nullptr)
        : Property_Imp(name), mValue(value) {}

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyIUnknown; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return mValue; }
    void put_I_Unknown(smart_ptr<I_Unknown> value) override { mValue = value; }

    // An object does not travel: nothing is written or read.
    void From(I_PacketRcv*, bool = false) override {}
    void To(I_PacketSnd*, bool = false) const override {}

  private:
    smart_ptr<I_Unknown> mValue;
};

class PropertyContainer;

class PropertyCollection : public Property_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyCollection)
    BRIK_INTERFACE(I_Property, iid::I_Property)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit PropertyCollection(const String& name);
    explicit PropertyCollection(const char16_t* name);
    ~PropertyCollection() override;

    smart_ptr<I_Property> Clone() const override;
    PROPERTY_TYPE get_Type() const override { return kPropertyCollection; }
    smart_ptr<I_Unknown> get_I_Unknown() const override;
    void put_I_Unknown(smart_ptr<I_Unknown> value) override;
    smart_ptr<I_PropertyContainer> get_Collection() const override;
    // Empties the own container, then adds every property of the given one (the same objects).
    void put_Collection(smart_ptr<I_PropertyContainer> value) override;

  private:
    smart_ptr<I_PropertyContainer> mContainer;
};

class PropertyContainer : public I_PropertyContainer {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(PropertyContainer)
    BRIK_INTERFACE(I_PropertyContainer, iid::I_PropertyContainer)
    BRIK_INTERFACE_TABLE_END()

  public:
    PropertyContainer() { mItems.reserve(10); }
    PropertyContainer(const PropertyContainer&) = delete;
    PropertyContainer& operator=(const PropertyContainer&) = delete;
    ~PropertyContainer() override { Clear(); }

    u32 get_Count() const override { return static_cast<u32>(mItems.size()); }
    smart_ptr<I_Property> get_Property(const String& name) const override;
    smart_ptr<I_Property> get_Property(const char16_t* name) const override;
    smart_ptr<I_Property> get_Property(u32 index) const override;
    void Add(smart_ptr<I_Property> property) override;
    void Remove(const String& name) override;
    void Remove(const char16_t* name) override;
    void Remove(smart_ptr<I_Property> property) override;
    void Clear() override;

  private:
    i64 IndexOf(const String& name) const;

    std::vector<smart_ptr<I_Property>> mItems;
};

// New property of the type with the default value (type 6: a method property whose text is the
// given text); null for type 4 and above 6. Count 0.
I_Property* CreateProperty(PROPERTY_TYPE type, const String& name);
I_Property* CreateProperty(PROPERTY_TYPE type, const char16_t* name);

// ---------------------------------------------------------------- named properties

class Prop_FieldDelimiter : public PropertyString {
  public:
    explicit Prop_FieldDelimiter(const char16_t* text);
    explicit Prop_FieldDelimiter(const char* text);
    explicit Prop_FieldDelimiter(const String& text);
};

class Prop_RecordDelimiter : public PropertyString {
  public:
    explicit Prop_RecordDelimiter(const char16_t* text);
    explicit Prop_RecordDelimiter(const char* text);
    explicit Prop_RecordDelimiter(const String& text);
};

class Prop_HasColumnHeader : public PropertyBoolean {
  public:
    explicit Prop_HasColumnHeader(bool value) : PropertyBoolean(u"HasColumnHeader", value) {}
};

class Prop_MaxRecordsToImport : public PropertyLong {
  public:
    explicit Prop_MaxRecordsToImport(u32 value) : PropertyLong(u"MaxRecordsToImport", static_cast<i32>(value)) {}
};

class Prop_Encoding_Export : public PropertyString {
  public:
    explicit Prop_Encoding_Export(const char16_t* text);
    explicit Prop_Encoding_Export(const char* text);
    explicit Prop_Encoding_Export(const String& text);
};

class Prop_Encoding : public PropertyString {
  public:
    explicit Prop_Encoding(const char16_t* text);
};

class Prop_LocaleName : public PropertyString {
  public:
    explicit Prop_LocaleName(const char16_t* text);
    explicit Prop_LocaleName(const String& text);
};

class Prop_LinkName : public PropertyString {
  public:
    explicit Prop_LinkName(const char16_t* text);
    explicit Prop_LinkName(const String& text);
};

// The text of a computed field's method and its language, kept beside the text.
class Prop_Method : public PropertyString {
  public:
    Prop_Method(const String& text, u32 language);
    Prop_Method(const char16_t* text, u32 language);
    u32 get_Language() const { return mLanguage; }

  private:
    u32 mLanguage;
};

class Prop_MethodSql : public Prop_Method {
  public:
    static constexpr u32 kLanguageSql = 1;
    explicit Prop_MethodSql(const String& text) : Prop_Method(text, kLanguageSql) {}
    explicit Prop_MethodSql(const char16_t* text) : Prop_Method(text, kLanguageSql) {}
};

// Options of an index style: words of this length or shorter, and the words listed, are not
// indexed by a by-words index.
class Prop_IgnoreLength : public PropertyLong {
  public:
    explicit Prop_IgnoreLength(u32 value) : PropertyLong(u"IgnoreLength", static_cast<i32>(value)) {}
};

class Prop_IgnoreWords : public PropertyString {
  public:
    explicit Prop_IgnoreWords(const String& text) : PropertyString(u"IgnoreWords", text) {}
};

class Prop_MaxLen : public PropertyLong {
  public:
    explicit Prop_MaxLen(u32 value) : PropertyLong(u"maxlen", static_cast<i32>(value)) {}
};

class Prop_SegmentSize : public PropertyLong {
  public:
    explicit Prop_SegmentSize(u32 value) : PropertyLong(u"segmentSize", static_cast<i32>(value)) {}
};

class Prop_ArrayItemCount : public PropertyLong {
  public:
    explicit Prop_ArrayItemCount(u32 value) : PropertyLong(u"arrayitemcount", static_cast<i32>(value)) {}
};

class Prop_ArrayItemType : public PropertyLong {
  public:
    explicit Prop_ArrayItemType(u32 value) : PropertyLong(u"arrayitemtype", static_cast<i32>(value)) {}
};

class Prop_Precision : public PropertyLong {
  public:
    explicit Prop_Precision(u16 value) : PropertyLong(u"Precision", value) {}
};

class Prop_Scale : public PropertyLong {
  public:
    explicit Prop_Scale(u16 value) : PropertyLong(u"Scale", value) {}
};

class Prop_OnDeletion : public PropertyLong {
  public:
    explicit Prop_OnDeletion(EOnDeletion value) : PropertyLong(u"OnDeletion", static_cast<i32>(value)) {}
};

class Prop_OnUpdate : public PropertyLong {
  public:
    explicit Prop_OnUpdate(EOnUpdate value) : PropertyLong(u"OnUpdate", static_cast<i32>(value)) {}
};

class Prop_IndexType : public PropertyLong {
  public:
    explicit Prop_IndexType(EIndexType value) : PropertyLong(u"IndexType", static_cast<i32>(value)) {}
};

class Prop_Target : public PropertyIUnknown {
  public:
    explicit Prop_Target(smart_ptr<I_Table> table) : PropertyIUnknown(u"Target", smart_ptr<I_Unknown>(table)) {}
};

class Prop_Key : public PropertyIUnknown {
  public:
    explicit Prop_Key(smart_ptr<I_Field> field) : PropertyIUnknown(u"Key", smart_ptr<I_Unknown>(field)) {}
};

class Prop_Ptr : public PropertyIUnknown {
  public:
    explicit Prop_Ptr(smart_ptr<I_Field> field) : PropertyIUnknown(u"Ptr", smart_ptr<I_Unknown>(field)) {}
};

class Prop_RDB_Keys : public PropertyIUnknown {
  public:
    explicit Prop_RDB_Keys(smart_ptr<FieldArray> fields) : PropertyIUnknown(u"Keys", smart_ptr<I_Unknown>(fields)) {}
};

class Prop_RDB_Ptrs : public PropertyIUnknown {
  public:
    explicit Prop_RDB_Ptrs(smart_ptr<FieldArray> fields) : PropertyIUnknown(u"Ptrs", smart_ptr<I_Unknown>(fields)) {}
};

class Prop_PrimaryKey : public PropertyIUnknown {
  public:
    explicit Prop_PrimaryKey(smart_ptr<I_Field> field) : PropertyIUnknown(u"PrimaryKey", smart_ptr<I_Unknown>(field)) {}
    explicit Prop_PrimaryKey(smart_ptr<FieldArray> fields)
        : PropertyIUnknown(u"PrimaryKey", smart_ptr<I_Unknown>(fields)) {}
};

class Prop_Unique : public PropertyIUnknown {
  public:
    explicit Prop_Unique(smart_ptr<I_Field> field) : PropertyIUnknown(u"Unique", smart_ptr<I_Unknown>(field)) {}
    explicit Prop_Unique(smart_ptr<FieldArray> fields) : PropertyIUnknown(u"Unique", smart_ptr<I_Unknown>(fields)) {}
};

class Prop_Indexed : public PropertyIUnknown {
  public:
    explicit Prop_Indexed(smart_ptr<I_Field> field) : PropertyIUnknown(u"Index", smart_ptr<I_Unknown>(field)) {}
    explicit Prop_Indexed(smart_ptr<FieldArray> fields) : PropertyIUnknown(u"Index", smart_ptr<I_Unknown>(fields)) {}
};

class Prop_EnumType : public PropertyIUnknown {
  public:
    explicit Prop_EnumType(smart_ptr<I_Type_Enumerated> type)
        : PropertyIUnknown(u"EnumType", smart_ptr<I_Unknown>(type)) {}
};

class Prop_LeftTable : public PropertyIUnknown {
  public:
    explicit Prop_LeftTable(smart_ptr<I_Table> table) : PropertyIUnknown(u"LeftTable", smart_ptr<I_Unknown>(table)) {}
};

class Prop_RightTable : public PropertyIUnknown {
  public:
    explicit Prop_RightTable(smart_ptr<I_Table> table)
        : PropertyIUnknown(u"RightTable", smart_ptr<I_Unknown>(table)) {}
};

// ---------------------------------------------------------------- builders

smart_ptr<I_PropertyContainer> Create_Export_Properties(const String& fieldDelimiter, const String& recordDelimiter,
                                                        bool hasColumnHeader, const String& encoding);
smart_ptr<I_PropertyContainer> Create_Export_Properties(const char16_t* fieldDelimiter,
                                                        const char16_t* recordDelimiter, bool hasColumnHeader,
                                                        const char16_t* encoding);
smart_ptr<I_PropertyContainer> Create_Export_PropertiesA(const char* fieldDelimiter, const char* recordDelimiter,
                                                         bool hasColumnHeader, const char* encoding);

smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<FieldArray> keys,
                                                                  smart_ptr<FieldArray> ptrs,
                                                                  EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<FieldArray> keys, smart_ptr<FieldArray> ptrs,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate);
smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Table> left, smart_ptr<I_Table> right,
                                                             u16 leftType, u16 rightType, EOnDeletion onDeletion,
                                                             EStorageType storage, ELinkStorageKind kind);

}  // namespace brik
