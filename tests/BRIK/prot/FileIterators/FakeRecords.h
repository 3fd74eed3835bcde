#pragma once

#include "Base/I_Unknown.h"
#include "Sets/I_Set.h"

namespace brik {

// Records for a forward scan: only the first id (and an optional restriction) is asked for.
class FakeRecords : public I_SetIterator {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeRecords)

  public:
    FakeRecords(u32 first, const I_Set* set) : mFirst(first), mSet(set) {}
    I_Set const* get_Set() const override { return mSet; }
    u32 operator*() const override { return 0; }
    bool First() override { return false; }
    bool Last() override { return false; }
    bool Next() override { return false; }
    bool Prev() override { return false; }
    bool GoTo(u32) override { return false; }
    REC_ID FirstItem() override { return mFirst; }
    REC_ID LastItem() override { return 0; }
    REC_ID NextItem() override { return 0; }
    REC_ID PrevItem() override { return 0; }

  private:
    u32 mFirst;
    const I_Set* mSet;
};

}  // namespace brik
