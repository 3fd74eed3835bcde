// A node of an expression tree (interface 552): the operations every expression family shares.
// Getters take a record id (0: the value the node holds, or its table's current record) and set
// the null flag that the caller reads right after with get_IsNull.
#pragma once

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Collator;
struct I_Field;
struct I_Node;
struct I_PropertyContainer;
struct I_Sequence;
struct I_Set;
struct I_Table;
struct I_Value;
struct I_ValueVariant;
struct DTFormat;
struct Environment;
class ENode_Array;
class Range;

// What a node's value is (get_Type).
enum EExprType : i32 {
    kExpr_NULL = 0,
    kExpr_INT = 1,
    kExpr_DOUBLE = 2,
    kExpr_STRING = 3,
    kExpr_DATETIME = 4,
    kExpr_DATE = 5,
    kExpr_TIME = 6,
    kExpr_POINTER = 7,
    kExpr_ENUM = 8,
    kExpr_MONEY = 9,
    kExpr_ARRAY = 10,
    kExpr_VARIANT = 11
};

// The family a node belongs to (get_Kind).
enum ENodeKind : i32 {
    kNode_General = 0,
    kNode_IntConst = 1,
    kNode_DoubleConst = 2,
    kNode_StringConst = 3,
    kNode_Func = 4,
    kNode_Field = 5,
    kNode_ArrayConst = 7,
    kNode_VariantConst = 8,
    kNode_FileBind = 9
};

// How often a node's value changes (get_Level); 4 means "evaluate once and keep it".
enum EDeterminism : i32 { kVolatile = 1, kStable = 2, kImmutable = 3, kConst = 4 };

enum ESpecialTag : i32 {
    kTag_None = 0,
    kTag_Left = 1,
    kTag_Right = 2,
    kTag_Locate = 3,
    kTag_PointedField = 4,
    kTag_NullLiteral = 5,
    kTag_Default = 6
};

// 1: the text length is cached per value; 2: recomputed on every request.
enum ELengthClass : i32 { kLength_Fixed = 1, kLength_Variable = 2 };

// Which tables of a join an expression reads.
struct JoinIndex {
    enum class Kind : u8 { SingleTable = 0, MultiTable = 1, NoTable = 2 };
    Kind kind = Kind::NoTable;
    // Position in the join's table list, from 1; 0 unless kind is SingleTable.
    u32 index = 0;

    bool operator==(const JoinIndex&) const = default;
};

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;
using RangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;
using SequenceArray = ArrayOfClasses<I_Sequence*>;

struct I_ENode : public virtual I_Unknown {
    // The copy of this node through I_Node::Clone, asked for this interface. Not virtual: families
    // replace I_Node::Clone, never this.
    smart_ptr<I_ENode> Clone() const;

    virtual i32 get_Kind() = 0;
    virtual i32 get_Type() = 0;
    virtual String get_TypeString() = 0;
    virtual i32 get_SpecialTag() = 0;
    virtual smart_ptr<I_Unknown> get_BoundObject() = 0;
    virtual i32 get_ValueType() = 0;
    virtual i32 get_ItemKind() = 0;
    virtual i32 get_ItemType() = 0;
    virtual String get_ItemTypeString() = 0;
    virtual i32 get_ItemValueType() = 0;
    virtual u32 get_ItemCount() = 0;
    virtual i32 get_Level() = 0;
    virtual bool get_IsNull() = 0;
    virtual bool get_IsIndirect() = 0;
    virtual bool get_IsFunction() = 0;
    virtual bool get_UsesFields() = 0;
    virtual bool get_IsLeaf() = 0;
    virtual u32 get_ChildCount() = 0;
    // Operand at a position counted from 1; borrowed; null when there is none.
    virtual I_ENode* get_Child(u32 position) = 0;
    virtual bool get_HasAggregate() = 0;
    virtual bool get_HasWindowFunction() = 0;
    virtual JoinIndex get_JoinIndex() = 0;
    virtual smart_ptr<I_Table> get_Table() = 0;
    virtual i32 get_DescTag() = 0;
    // Borrowed; null when the node has no date format.
    virtual const DTFormat* get_DateFormat() = 0;
    virtual void put_ReadMode(bool mode) = 0;
    virtual void put_ValueLoaded(bool loaded) = 0;
    virtual void EvaluateGroup(u32 first, u32 second) = 0;
    virtual void put_GroupSet(smart_ptr<I_Set> set) = 0;
    virtual void put_SecondGroupSet(smart_ptr<I_Set> set) = 0;
    virtual void put_GroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) = 0;
    virtual void put_SecondGroupValueAndSet(smart_ptr<I_Value> value, smart_ptr<I_Set> set) = 0;
    // One record id per table of a join, in join order.
    virtual void put_CurrentRecords(const REC_ID* records) = 0;
    virtual void put_StorageIndex(i32 index) = 0;

    virtual i32 get_Long(REC_ID record) = 0;
    virtual i64 get_LLong(REC_ID record) = 0;
    virtual double get_Double(REC_ID record) = 0;
    // Writes at most maxChars UTF-16 units and a zero; answers the zero's position, null when
    // the value is null.
    virtual char16_t* get_String(REC_ID record, char16_t* buffer, u32 maxChars) = 0;
    // maxChars -1: the whole text.
    virtual String get_String(REC_ID record, i32 maxChars) = 0;
    virtual smart_ptr<ENode_Array> get_Array(REC_ID record) = 0;
    virtual smart_ptr<I_ValueVariant> get_Variant(REC_ID record) = 0;
    // The node's own bytes (binary constants), else null. Borrowed.
    virtual const u8* get_Bytes() = 0;
    virtual void put_String(String text) = 0;
    virtual void put_Double(double value) = 0;
    virtual void put_LLong(i64 value) = 0;
    virtual void Assign(smart_ptr<I_ENode> source) = 0;
    virtual void SetNull() = 0;
    virtual void ReadRecord(REC_ID record) = 0;
    virtual i32 get_LengthClass() = 0;
    virtual void CalcLengthClass() = 0;
    // Units of the text form of the value.
    virtual u32 get_StringLength(REC_ID record) = 0;
    virtual u32 CalcStringLength(REC_ID record) = 0;
    virtual bool get_IsDirty() = 0;
    virtual bool UsesField(smart_ptr<I_Field> field) = 0;
    // VALUE_TYPE of a result column holding this expression; outLength gets a string's length.
    virtual i32 get_ColumnType(i32* outLength, I_PropertyContainer*& properties) = 0;
    virtual I_Field* FindSingleField() = 0;
    virtual I_Collator* get_Collator() = 0;
    virtual I_Field* get_SingleField() = 0;
    virtual void CollectSequences(smart_ptr<SequenceArray>& sequences) = 0;
    // Null when every record was locked, else a description of the one that could not be.
    virtual void* LockReadRecords(smart_ptr<I_Set> records, bool wait, u16 mode) = 0;
    virtual bool UnlockReadRecords(smart_ptr<I_Set> records, u16 mode) = 0;
    // Prepares the node once before evaluation; a non-null answer replaces the node.
    virtual smart_ptr<I_ENode> Preprocess(Environment& env) = 0;
    virtual smart_ptr<I_ENode> Preprocess_alg(Environment& env) = 0;
    virtual void RestoreField() = 0;
    virtual smart_ptr<I_ENode> Simplify() = 0;
    virtual bool AreFieldsIn(smart_ptr<FieldArray> fields) = 0;
    virtual void CollectFields(smart_ptr<FieldArray> fields) = 0;
    virtual String get_Description(i32 level) = 0;
    // Position of that very node among the operands, from 1; 0 when absent.
    virtual u32 IndexOfChild(smart_ptr<I_ENode> child) = 0;
    virtual void RemoveChild(smart_ptr<I_ENode> child) = 0;
    virtual void RemoveChildAt(u32 position) = 0;
    virtual void AddChild(smart_ptr<I_ENode> child) = 0;
    virtual void put_Child(u32 position, smart_ptr<I_ENode> child) = 0;
    virtual bool IsEqual(smart_ptr<I_ENode> other) = 0;
    virtual smart_ptr<RangeArray> get_Ranges() = 0;
    virtual smart_ptr<I_Value> get_Value() = 0;
};

// "INT", "DOUBLE", ...; empty for ENUM, VARIANT and unknown codes.
String GetExprTypeName(i32 type);
// Case-blind; every integer spelling is INT; unknown text gives 0.
i32 ParseExprTypeName(const String& name);

}  // namespace brik
