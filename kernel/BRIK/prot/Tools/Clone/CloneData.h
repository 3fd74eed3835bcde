// The data side of a database clone: records of the tables (renumbered), key-value contents, pairs
// of binary links, the rewrite of pointer fields through the temporary fields (TmpFields.h), and
// the record-level copy that CREATE TABLE ... AS SELECT shares.
//
// Copying is best effort: a value, record, link pair or key-value pair that fails is skipped (and
// logged when warnings are on), and counted in CloneLosses so that the caller can refuse to report
// success over a clone that lost data. Text with characters the target's storage encoding cannot
// hold is stored with the encoding's substitutes and counted the same way.
#pragma once

#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/smart_ptr.h"
#include "Base/Types.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

struct I_Database;
struct I_KeyValue;
struct I_Table;

// What a copy skipped: values, records, link pairs and key-value pairs.
struct CloneLosses {
    u64 skipped = 0;
};

// Source position i (1-based) at entry i - 1: the target field at that position, or its companion
// (its temporary pointer field); then the target's temporary key field when it has one.
using CloneFieldMap = ArrayOfSmartPtrs<I_FieldEx>;

// Data phase: a first pass over the system tables, a second (copyData) over the permanent tables;
// each target table is the target's table of the same name. When it throws, every switch it turned
// (reference checks, primary-key and unique constraints, BLOB bulk mode) of both passes is back on
// first.
void CopyCloneData(I_Database* source, I_Database* target, bool copyData, CloneLosses& losses);

// The pairs of one store, in the store's order, inserted into the other.
void CopyKeyValuePairs(I_KeyValue* source, I_KeyValue* target, CloneLosses& losses);
// Every database-level store of the source that is not temporary into the target's store of the
// same name; then the target's Flush.
void CopyDatabaseKeyValueContents(I_Database* source, I_Database* target, CloneLosses& losses);

// The field map of a source and a target table whose fields stand in the same order.
smart_ptr<CloneFieldMap> MakeCloneFieldMap(I_Table* source, I_Table* target);
// Fills the target's record buffer from one source record: recID, or the source's current record
// with 0. A failing value is skipped (counted when losses is given). With losses, text whose
// characters the target's storage encoding cannot all hold counts as a lost value too (it stays in
// the buffer, as the record's write will convert it).
void CopyRecordValues(I_Table* source, const CloneFieldMap& map, REC_ID recID, CloneLosses* losses = nullptr);
// One field's value of record recID (type: the target's value type); BLOB-kind values move as their
// stored bytes. A failure is logged (warnings on), counted, and swallowed; answers false then. With
// losses, text the target's storage encoding cannot hold whole is such a failure (code 0x2C000),
// though the value is kept.
bool CloneFieldValue(u32 type, I_Field* source, I_FieldEx* target, REC_ID recID, CloneLosses* losses = nullptr);

}  // namespace brik
