// Enumerations shared by the whole system; their numbers travel in properties and on the wire.
#pragma once

#include "Base/Types.h"

namespace brik {

enum EStorageType : u32 { kStorage_Default = 0, kStorage_Disk = 1, kStorage_RAM = 2 };

// Which parts of a database (description, data, BLOBs, indexes) share a volume file; an
// underscore separates parts in different files.
enum DbMode : u32 {
    kDscDatBlbInd = 1,
    kDsc_DatBlbInd = 2,
    kDsc_DatBlb_Ind = 3,
    kDsc_Dat_Blb_Ind = 4,
    kDscDatBlb_Ind = 5,
    kDscDat_Blb_Ind = 6,
    kDscDatInd_Blb = 7,
    kDsc_DatInd_Blb = 8
};

// What happens to the records that point at a deleted or changed record.
enum EOnDeletion : u32 { kOnDelete_SetNull = 1, kOnDelete_Cascade = 2, kOnDelete_Restrict = 3, kOnDelete_Default = 4 };
enum EOnUpdate : u32 { kOnUpdate_SetNull = 1, kOnUpdate_Cascade = 2, kOnUpdate_Restrict = 3, kOnUpdate_Default = 4 };

// 0: none written, 1 DEFAULT, 2 HASH.
enum EIndexType : u32 { kIndexType_None = 0, kIndexType_Default = 1, kIndexType_Hash = 2 };

// 0: an ordinary link, 1: a system link.
enum ELinkStorageKind : u32 { kLinkStorage_Ordinary = 0, kLinkStorage_System = 1 };

enum ETableKind : u32 { kTblPermanent = 0, kTblTemporary = 1, kTblSystem = 2, kTblResultTable = 3 };

enum ELinkKind : u32 {
    kObjectPtr = 0,
    kObjectsPtr = 1,
    kBinaryLink = 2,
    kRdbLink = 3,
    kPredicateLink = 4,
    kBinaryWithOrderLink = 5
};

}  // namespace brik

namespace brik {

// The category of a schema type.
enum TYPE_CATEGORY : u32 {
    zcUnknownType = 0,
    zcIntegerType = 1,
    zcUIntegerType = 2,
    zcRealType = 3,
    zcStringType = 4,
    zcDateType = 5,
    zcTimeType = 6,
    zcDateTimeType = 7,
    zcBinaryType = 8,
    zcScalarType = 9,
    zcCompositeType = 10,
    zcEnumeratedType = 11,
    zcMoneyType = 12,
    zcCollectionType = 13
};

// The language of a stored procedure or function.
enum SP_Language : u32 { kSP_SQL = 0, kSP_Python = 1, kSP_JS = 2, kSP_Extension = 3, kSP_Builtin = 4 };

}  // namespace brik
