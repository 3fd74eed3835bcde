// The fixed item-description list: the vocabulary of object kinds and property names in which
// every schema object is stored. A row's number is the number callers address a kind (rows 0 to
// 21) or a property by; the same rows are stored in every database, so they never change.
#pragma once

#include "Values/I_Value.h"

namespace brik {

struct SchemaItemDescription {
    i32 id;             // negative, unique
    const char* name;
    VALUE_TYPE type;    // descriptive only: every value is stored as text
    u32 parentNumber;   // 1-based row of the kind a property belongs to; 0 for a kind row
};

inline constexpr u32 kSchemaItemCount = 201;

// The rows in row order.
const SchemaItemDescription* GetSchemaItemDescriptions();

// Kind rows.
namespace schema_kind {
inline constexpr i32 kDatabase = 0;
inline constexpr i32 kTable = 1;
inline constexpr i32 kField = 3;
inline constexpr i32 kLink = 4;
inline constexpr i32 kType = 6;
inline constexpr i32 kProcedure = 9;
inline constexpr i32 kIndex = 11;
inline constexpr i32 kConstraint = 12;
inline constexpr i32 kTrigger = 14;
inline constexpr i32 kView = 15;
inline constexpr i32 kIndexStyle = 16;
inline constexpr i32 kProperty = 17;
inline constexpr i32 kCompoundIndex = 18;
inline constexpr i32 kSequence = 19;
inline constexpr i32 kKeyValue = 20;
inline constexpr i32 kUDF_Aggr = 21;
}  // namespace schema_kind

// Property rows that the schema objects here read and write.
namespace schema_prop {
inline constexpr i32 kDbIsEncrypted = 39;
inline constexpr i32 kDbEncryptedExample = 40;
inline constexpr i32 kDbSchemaChangesCounter = 56;
inline constexpr i32 kTableIsEncrypted = 61;
inline constexpr i32 kTableEncryptedExample = 62;
inline constexpr i32 kFieldIsEncrypted = 91;
inline constexpr i32 kFieldEncryptedExample = 92;
inline constexpr i32 kProcName = 134;
inline constexpr i32 kProcID = 135;
inline constexpr i32 kProcText = 136;
inline constexpr i32 kProcLanguage = 137;
inline constexpr i32 kProcUDF = 138;
inline constexpr i32 kProcUDFResultLength = 139;
inline constexpr i32 kProcDeterministicLevel = 140;
inline constexpr i32 kPropertyName = 168;
inline constexpr i32 kPropertyType = 169;
inline constexpr i32 kPropertyValue = 170;
inline constexpr i32 kSequenceID = 175;
inline constexpr i32 kSequenceName = 176;
inline constexpr i32 kSequenceValue = 177;
inline constexpr i32 kSequenceMinValue = 178;
inline constexpr i32 kSequenceMaxValue = 179;
inline constexpr i32 kSequenceStartValue = 180;
inline constexpr i32 kSequenceIncrementValue = 181;
inline constexpr i32 kSequenceCycled = 182;
inline constexpr i32 kSequenceAutoDropped = 183;
}  // namespace schema_prop

}  // namespace brik
