// The columns and rows of UNION, EXCEPT and INTERSECT: the result table's columns made from the
// two inputs' columns, the comparison of current rows (and of remembered ones) and the copy of
// rows into the result, BLOB data included.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Table.h"
#include "Values/I_Value.h"

namespace brik {

// One field or value per column, column i at entry i - 1.
using SetOpFields = ArrayOfSmartPtrs<smart_ptr<I_Field>>;
using SetOpValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

// What the row comparisons answer when nullIsUnknown finds a NULL.
inline constexpr int kCompareUnknown = -100;

// A field with BLOB-like data (BLOB, Picture, Sound ...): the BLOB face and a type other than Text.
bool IsBinaryBlobField(I_Field* field);

// Makes a column of the result for each column of the left table, of the common type of the two
// inputs' columns. A column where only one side is BLOB-like: xFieldError 0x80508 with its number.
u16 BuildSetOperationColumns(I_Table* left, I_Table* right, I_Table* result, SetOpFields& resultFields,
                             SetOpFields& leftFields, SetOpFields& rightFields);

// The first non-zero comparison of the columns' current values; 0 when all are equal.
int CompareFieldRows(const SetOpFields& fieldsA, const SetOpFields& fieldsB);
// 1 when values is empty; kCompareUnknown at a NULL on either side when nullIsUnknown.
int CompareFieldsWithValues(const SetOpFields& fields, const SetOpValues& values, bool nullIsUnknown);
int CompareValueRows(const SetOpValues& valuesA, const SetOpValues& valuesB, bool nullIsUnknown);

// Copies the current row into a new record of result and keeps copies of its values in lastValues.
void AppendRowRememberingValues(I_Table* result, const SetOpFields& sourceFields, const SetOpFields& resultFields,
                                SetOpValues& lastValues);
void AppendRow(I_Table* result, const SetOpFields& sourceFields, const SetOpFields& resultFields);
// Copies every record of source, the first count columns.
void AppendAllRows(I_Table* source, I_Table* result, const SetOpFields& sourceFields,
                   const SetOpFields& resultFields, u16 count);
// The data of a BLOB-like column (1-based); a NULL source writes nothing.
void CopyBlobValue(u16 column, const SetOpFields& sourceFields, const SetOpFields& destinationFields);

}  // namespace brik
