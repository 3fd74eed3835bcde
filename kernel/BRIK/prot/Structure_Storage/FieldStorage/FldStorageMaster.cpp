#include "Structure_Storage/FieldStorage/FldStorageMaster.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Sets/BitSet.h"
#include "Values/I_Value.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

char* Bytes(I_Value* value) { return const_cast<char*>(value->begin()); }

u64 SlotOffset(REC_ID r, u32 size) { return u64(r - 1) * size; }

// Reads count bytes at offset into buffer; what lies past the file's end reads as zeros.
void ReadSlot(LogicalFile_Imp* file, char* buffer, u64 offset, u32 count) {
    const u32 got = file->Read(buffer, offset, count);
    if (got < count) std::memset(buffer + got, 0, count - got);
}

}  // namespace

// ---------------------------------------------------------------- file policies

u32 policyFileYes::Read(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    if (size == 0) return 0;
    LogicalFile_Imp* file = storage.get_ValueFile();
    ReadSlot(file, Bytes(value), SlotOffset(r, size), size);
    if (file->get_NeedByteSwap()) value->SwapBytes();
    return size;
}

u32 policyFileYes::Write(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    if (size == 0) return 0;
    LogicalFile_Imp* file = storage.get_ValueFile();
    if (file->get_NeedByteSwap()) {
        smart_ptr<I_Value> swapped = value->Clone(true);
        swapped->SwapBytes();
        file->Write(swapped->begin(), SlotOffset(r, size), size);
    } else {
        file->Write(value->begin(), SlotOffset(r, size), size);
    }
    return size;
}

u32 policyFileYes_Len2::Read(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    LogicalFile_Imp* file = storage.get_ValueFile();
    const u64 at = SlotOffset(r, size);
    const u16 length = file->Read_ushort(at);
    if (size < 2 || length > size - 2) {
        const String name = storage.get_Field()->get_Name();
        const String rec(std::to_string(r).c_str());
        const String len(std::to_string(length).c_str());
        ThrowInternalError(ERR_INTERNAL_FIELD_WRONG_LENGTH,
                           "sources\\ZKernel/BRIK/prot/Structure_Storage/FieldStorage/BRIK_FldStorage_Policy",
                           "brik::policyFileYes_Len2::Read", 177, name.c_str(), rec.c_str(), len.c_str());
    }
    value->put_ByteLength(length);
    if (length) ReadSlot(file, Bytes(value), at + 2, length);
    return size;
}

u32 policyFileYes_Len2::Write(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    if (size < 2) return size;
    LogicalFile_Imp* file = storage.get_ValueFile();
    const u64 at = SlotOffset(r, size);
    file->Write_ushort(at, static_cast<u16>(value->get_ByteLength()));
    file->Write(value->begin(), at + 2, size - 2);
    return size;
}

u32 policyFileYes_Str::Read(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    if (size == 0) return 0;
    ReadSlot(storage.get_ValueFile(), Bytes(value), SlotOffset(r, size), size);
    if (auto* text = dynamic_cast<Value_string*>(value)) text->LocateEnd();
    return size;
}

u32 policyFileYes_Str::Write(FldStorage& storage, REC_ID r, I_Value* value) {
    const u32 size = value->get_StorageSize();
    if (size == 0) return 0;
    storage.get_ValueFile()->Write(value->begin(), SlotOffset(r, size), size);
    return size;
}

// ---------------------------------------------------------------- the master

template <class F, class N, class M>
u32 FldStorageMaster_T<F, N, M>::Read(REC_ID r, I_Value* value) {
    if constexpr (std::is_same_v<M, policyMethodYes>) {
        if (I_Method* method = mStorage->get_Method()) method->CalcValue(r, value);
        return value->get_Length();
    } else {
        if constexpr (std::is_same_v<N, policyNullYes>) {
            FileOfBits* nulls = mStorage->get_NullsFile();
            if (nulls && nulls->get_Bit(r)) {
                value->put_IsNull(true);
                return value->get_StorageSize();
            }
        }
        value->put_IsNull(false);
        return F::Read(*mStorage, r, value);
    }
}

template <class F, class N, class M>
u32 FldStorageMaster_T<F, N, M>::Write(REC_ID r, I_Value* value) {
    if constexpr (std::is_same_v<M, policyMethodYes>) {
        return value->get_StorageSize();
    } else {
        if constexpr (std::is_same_v<N, policyNullYes>) {
            if (FileOfBits* nulls = mStorage->get_NullsFile()) nulls->put_Bit(r, value->get_IsNull());
        }
        return F::Write(*mStorage, r, value);
    }
}

template <class F, class N, class M>
smart_ptr<BitSet> FldStorageMaster_T<F, N, M>::FindNulls() {
    if constexpr (std::is_same_v<N, policyNullYes>) {
        const u32 physical = mStorage->get_TableStorage()->get_PhysicalRecordCount();
        FileOfBits* nulls = mStorage->get_NullsFile();
        smart_ptr<BitSet> bits = nulls ? nulls->ToBitSet() : nullptr;
        if (!bits) bits = smart_ptr<BitSet>(new BitSet(physical));
        bits->put_MaxValue(physical);
        return bits;
    } else {
        return nullptr;
    }
}

template class FldStorageMaster_T<policyFileNo, policyNullNo, policyMethodYes>;
template class FldStorageMaster_T<policyFileYes, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Str, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Len2, policyNullYes, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes, policyNullNo, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Str, policyNullNo, policyMethodNo>;
template class FldStorageMaster_T<policyFileYes_Len2, policyNullNo, policyMethodNo>;

// ---------------------------------------------------------------- factory

namespace {

bool In(u32 type, std::initializer_list<std::pair<u32, u32>> ranges) {
    for (const auto& [low, high] : ranges)
        if (type >= low && type <= high) return true;
    return false;
}

}  // namespace

I_FldStorageMaster* MakeFldStorageMaster(u32 valueType, bool nullable, bool isMethod, smart_ptr<I_FldStorage> storage) {
    auto* s = dynamic_cast<FldStorage*>(storage.get());
    const u32 t = valueType;
    if (isMethod) {
        if (In(t, {{2, 13}, {16, 22}, {24, 24}, {28, 29}, {33, 34}, {37, 40}})) return new Master_Method(s);
        return nullptr;
    }
    if (nullable) {
        if (t == kTypeString) return new Master_NullStr(s);
        if (t == kTypeFixedBinary) return new Master_NullLen2(s);
        if (In(t, {{2, 13}, {16, 18}, {20, 20}, {22, 22}, {30, 30}, {33, 34}, {37, 39}})) return new Master_Null(s);
        // BLOB-like fields keep their NULL state themselves.
        if (In(t, {{23, 25}, {40, 40}})) return new Master_Plain(s);
        return nullptr;
    }
    if (t == kTypeString) return new Master_PlainStr(s);
    if (t == kTypeFixedBinary) return new Master_PlainLen2(s);
    if (In(t, {{2, 13}, {16, 18}, {20, 20}, {22, 25}, {30, 31}, {33, 34}, {37, 40}})) return new Master_Plain(s);
    return nullptr;
}

}  // namespace brik
