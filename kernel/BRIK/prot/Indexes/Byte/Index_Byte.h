// The index of one-byte values: records are grouped by value instead of storing values. Logical
// page 1 is the groups page, page 2 a reserved catalog page, data pages follow in value order.
#pragma once

#include "Indexes/Core/Index_Imp.h"

namespace brik {

class Index_Byte_Page;
class Index_Byte_Page_Groups;
class Index_Byte_Page_Catalog;
class Index_Byte_Page_ByteSwapper;

class Index_Byte : public Index_Imp {
  public:
    // field: borrowed, may be null; file: an embedded file of a volume or an in-memory file,
    // neither created nor opened yet. Installs the byte swapper when the file has the other order.
    Index_Byte(const I_Value* value, I_FieldEx* field, smart_ptr<I_File> file, u32 id, const String& name,
               I_Converter* converter = nullptr);
    ~Index_Byte() override;

    // I_Storage
    void Close() override;
    void Flush() override;

    // I_Index
    bool get_IsUnique() const override { return false; }
    smart_ptr<I_RowSet> FindAsBitSet(const I_Value* value, u32 maxRecID) override;
    smart_ptr<I_RowSet> FindAsArraySet(const I_Value* value, u32 limit) override;
    using Index_Imp::FindAsArraySet;
    using Index_Imp::FindAsBitSet;
    smart_ptr<I_IndexIterator> CreateIterator() override;

    // PageFile
    u32 get_MinPhysicalPageCount() const override { return 3; }
    Page* get_Page(u32 n) override;
    void InitOnOpen() override;
    void DestroyPages() override;
    void DeleteLogicalPage(u32 index) override;
    void OnDeleteLogicalPage(u32 logical, u32 physical) override;
    void ReleasePlaceForInvPage() override;
    bool Diagnose_CatalogPages(I_OStream* stream, u32 level) override;

    // Index_Imp
    smart_ptr<Index_Page_imp> CreatePageObject() override;
    void InitNewFile() override;
    bool LocateByKeyPoints(IndexLocator& locator) override;

    // The groups page object, standing on logical page 1 wherever it lives now.
    Index_Byte_Page_Groups* Groups();
    Index_Byte_Page* get_BytePage() const;
    // The byte of a value: the first byte of its data.
    static u8 ByteOf(const I_Value* value);

  private:
    // Gives back the pins of the groups and catalog objects (written back when they hold copies)
    // before pages move or the file is flushed; they stand on their pages again on next use.
    void ParkGroupObjects();
    void LoadGroupObjects();
    void NoteGroupsOffset(u32 physical);

    smart_ptr<Index_Byte_Page_Groups> mGroups;
    smart_ptr<Index_Byte_Page_Catalog> mByteCatalog;
    smart_ptr<Index_Byte_Page_ByteSwapper> mByteSwapper;
};

}  // namespace brik
