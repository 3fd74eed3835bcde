// A view: a named, stored query of a database. It keeps its definition in the CREATE form, the
// query the SQL layer compiled from it, its INSTEAD OF triggers and a table the SQL layer may
// attach. Persistent views keep id, name and text in their schema row (kind 15).
#pragma once

#include "Arrays/Array.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Records/ForeignPlugin.h"
#include "Services/Statistics/Statistics.h"
#include "Structure/Fields/Dependencies.h"
#include "Structure/Tables/SchemaStorable_Impl.h"

namespace brik {

inline constexpr i32 kPropViewID = 156;
inline constexpr i32 kPropViewName = 157;
inline constexpr i32 kPropViewText = 158;

// Each "ALTER" that starts the text or follows a blank, tab or line feed and is followed, after one
// or more of those only, by "VIEW" (any case) becomes "CREATE"; the rest stays as given.
String ViewTextInCreateForm(const String& text);

class View final : public I_View,
                   public Goods_Imp,
                   public Consumer_Imp,
                   public I_SchemaStorable_Impl,
                   public ForeignPlugin_imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(View)
    BRIK_INTERFACE(I_View, iid::I_View)
    BRIK_INTERFACE(I_Goods, iid::I_Goods)
    BRIK_INTERFACE(I_Consumer, iid::I_Consumer)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The query and the column names are the SQL layer's (either may be null).
    View(I_Database* database, u32 id, const String& name, const String& text, smart_ptr<I_Unknown> query,
         smart_ptr<ArrayOfClasses<String>> columnNames, bool temporary);
    ~View() override;

    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    // Read-only schema (0x51503), the same name (by the database's case rule) does nothing, a
    // taken name (0x88502); written, then the database's name index follows.
    void put_Name(const String& name) override;
    String get_Text() const override { return mText; }
    // Drops the compiled query, the column names and the attached table.
    void put_Text(const String& text) override;
    // Counts one use.
    smart_ptr<I_Unknown> get_Query();
    // Drops the attached table; null also drops the prepared query and warns the users.
    void put_Query(smart_ptr<I_Unknown> query);
    smart_ptr<I_Unknown> get_PreparedQuery() const { return mPreparedQuery; }
    void put_PreparedQuery(smart_ptr<I_Unknown> query) { mPreparedQuery = query; }
    smart_ptr<ArrayOfClasses<String>> get_ColumnNames() const { return mColumnNames; }
    void put_ColumnNames(smart_ptr<ArrayOfClasses<String>> names) { mColumnNames = names; }
    bool get_IsTemporary() const override { return mTemporary; }
    u32 get_TriggerCount() const override;
    smart_ptr<I_Trigger> get_Trigger(u32 event) const override;
    // Only INSTEAD OF (0x91504 otherwise), one per event (0x91506), row events only (0x91505).
    void CheckTrigger(I_Trigger* trigger) const override;
    void AddTrigger(I_Trigger* trigger) override;
    void RemoveTrigger(I_Trigger* trigger) override;
    View_Statistics& get_Statistics() { return mStatistics; }
    smart_ptr<I_Table> get_Table() const override { return mTable; }
    // The table attached before is dropped from the database.
    void put_Table(smart_ptr<I_Table> table);

    // Dependency faces.
    ESchemaObjectKind get_Kind() const override { return ESchemaObjectKind::kView; }
    String get_Description() const override;
    String get_AffectedName() const override { return mName; }

    // Schema
    bool get_IsPersistent() const override { return !mTemporary; }
    // A temporary view gets no row.
    void Store(bool asNew, bool flush) override;
    void SaveSchemaItem() override;
    void LoadSchemaItem() override;

  private:
    // Read-only refusal; answers whether the change is to be written.
    bool PrepareChange() const;
    void WriteText(I_Schema* schema);

    I_Database* mDatabase;
    u32 mID;
    String mName;
    String mText;
    smart_ptr<I_Unknown> mQuery;
    smart_ptr<I_Unknown> mPreparedQuery;
    smart_ptr<ArrayOfClasses<String>> mColumnNames;
    bool mTemporary;
    smart_ptr<I_Trigger> mInsertTrigger;
    smart_ptr<I_Trigger> mDeleteTrigger;
    smart_ptr<I_Trigger> mUpdateTrigger;
    View_Statistics mStatistics;
    smart_ptr<I_Table> mTable;
};

}  // namespace brik
