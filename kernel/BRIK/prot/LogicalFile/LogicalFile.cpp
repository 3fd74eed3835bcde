#include "LogicalFile/LogicalFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_File_Embedded.h"
#include "LowLevel/Volume/VolumeOnFile/VolumeOnFile.h"

namespace brik {

namespace {

constexpr u32 kFillChunk = 4096;

inline u16 Swap(u16 v) { return __builtin_bswap16(v); }
inline u32 Swap(u32 v) { return __builtin_bswap32(v); }
inline u64 Swap(u64 v) { return __builtin_bswap64(v); }

// Integers of either sign are reversed through their unsigned form.
template <class T>
T SwapIf(bool swap, T v) {
    return swap ? static_cast<T>(Swap(static_cast<std::make_unsigned_t<T>>(v))) : v;
}

}  // namespace

LogicalFile_Imp::LogicalFile_Imp(smart_ptr<I_File> file, u32 iteratorKind) : mFile(std::move(file)) {
    if (!mFile) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "logical file without a storage file");
    mIterator = MakeFileIterator(mFile, iteratorKind);
    if (!mIterator) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "no file iterator of that kind");
}

LogicalFile_Imp::~LogicalFile_Imp() {
    mIterator = nullptr;
    mFile = nullptr;
}

// ---------------------------------------------------------------- forwarded

bool LogicalFile_Imp::get_Exists() const { return mFile->get_Exists(); }
bool LogicalFile_Imp::get_IsOpen() const { return mFile->get_IsOpen(); }
bool LogicalFile_Imp::get_IsReadOnly() const { return mFile->get_IsReadOnly(); }
void LogicalFile_Imp::put_IsReadOnly(bool readOnly) { mFile->put_IsReadOnly(readOnly); }
u64 LogicalFile_Imp::get_Size() const { return mFile->get_Size(); }
void LogicalFile_Imp::ThrowOut() { mFile->ThrowOut(); }
u64 LogicalFile_Imp::get_Length() const { return mFile->get_Length(); }
bool LogicalFile_Imp::get_IsEmpty() const { return mFile->get_IsEmpty(); }

// ---------------------------------------------------------------- own

void LogicalFile_Imp::Create() {
    mFile->Create();
    if (auto* embedded = QueryInterfaceAs<I_File_Embedded>(mFile.get(), iid::I_File_Embedded)) {
        if (I_Volume* volume = embedded->get_Volume()) mNeedByteSwap = volume->get_NeedByteSwap();
    }
}

void LogicalFile_Imp::Open() {
    mFile->Open();
    if (auto* embedded = QueryInterfaceAs<I_File_Embedded>(mFile.get(), iid::I_File_Embedded))
        mNeedByteSwap = embedded->get_NeedByteSwap();
}

void LogicalFile_Imp::Close() {
    mIterator->Flush();
    mIterator->ReleasePage();
    mFile->Close();
}

void LogicalFile_Imp::Flush() { mIterator->Flush(); }

void LogicalFile_Imp::put_Length(u64 length, bool physically) {
    // The iterator first, so a cached iterator drops pages past the new end before the file shrinks.
    mIterator->put_Length(length);
    mFile->put_Length(length, physically);
}

smart_ptr<I_File> LogicalFile_Imp::get_FileStorage() const { return mFile; }
smart_ptr<I_FileIterator> LogicalFile_Imp::get_FileIterator() const { return mIterator; }

void LogicalFile_Imp::put_FileIterator(smart_ptr<I_FileIterator> iterator) {
    if (!iterator) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "logical file given a null iterator");
    mIterator = std::move(iterator);
}

bool LogicalFile_Imp::get_NeedByteSwap() const { return mNeedByteSwap; }

u32 LogicalFile_Imp::Read(char* buffer, u64 offset, u32 count) {
    mIterator->put_Position(offset);
    return mIterator->Read(buffer, count);
}

u32 LogicalFile_Imp::Write(const char* buffer, u64 offset, u32 count) {
    mIterator->put_Position(offset);
    return mIterator->Write(buffer, count);
}

void LogicalFile_Imp::FillBy(u64 offset, u64 count, u8 value) {
    if (count == 0) return;
    const u32 chunk = static_cast<u32>(std::min<u64>(count, kFillChunk));
    std::vector<char> buffer(chunk, value ? '\xFF' : '\0');
    while (count > 0) {
        const u32 n = static_cast<u32>(std::min<u64>(count, chunk));
        mIterator->put_Position(offset);
        mIterator->Write(buffer.data(), n);
        offset += n;
        count -= n;
    }
}

// ---------------------------------------------------------------- typed reads

void LogicalFile_Imp::ReadSwapped(u64 offset, void* out, u32 width) {
    // Zeroed first: a read that ends at the file's end leaves no stale bytes in the value.
    char bytes[8] = {};
    mIterator->put_Position(offset);
    mIterator->Read(bytes, width);
    if (mNeedByteSwap) std::reverse(bytes, bytes + width);
    std::memcpy(out, bytes, width);
}

i8 LogicalFile_Imp::Read_char(u64 offset) { return static_cast<i8>(Read_uchar(offset)); }

u8 LogicalFile_Imp::Read_uchar(u64 offset) { return ReadUnsigned<u8>(offset); }

i16 LogicalFile_Imp::Read_short(u64 offset) { return static_cast<i16>(Read_ushort(offset)); }

u16 LogicalFile_Imp::Read_ushort(u64 offset) { return ReadUnsigned<u16>(offset); }

i32 LogicalFile_Imp::Read_long(u64 offset) { return static_cast<i32>(Read_ulong(offset)); }

u32 LogicalFile_Imp::Read_ulong(u64 offset) { return ReadUnsigned<u32>(offset); }

i64 LogicalFile_Imp::Read_llong(u64 offset) { return static_cast<i64>(Read_ullong(offset)); }

u64 LogicalFile_Imp::Read_ullong(u64 offset) { return ReadUnsigned<u64>(offset); }

float LogicalFile_Imp::Read_float(u64 offset) { return std::bit_cast<float>(Read_ulong(offset)); }
double LogicalFile_Imp::Read_double(u64 offset) { return std::bit_cast<double>(Read_ullong(offset)); }

// ---------------------------------------------------------------- typed writes

void LogicalFile_Imp::Write_char(u64 offset, i8 value) {
    mIterator->put_Position(offset);
    mIterator->Write_char(value);
}

void LogicalFile_Imp::Write_uchar(u64 offset, u8 value) {
    mIterator->put_Position(offset);
    mIterator->Write_uchar(value);
}

void LogicalFile_Imp::Write_short(u64 offset, i16 value) {
    mIterator->put_Position(offset);
    mIterator->Write_short(SwapIf(mNeedByteSwap, value));
}

void LogicalFile_Imp::Write_ushort(u64 offset, u16 value) {
    mIterator->put_Position(offset);
    mIterator->Write_ushort(SwapIf(mNeedByteSwap, value));
}

void LogicalFile_Imp::Write_long(u64 offset, i32 value) {
    mIterator->put_Position(offset);
    mIterator->Write_long(SwapIf(mNeedByteSwap, value));
}

void LogicalFile_Imp::Write_ulong(u64 offset, u32 value) {
    mIterator->put_Position(offset);
    mIterator->Write_ulong(SwapIf(mNeedByteSwap, value));
}

void LogicalFile_Imp::Write_llong(u64 offset, i64 value) {
    mIterator->put_Position(offset);
    mIterator->Write_llong(SwapIf(mNeedByteSwap, value));
}

void LogicalFile_Imp::Write_ullong(u64 offset, u64 value) {
    mIterator->put_Position(offset);
    mIterator->Write_ullong(SwapIf(mNeedByteSwap, value));
}

// A reversed float or double is no longer a number (it may read as a signalling NaN), so the
// reversed bits travel as an integer of the same width.
void LogicalFile_Imp::Write_float(u64 offset, float value) {
    mIterator->put_Position(offset);
    if (mNeedByteSwap)
        mIterator->Write_ulong(Swap(std::bit_cast<u32>(value)));
    else
        mIterator->Write_float(value);
}

void LogicalFile_Imp::Write_double(u64 offset, double value) {
    mIterator->put_Position(offset);
    if (mNeedByteSwap)
        mIterator->Write_ullong(Swap(std::bit_cast<u64>(value)));
    else
        mIterator->Write_double(value);
}

// ---------------------------------------------------------------- factory

LogicalFile_Imp* MakeLogicalFileOnRAM(smart_ptr<I_File> file) {
    if (!file) return nullptr;
    return new LogicalFile_Imp(std::move(file), 1);
}

}  // namespace brik
