#include "Properties/Properties.h"

#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"

namespace brik {

namespace {

[[noreturn]] void NotThisType(const char* accessor) {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, __FILE__, accessor, __LINE__, accessor);
}

bool SameName(const String& a, const String& b) { return a.caseCompare(b, 0) == 0; }

// A null text is an empty one.
String TextOf(const char16_t* text) { return String(text ? text : u""); }
String TextOf(const char* text) { return String(text ? text : ""); }
}  // namespace

// ---------------------------------------------------------------- Property_Imp

bool Property_Imp::get_Boolean() const { NotThisType("Property_Imp::get_Boolean"); }
void Property_Imp::put_Boolean(bool) { NotThisType("Property_Imp::put_Boolean"); }
i32 Property_Imp::get_Long() const { NotThisType("Property_Imp::get_Long"); }
void Property_Imp::put_Long(i32) { NotThisType("Property_Imp::put_Long"); }
const String& Property_Imp::get_String() const { NotThisType("Property_Imp::get_String"); }
void Property_Imp::put_String(const String&) { NotThisType("Property_Imp::put_String"); }
void Property_Imp::put_String(const char16_t*) { NotThisType("Property_Imp::put_String"); }
smart_ptr<I_Unknown> Property_Imp::get_I_Unknown() const { NotThisType("Property_Imp::get_I_Unknown"); }
void Property_Imp::put_I_Unknown(smart_ptr<I_Unknown>) { NotThisType("Property_Imp::put_I_Unknown"); }
smart_ptr<I_PropertyContainer> Property_Imp::get_Collection() const {
    NotThisType("Property_Imp::get_Collection");
}
void Property_Imp::put_Collection(smart_ptr<I_PropertyContainer>) { NotThisType("Property_Imp::put_Collection"); }

void Property_Imp::To(I_PacketSnd* packet, bool) const {
    if (packet) packet->put_UShortParam(static_cast<u16>(get_Type()));
}

// ---------------------------------------------------------------- typed properties

smart_ptr<I_Property> PropertyBoolean::Clone() const {
    return smart_ptr<I_Property>(new PropertyBoolean(mName, mValue));
}

const String& PropertyBoolean::get_String() const {
    static const String* const kOne = new String(u"1");
    static const String* const kZero = new String(u"0");
    return mValue ? *kOne : *kZero;
}

void PropertyBoolean::From(I_PacketRcv* packet, bool) {
    if (packet) mValue = packet->get_BoolParam();
}

void PropertyBoolean::To(I_PacketSnd* packet, bool) const {
    if (packet) packet->put_BoolParam(mValue);
}

smart_ptr<I_Property> PropertyLong::Clone() const { return smart_ptr<I_Property>(new PropertyLong(mName, mValue)); }

void PropertyLong::From(I_PacketRcv* packet, bool) {
    if (packet) mValue = packet->get_LongParam();
}

void PropertyLong::To(I_PacketSnd* packet, bool) const {
    if (packet) packet->put_LongParam(mValue);
}

smart_ptr<I_Property> PropertyString::Clone() const {
    return smart_ptr<I_Property>(new PropertyString(mName, mValue));
}

void PropertyString::From(I_PacketRcv* packet, bool) {
    if (packet) packet->get_StringParam(mValue);
}

void PropertyString::To(I_PacketSnd* packet, bool) const {
    if (packet) packet->put_StringParam(mValue);
}

smart_ptr<I_Property> PropertyIUnknown::Clone() const {
    return smart_ptr<I_Property>(new PropertyIUnknown(mName, mValue));
}

PropertyCollection::PropertyCollection(const String& name)
    : Property_Imp(name), mContainer(new PropertyContainer()) {}

PropertyCollection::PropertyCollection(const char16_t* name)
    : Property_Imp(name), mContainer(new PropertyContainer()) {}

PropertyCollection::~PropertyCollection() = default;

smart_ptr<I_Property> PropertyCollection::Clone() const {
    smart_ptr<I_Property> copy(new PropertyCollection(mName));
    copy->put_Collection(mContainer);
    return copy;
}

smart_ptr<I_Unknown> PropertyCollection::get_I_Unknown() const { return smart_ptr<I_Unknown>(mContainer); }

void PropertyCollection::put_I_Unknown(smart_ptr<I_Unknown> value) {
    put_Collection(QueryInterfacePtr<I_PropertyContainer>(value, iid::I_PropertyContainer));
}

smart_ptr<I_PropertyContainer> PropertyCollection::get_Collection() const { return mContainer; }

void PropertyCollection::put_Collection(smart_ptr<I_PropertyContainer> value) {
    if (value.get() == mContainer.get()) return;  // its own container: nothing to copy
    // Hold the source's items first: the source may own this property.
    std::vector<smart_ptr<I_Property>> items;
    if (value) {
        for (u32 i = 1; i <= value->get_Count(); ++i) items.push_back(value->get_Property(i));
    }
    mContainer->Clear();
    for (auto& p : items) mContainer->Add(p);
}

// ---------------------------------------------------------------- PropertyContainer

i64 PropertyContainer::IndexOf(const String& name) const {
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i] && SameName(mItems[i]->get_Name(), name)) return static_cast<i64>(i);
    }
    return -1;
}

smart_ptr<I_Property> PropertyContainer::get_Property(const String& name) const {
    i64 i = IndexOf(name);
    return i < 0 ? nullptr : mItems[static_cast<size_t>(i)];
}

smart_ptr<I_Property> PropertyContainer::get_Property(const char16_t* name) const {
    if (!name) return nullptr;
    return get_Property(String(name));
}

smart_ptr<I_Property> PropertyContainer::get_Property(u32 index) const {
    if (index == 0 || index > mItems.size()) return nullptr;
    return mItems[index - 1];
}

void PropertyContainer::Add(smart_ptr<I_Property> property) {
    if (!property) return;
    i64 i = IndexOf(property->get_Name());
    if (i >= 0) mItems[static_cast<size_t>(i)] = property;
    else mItems.push_back(property);
}

void PropertyContainer::Remove(const String& name) {
    i64 i = IndexOf(name);
    if (i >= 0) mItems.erase(mItems.begin() + i);
}

void PropertyContainer::Remove(const char16_t* name) {
    if (name) Remove(String(name));
}

void PropertyContainer::Remove(smart_ptr<I_Property> property) {
    for (auto it = mItems.begin(); it != mItems.end(); ++it) {
        if (it->get() == property.get()) {
            mItems.erase(it);
            return;
        }
    }
}

void PropertyContainer::Clear() {
    // Last first; an item released here may not reach back into this container.
    while (!mItems.empty()) {
        smart_ptr<I_Property> last = std::move(mItems.back());
        mItems.pop_back();
    }
}

// ---------------------------------------------------------------- CreateProperty

I_Property* CreateProperty(PROPERTY_TYPE type, const String& name) {
    switch (type) {
        case kPropertyBoolean: return new PropertyBoolean(name);
        case kPropertyLong: return new PropertyLong(name);
        case kPropertyString: return new PropertyString(name);
        case kPropertyCollection: return new PropertyCollection(name);
        case kPropertyIUnknown: return new PropertyIUnknown(name);
        case kPropertyMethod: return new Prop_Method(name, Prop_MethodSql::kLanguageSql);
        default: return nullptr;
    }
}

I_Property* CreateProperty(PROPERTY_TYPE type, const char16_t* name) {
    return CreateProperty(type, TextOf(name));
}

// ---------------------------------------------------------------- named properties

Prop_FieldDelimiter::Prop_FieldDelimiter(const char16_t* text) : PropertyString(u"FieldDelimiter", TextOf(text)) {}
Prop_FieldDelimiter::Prop_FieldDelimiter(const char* text) : PropertyString(u"FieldDelimiter", TextOf(text)) {}
Prop_FieldDelimiter::Prop_FieldDelimiter(const String& text) : PropertyString(u"FieldDelimiter", text) {}

Prop_RecordDelimiter::Prop_RecordDelimiter(const char16_t* text) : PropertyString(u"RecordDelimiter", TextOf(text)) {}
Prop_RecordDelimiter::Prop_RecordDelimiter(const char* text) : PropertyString(u"RecordDelimiter", TextOf(text)) {}
Prop_RecordDelimiter::Prop_RecordDelimiter(const String& text) : PropertyString(u"RecordDelimiter", text) {}

Prop_Encoding_Export::Prop_Encoding_Export(const char16_t* text) : PropertyString(u"Encoding", TextOf(text)) {}
Prop_Encoding_Export::Prop_Encoding_Export(const char* text) : PropertyString(u"Encoding", TextOf(text)) {}
Prop_Encoding_Export::Prop_Encoding_Export(const String& text) : PropertyString(u"Encoding", text) {}

Prop_Encoding::Prop_Encoding(const char16_t* text) : PropertyString(u"Encoding", TextOf(text)) {}

Prop_LocaleName::Prop_LocaleName(const char16_t* text) : PropertyString(u"LocaleName", TextOf(text)) {}
Prop_LocaleName::Prop_LocaleName(const String& text) : PropertyString(u"LocaleName", text) {}

Prop_LinkName::Prop_LinkName(const char16_t* text) : PropertyString(u"LINK_NAME", TextOf(text)) {}
Prop_LinkName::Prop_LinkName(const String& text) : PropertyString(u"LINK_NAME", text) {}

Prop_Method::Prop_Method(const String& text, u32 language) : PropertyString(u"METHOD_TEXT", text), mLanguage(language) {}
Prop_Method::Prop_Method(const char16_t* text, u32 language)
    : PropertyString(u"METHOD_TEXT", TextOf(text)), mLanguage(language) {}

// ---------------------------------------------------------------- builders

namespace {
smart_ptr<I_PropertyContainer> NewContainer() { return smart_ptr<I_PropertyContainer>(new PropertyContainer()); }

// The four export properties, for every kind of text the named properties take.
template <class Text>
smart_ptr<I_PropertyContainer> ExportProperties(Text fieldDelimiter, Text recordDelimiter, bool hasColumnHeader,
                                                Text encoding) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_FieldDelimiter(fieldDelimiter)));
    c->Add(smart_ptr<I_Property>(new Prop_RecordDelimiter(recordDelimiter)));
    c->Add(smart_ptr<I_Property>(new Prop_HasColumnHeader(hasColumnHeader)));
    c->Add(smart_ptr<I_Property>(new Prop_Encoding_Export(encoding)));
    return c;
}

// A link on values: keys, pointers and the two rules, for one field or a list of them.
template <class KeyProp, class PtrProp, class Fields>
smart_ptr<I_PropertyContainer> LinkProperties(Fields keys, Fields ptrs, EOnDeletion onDeletion, EOnUpdate onUpdate) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new KeyProp(keys)));
    c->Add(smart_ptr<I_Property>(new PtrProp(ptrs)));
    c->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    c->Add(smart_ptr<I_Property>(new Prop_OnUpdate(onUpdate)));
    return c;
}
}  // namespace

smart_ptr<I_PropertyContainer> Create_Export_Properties(const String& fieldDelimiter, const String& recordDelimiter,
                                                        bool hasColumnHeader, const String& encoding) {
    return ExportProperties<const String&>(fieldDelimiter, recordDelimiter, hasColumnHeader, encoding);
}

smart_ptr<I_PropertyContainer> Create_Export_Properties(const char16_t* fieldDelimiter,
                                                        const char16_t* recordDelimiter, bool hasColumnHeader,
                                                        const char16_t* encoding) {
    return ExportProperties(fieldDelimiter, recordDelimiter, hasColumnHeader, encoding);
}

smart_ptr<I_PropertyContainer> Create_Export_PropertiesA(const char* fieldDelimiter, const char* recordDelimiter,
                                                         bool hasColumnHeader, const char* encoding) {
    return ExportProperties(fieldDelimiter, recordDelimiter, hasColumnHeader, encoding);
}

smart_ptr<I_PropertyContainer> Create_Link_On_Value_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                               EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return LinkProperties<Prop_Key, Prop_Ptr>(key, ptr, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_Link_On_Values_N_Properties(smart_ptr<FieldArray> keys,
                                                                  smart_ptr<FieldArray> ptrs,
                                                                  EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return LinkProperties<Prop_RDB_Keys, Prop_RDB_Ptrs>(keys, ptrs, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<I_Field> key, smart_ptr<I_Field> ptr,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return Create_Link_On_Value_Properties(key, ptr, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_ForeignKey_Properties(smart_ptr<FieldArray> keys, smart_ptr<FieldArray> ptrs,
                                                            EOnDeletion onDeletion, EOnUpdate onUpdate) {
    return Create_Link_On_Values_N_Properties(keys, ptrs, onDeletion, onUpdate);
}

smart_ptr<I_PropertyContainer> Create_Binary_Link_Properties(smart_ptr<I_Table> left, smart_ptr<I_Table> right,
                                                             u16 leftType, u16 rightType, EOnDeletion onDeletion,
                                                             EStorageType storage, ELinkStorageKind kind) {
    auto c = NewContainer();
    c->Add(smart_ptr<I_Property>(new Prop_LeftTable(left)));
    c->Add(smart_ptr<I_Property>(new Prop_RightTable(right)));
    c->Add(smart_ptr<I_Property>(new PropertyLong(u"LeftType", leftType)));
    c->Add(smart_ptr<I_Property>(new PropertyLong(u"RightType", rightType)));
    c->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    c->Add(smart_ptr<I_Property>(new PropertyLong(u"StorageType", static_cast<i32>(storage))));
    c->Add(smart_ptr<I_Property>(new PropertyLong(u"StorageKind", static_cast<i32>(kind))));
    return c;
}

}  // namespace brik
