// The field nodes by value type, and the one factory every field node comes from. The typed
// numeric nodes read the native value in place from the node's value buffer: they sit on the
// innermost path of every comparison over a numeric column.
#pragma once

#include <string>

#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"

namespace brik {

template <class T>
class ENode_TypeField : public ENode_Field {
  public:
    ENode_TypeField(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode);

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;

  private:
    // The native value at the start of the buffer's storage; the caller bound the node.
    T Native() const;
};

extern template class ENode_TypeField<bool>;
extern template class ENode_TypeField<unsigned char>;
extern template class ENode_TypeField<short int>;
extern template class ENode_TypeField<unsigned short int>;
extern template class ENode_TypeField<int>;
extern template class ENode_TypeField<unsigned int>;
extern template class ENode_TypeField<long long>;
extern template class ENode_TypeField<unsigned long long>;
extern template class ENode_TypeField<float>;
extern template class ENode_TypeField<double>;

// String, VarChar and binary columns: numbers parsed by the value class.
class ENode_StringField : public ENode_Field {
  public:
    using ENode_Field::ENode_Field;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
    I_Collator* get_Collator() override;
};

// Text columns: the length is recomputed on every request.
class ENode_TextField : public ENode_StringField {
  public:
    using ENode_StringField::ENode_StringField;

    void CalcLengthClass() override;
    u32 CalcStringLength(REC_ID record) override;
};

class ENode_MoneyField : public ENode_Field {
  public:
    using ENode_Field::ENode_Field;

    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;
    double get_Double(REC_ID record) override;
};

class ENode_ArrayField : public ENode_Field {
  public:
    using ENode_Field::ENode_Field;

    i32 get_ItemType() override;
    u32 get_ItemCount() override;
    char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) override;
    String get_String(REC_ID record, i32 maxChars) override;
    smart_ptr<ENode_Array> get_Array(REC_ID record) override;
};

// The node of the field's class (null for a null field). An OLD reference to a field of a type
// without a typed node (BLOB, Variant...) raises xFeatureError 0xA000.
smart_ptr<ENode_Field> CreateFieldNode(smart_ptr<ENode_Field_Desc> desc, I_Field* field, u32 mode);

// The UTF-8 bytes of a name as text.
String toString(const std::string& text);
// The same in a new object the caller owns.
String* toNewString(const std::string& text);

}  // namespace brik
