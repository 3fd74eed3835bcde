#include "Structure/Factories/FieldValueCopy.h"

#include <cstring>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_FldBlob.h"
#include "Interfaces/I_FldObjectPtr.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

I_TableStorage* StorageOf(const I_FieldEx* field) {
    I_Table* table = field->get_Table();
    I_TableStorage* storage = table ? table->get_TableStorage() : nullptr;
    if (!storage) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field copy without a table storage");
    return storage;
}

I_FldBlob* BlobOf(I_FieldEx* field) {
    auto* blob = QueryInterfaceAs<I_FldBlob>(field, iid::I_FldBlob);
    if (!blob) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB copy of a field without BLOB data");
    return blob;
}

// Up to 256 bytes in place; larger contents in one heap buffer that grows to the largest met.
class ByteBuffer {
  public:
    char* Room(u32 size) {
        if (size <= sizeof(mFixed)) return mFixed;
        if (mHeap.size() < size) mHeap.resize(size);
        return mHeap.data();
    }

  private:
    char mFixed[256];
    std::vector<char> mHeap;
};

// The source's BLOB data of the loaded record into the buffer; the byte count read.
u32 ReadBlob(I_FldBlob* blob, ByteBuffer& buffer, char*& data) {
    const u32 size = blob->get_DataSize();
    data = buffer.Room(size);
    return size == 0 ? 0 : blob->ReadData(data, size);
}

void Finish(I_FieldEx* target, REC_ID r) {
    target->StoreValue(r);
    target->put_IsDirty(false);
}

}  // namespace

bool IsBlobLikeType(u32 type) { return type == 23 || type == 25 || type == 26 || type == 27; }

void CopyFieldValues(I_FieldEx* target, I_FieldEx* source) {
    if (!target || !source) throw xFieldError(ERR_FIELD_NOT_FOUND);
    const bool fromBlob = IsBlobLikeType(source->get_Type());
    const bool toBlob = IsBlobLikeType(target->get_Type());
    if (fromBlob && toBlob) return CopyBlobToBlob(target, source);
    if (fromBlob) return CopyBlobIntoValues(target, source);
    if (toBlob) return CopyValuesIntoBlob(target, source);

    const u32 count = StorageOf(source)->get_PhysicalRecordCount();
    smart_ptr<I_Value> read = source->get_Value()->Clone(false);
    smart_ptr<I_Value> written = target->get_Value()->Clone(false);
    auto* pointer = QueryInterfaceAs<I_FldObjectPtr>(target, iid::I_FldObjectPtr);
    smart_ptr<I_Table> pointed = pointer ? pointer->get_Target() : nullptr;
    I_TableStorage* pointedStorage = pointed ? pointed->get_TableStorage() : nullptr;
    for (REC_ID r = 1; r <= count; ++r) {
        target->SetBlank(kForAdd);
        source->ReadValue(r, read.get());
        if (pointedStorage && !read->get_IsNull()) {
            const u32 b = read->get_ULong();
            if (b != 0 && !pointedStorage->get_RecordExists(b)) read->put_IsNull(true);
        }
        if (read->get_IsNull()) written->put_IsNull(true);
        else written->Assign(*read);
        target->WriteValue(r, written.get());
        target->put_IsDirty(false);
    }
}

void CopyValuesIntoBlob(I_FieldEx* target, I_FieldEx* source) {
    I_TableStorage* storage = StorageOf(source);
    I_FldBlob* blob = BlobOf(target);
    const u32 count = storage->get_PhysicalRecordCount();
    smart_ptr<I_Value> read = source->get_Value()->Clone(false);
    ByteBuffer buffer;
    for (REC_ID r = 1; r <= count; ++r) {
        target->SetBlank(kForAdd);
        if (storage->get_RecordExists(r)) {
            source->ReadValue(r, read.get());
            if (!read->get_IsNull()) {
                const u32 size = read->get_BinaryRepresentationByteLength();
                char* data = buffer.Room(size);
                read->ToBinaryRepresentation(data);
                blob->WriteData(data, size);
            }
        }
        Finish(target, r);
    }
}

void CopyBlobIntoValues(I_FieldEx* target, I_FieldEx* source) {
    I_TableStorage* storage = StorageOf(source);
    const u32 count = storage->get_PhysicalRecordCount();
    smart_ptr<I_Value> written = target->get_Value()->Clone(false);
    const bool pointer = QueryInterfaceAs<I_FldObjectPtr>(target, iid::I_FldObjectPtr) != nullptr;
    I_FldBlob* blob = pointer ? nullptr : BlobOf(source);
    ByteBuffer buffer;
    for (REC_ID r = 1; r <= count; ++r) {
        target->SetBlank(kForAdd);
        written->put_IsNull(true);
        if (blob && storage->get_RecordExists(r)) {
            source->LoadValue(r);
            if (!source->get_IsNull()) {
                char* data = nullptr;
                const u32 size = ReadBlob(blob, buffer, data);
                written->put_String(data, data + size);
            }
        }
        target->WriteValue(r, written.get());
        target->put_IsDirty(false);
    }
}

void CopyBlobToBlob(I_FieldEx* target, I_FieldEx* source) {
    I_TableStorage* storage = StorageOf(source);
    I_FldBlob* from = BlobOf(source);
    I_FldBlob* to = BlobOf(target);
    const u32 count = storage->get_PhysicalRecordCount();
    ByteBuffer buffer;
    for (REC_ID r = 1; r <= count; ++r) {
        target->SetBlank(kForAdd);
        if (storage->get_RecordExists(r)) {
            source->LoadValue(r);
            if (!source->get_IsNull()) {
                char* data = nullptr;
                const u32 size = ReadBlob(from, buffer, data);
                to->WriteData(data, size);
            }
        }
        Finish(target, r);
    }
}

}  // namespace brik
