// A node of a compiled expression tree (interface id 552); its operations come with the
// expression layer. The readings below are what the value copiers use; until the expression
// layer provides them they report "not available".
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

struct I_ValueVariant;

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

struct I_ENode : public I_Unknown {
    // EExprType of the node's value.
    virtual i32 get_Type() const { throw xFeatureError(0xA000, "I_ENode::get_Type is not available"); }
    // VALUE_TYPE of the node's value.
    virtual i32 get_ValueType() const {
        throw xFeatureError(0xA000, "I_ENode::get_ValueType is not available");
    }
    // Null flag of the last reading.
    virtual bool get_IsNull() const { throw xFeatureError(0xA000, "I_ENode::get_IsNull is not available"); }

    // Readings for a record (0: the value the node holds or its table's current record).
    virtual i32 get_Long(REC_ID) { throw xFeatureError(0xA000, "I_ENode::get_Long is not available"); }
    virtual i64 get_LLong(REC_ID) { throw xFeatureError(0xA000, "I_ENode::get_LLong is not available"); }
    virtual double get_Double(REC_ID) {
        throw xFeatureError(0xA000, "I_ENode::get_Double is not available");
    }
    // At most maxChars units and a zero; answers the zero's position, null when the value is null.
    virtual char16_t* get_String(REC_ID, char16_t*, u32) {
        throw xFeatureError(0xA000, "I_ENode::get_String is not available");
    }
    virtual String get_String(REC_ID, i32) {
        throw xFeatureError(0xA000, "I_ENode::get_String is not available");
    }
    virtual smart_ptr<I_ValueVariant> get_Variant(REC_ID) {
        throw xFeatureError(0xA000, "I_ENode::get_Variant is not available");
    }
    // The node's own bytes (binary constants), else null. Borrowed.
    virtual const u8* get_Bytes() const { return nullptr; }
    // Units of the text form (bytes for binary values).
    virtual u32 get_StringLength(REC_ID) {
        throw xFeatureError(0xA000, "I_ENode::get_StringLength is not available");
    }
};

}  // namespace brik
