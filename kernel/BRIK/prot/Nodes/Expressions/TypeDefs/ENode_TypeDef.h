// A declared type of SQL code: a variable or parameter declaration, a CAST target, CREATE TYPE
// with its attributes, an enumeration with its identifiers per language. A user type is resolved
// against the database when the node is prepared; variables make their value holders from it.
#pragma once

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"

namespace brik {

class ENode_TypeDef;
using TypeDefList = ArrayOfSmartPtrs<smart_ptr<ENode_TypeDef>>;
using EnumIdents = ArrayOfPtrs<String*>;

class ENode_TypeDef : public ENode {
  public:
    ENode_TypeDef();
    // Copies the declaration; the extra node stays behind and the attributes go through the
    // running clone, so a list reached twice is copied once.
    ENode_TypeDef(const ENode_TypeDef& other);

    smart_ptr<I_Node> Clone() const override;
    void Dump(I_OStream& out) const override;

    i32 get_Level() override;
    // Resolves a user type (data type 100) to Enum8 or Enum16 and binds the type.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;

    void AddAttribute(smart_ptr<ENode_TypeDef> attribute);
    // An empty locale replaces the default identifiers; a locale given twice: xTypeError 0x96513.
    void AddLocaleIdents(const String& locale, smart_ptr<EnumIdents> identifiers);
    // 1 to 128 units, none of : , " \ ' (xValueError 0x62509), no two equal (xDBError 0x51508).
    void ValidateEnumIdents(smart_ptr<EnumIdents> identifiers) const;

    i32 mDataType = 0;
    String mTypeName;
    u32 mLength = 0;
    u16 mPrecision = 0;
    u16 mScale = 0;
    u32 mTimeZone = 0;
    // Not 0: an array of the data type.
    u32 mArrayItemsCount = 0;
    String mUserTypeName;
    smart_ptr<I_Node> mExtraNode;
    smart_ptr<TypeDefList> mAttributes;
    // 0 unless an enumeration: the largest identifier count its storage allows.
    u16 mEnumWidth = 0;
    smart_ptr<EnumIdents> mEnumIdents;
    smart_ptr<ArrayOfClasses<String>> mLocaleNames;
    // Parallel to mLocaleNames.
    smart_ptr<StringPtrArrays> mLocaleIdents;
};

}  // namespace brik
