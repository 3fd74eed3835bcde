// BLOB-family fields on a table in memory: records added in the table's own order (values put
// while the buffer is on the previous record, then the new id), reads of the current value, and
// the segment file's deleted segments.
#pragma once

#include <string>

#include "../Typed/TypedFieldKit.h"
#include "Sets/BitSet.h"
#include "Structure/Fields/ZField_Blob.h"
#include "Structure_Storage/SegmentFile/SegmentFile.h"

namespace brik::test {

// A new record: fill puts the values first, then the record gets its id and is stored.
template <class Fill>
REC_ID AddRecordInOrder(Table& t, Fill&& fill) {
    fill();
    I_TableStorage* storage = t.get_TableStorage();
    const REC_ID r = storage->NewRecID();
    I_Record* record = t.get_RecordPtr();
    record->put_RecID(r);
    record->StoreValues();
    storage->MarkRecord(r);
    return r;
}

inline std::string BlobBytes(const ZBlob& f) {
    std::string bytes(f.get_DataSize(), '\0');
    if (!bytes.empty()) f.ReadData(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

inline void PutBlob(ZBlob& f, const std::string& bytes) { f.WriteData(bytes.data(), static_cast<u32>(bytes.size())); }

// Segments in the deleted list.
inline u32 DeletedCount(ZBlob& f) {
    SegmentFile* file = f.get_SegmentFile();
    if (!file) return 0;
    file->LoadHeader();
    smart_ptr<BitSet> deleted = file->get_DeletedSegments();
    return deleted->get_Count();
}

inline std::string Pattern(size_t n, u32 seed) {
    std::string s(n, '\0');
    u32 x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Compressible but not trivial: runs of a few letters.
        s[i] = static_cast<char>('a' + ((x >> 16) % 4));
    }
    return s;
}

// Long values made of one block over and over: quick to deflate, still not all one byte.
inline std::string Repeated(size_t n, u32 seed) {
    const std::string block = Pattern(4093, seed);
    std::string s;
    s.reserve(n);
    while (s.size() + block.size() <= n) s += block;
    s += block.substr(0, n - s.size());
    return s;
}

// A table in memory with one BLOB-family field "b" of the given class; the kernel runs for the
// whole program (BlobKernel.cpp).
template <class F = ZBlob>
class BlobTable {
  public:
    explicit BlobTable(u32 type = 23, u16 flags = 0, smart_ptr<I_PropertyContainer> props = nullptr,
                       const char* name = "t")
        : db(new TypedTestDatabase()) {
        table = MakeMemoryTable(db.get(), name, 3);
        field = MakeTyped(smart_ptr<F>(new F(String("b"))), *table, type, flags, props);
    }
    ~BlobTable() {
        field = nullptr;
        table = nullptr;
    }
    BlobTable(const BlobTable&) = delete;
    BlobTable& operator=(const BlobTable&) = delete;
    smart_ptr<TypedTestDatabase> db;
    smart_ptr<Table> table;
    REC_ID Add(const std::string& bytes) {
        return AddRecordInOrder(*table, [&] { PutBlob(*field, bytes); });
    }
    void Go(REC_ID r) { ASSERT_TRUE(table->put_RecID(r)); }
    smart_ptr<F> field;
};

}  // namespace brik::test
