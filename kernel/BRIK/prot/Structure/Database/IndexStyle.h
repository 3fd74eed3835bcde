// An index style: a named set of index settings of one database that fields refer to. Only what
// the database's style list needs: id, name, temporary flag.
#pragma once

#include "Base/smart_ptr.h"
#include "Interfaces/I_IndexStyle.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;

class IndexStyle : public I_IndexStyle {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(IndexStyle)
    BRIK_INTERFACE(I_IndexStyle, iid::I_IndexStyle)
    BRIK_INTERFACE_TABLE_END()

  public:
    // The database is not counted: it holds its styles.
    IndexStyle(I_Database* database, const String& name, bool temporary, u32 id)
        : mDatabase(database), mName(name), mTemporary(temporary), mID(id) {}
    IndexStyle(const IndexStyle&) = delete;
    IndexStyle& operator=(const IndexStyle&) = delete;

    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    void put_Name(const String& name) override { mName = name; }
    I_Database* get_Database() const { return mDatabase; }

  private:
    I_Database* mDatabase;
    String mName;
    bool mTemporary;
    u32 mID;
};

}  // namespace brik
