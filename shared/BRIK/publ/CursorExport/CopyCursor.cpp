#include "CursorExport/CopyCursor.h"

#include <vector>

#include "Base/InterfaceIds.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_FldBlob.h"
#include "Properties/Properties.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kForUpdate = 2;
constexpr u32 kTableMadeByCopy = 1;

bool IsBlobColumn(u32 type) {
    return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

I_FldBlob* BlobFace(I_Field* field) {
    I_FldBlob* blob = QueryInterfaceAs<I_FldBlob>(field, iid::I_FldBlob);
    if (!blob) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_FldBlob");
    return blob;
}

void CloneBlob(I_Field& source, I_Field& target) {
    smart_ptr<I_Value> value = source.get_Value();
    if (value && value->get_IsNull()) return;
    I_FldBlob* from = BlobFace(&source);
    I_FldBlob* to = BlobFace(&target);
    const u32 size = from->get_DataSize();
    char local[256];
    std::vector<char> heap;
    char* data = local;
    if (size > sizeof local) {
        heap.resize(size);
        data = heap.data();
    }
    const u32 got = size ? from->ReadData(data, size) : 0;
    to->WriteData(data, got < size ? got : size);
}

// The new table's fields, in the cursor's order.
void CopyFields(I_Table& source, I_Table& target) {
    const u16 count = source.get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = source.get_Field(i);
        if (!field)
            throw xInternalError(xInternalError::kDefaultCode,
                                 "CopyCursorToNewTable: a field position below the count is empty");
        const bool nullable = field->get_Nullable();
        const u32 type = field->get_Type();
        smart_ptr<I_PropertyContainer> properties = field->get_Properties();
        // A computed field becomes a stored one holding the computed values.
        if (properties && field->get_IsMethod()) {
            properties->Remove(String(u"METHOD_TEXT"));
            properties->Remove(String(u"METHOD_TREE"));
        }
        if (!properties) {
            properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(field->get_MaxLength())));
        }
        target.CreateField(field->get_Name(), type, nullable ? u16(1) : u16(0), properties);
    }
}

// Step 5: every record of the cursor into the new table; identity fields make their own values.
// The cursor's table is told to read values even when they look current.
void CopyRecords(I_Table& source, I_Table* sourceTable, I_Table& target) {
    if (sourceTable) sourceTable->put_ForceRead(true);
    try {
        if (source.FirstRecord()) {
            do {
                target.SetBlank(kForUpdate);
                const u16 count = target.get_FieldCount();
                for (u16 i = 1; i <= count; ++i) {
                    smart_ptr<I_Field> to = target.get_Field(i);
                    if (!to || to->get_Identity()) continue;
                    Clone_Current_Value(to->get_Type(), source.get_Field(i), to);
                }
                target.AddRecord();
            } while (source.NextRecord());
        }
    } catch (...) {
        if (sourceTable) sourceTable->put_ForceRead(false);
        throw;
    }
    if (sourceTable) sourceTable->put_ForceRead(false);
}

}  // namespace

void Clone_Current_Value(u32 type, smart_ptr<I_Field> source, smart_ptr<I_Field> target) {
    if (!source || !target) return;
    if (IsBlobColumn(type)) {
        CloneBlob(*source, *target);
        return;
    }
    target->put_Value(source->get_Value());
}

namespace zsql {

smart_ptr<I_Table> CopyCursorToNewTable(smart_ptr<I_Cursor> cursor, smart_ptr<I_SqlDatabase> database,
                                        const String& name, EStorageType storage, bool copyRecords) {
    if (!cursor || !database) return nullptr;
    smart_ptr<I_Database> base = database->get_BaseDatabase();
    smart_ptr<I_Table> sourceTable = cursor->get_Table();
    if (!base) return nullptr;
    smart_ptr<I_Table> table = base->CreateTable(name, kTblPermanent, storage, kTableMadeByCopy);
    if (!table) return nullptr;
    try {
        CopyFields(*cursor, *table);
    } catch (...) {
        base->DropTable(table);
        throw;
    }
    // A failure here passes on; the table keeps the records copied so far.
    if (copyRecords) CopyRecords(*cursor, sourceTable.get(), *table);
    return table;
}

}  // namespace zsql

}  // namespace brik
