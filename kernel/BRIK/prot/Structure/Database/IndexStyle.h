// An index style: a named database object carrying the word options of by-words indexes
// ("IgnoreLength", "IgnoreWords"). A persistent style keeps its id, name and options in the schema
// (kind row 16, properties 152-155); a temporary one is never written.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_IndexStyle.h"
#include "Properties/Properties.h"
#include "Records/ForeignPlugin.h"
#include "Strings/String.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

struct I_Database;

inline constexpr i32 kSchemaKindIndexStyle = 16;
inline constexpr i32 kPropIndexStyleID = 152;
inline constexpr i32 kPropIndexStyleName = 153;
inline constexpr i32 kPropIndexStyleIgnoreLength = 154;
inline constexpr i32 kPropIndexStyleIgnoreWords = 155;

class IndexStyle : public I_IndexStyle, public I_SchemaStorable_Impl, public PropertyContainer, public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(IndexStyle)
    BRIK_INTERFACE(I_IndexStyle, iid::I_IndexStyle)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_PropertyContainer, iid::I_PropertyContainer)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The database is not counted: it holds its styles. The schema part hangs under the
    // database's schema side.
    IndexStyle(I_Database* database, const String& name, bool temporary, u32 id);
    IndexStyle(const IndexStyle&) = delete;
    IndexStyle& operator=(const IndexStyle&) = delete;

    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    // A persistent style of an open read-only schema refuses (0x51503) and keeps its name;
    // otherwise the name is set and, when the schema is open, written (153).
    void put_Name(const String& name) override;
    I_Database* get_Database() const { return mDatabase; }

    // The options change, then a persistent style attached to a schema that is not being read
    // writes both of them (154: the length or 0, 155: the words or "").
    void Add(smart_ptr<I_Property> property) override;
    void Remove(const String& name) override;
    void Remove(const char16_t* name) override;
    void Remove(smart_ptr<I_Property> property) override;
    void Clear() override;

    bool get_IsPersistent() const override { return !mTemporary; }
    // A temporary style never gets a schema row.
    void Store(bool asNew, bool flush) override {
        if (!mTemporary) I_SchemaStorable_Impl::Store(asNew, flush);
    }
    // 152 and 153; the options are written on their own.
    void SaveSchemaItem() override;
    // 152 into the id; a non-zero 154 and a non-empty 155 become options.
    void LoadSchemaItem() override;

  private:
    void WriteOptions();

    I_Database* mDatabase;
    String mName;
    bool mTemporary;
    u32 mID;
};

}  // namespace brik
