// An unforced repair of a BLOB field runs only when the database asks for one (code 4 of its
// schema data object); a forced one always runs.
#include <gtest/gtest.h>

#include "BlobFieldKit.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik::test {
namespace blob_repair_due {

I_Database* gAsked = nullptr;
bool gAnswer = false;

bool Query(I_Database* database) {
    gAsked = database;
    return gAnswer;
}

struct QueryInstalled {
    QueryInstalled() { SetIsRepairDueQuery(&Query); }
    ~QueryInstalled() { SetIsRepairDueQuery(nullptr); }
};

TEST(BlobRepairDue, UnforcedRepairFollowsTheDatabasesAnswer) {
    struct Case {
        bool installed, answer, forced, repaired;
    };
    const Case cases[] = {
        {false, false, false, false},  // no schema data object yet: nothing is due
        {true, false, false, false},   {true, true, false, true},
        {true, false, true, true},     {false, false, true, true},
    };
    for (const Case& c : cases) {
        BlobTable<> t;
        t.Add("one");
        const REC_ID b = t.Add("two");
        const u32 far = 999;
        FldStorage* storage = dynamic_cast<FldStorage*>(t.field->get_FldStorage());
        storage->get_ValueFile()->Write(reinterpret_cast<const char*>(&far), u64(b - 1) * 4, 4);
        gAnswer = c.answer;
        gAsked = nullptr;
        {
            std::unique_ptr<QueryInstalled> query(c.installed ? new QueryInstalled() : nullptr);
            t.field->RepairData(c.forced);
        }
        EXPECT_EQ(t.field->DiagnoseToStream(nullptr, 4), c.repaired)
            << c.installed << c.answer << c.forced;
        if (c.installed && !c.forced) {
            EXPECT_EQ(gAsked, t.table->get_Database());
        }
    }
}

}  // namespace blob_repair_due
}  // namespace brik::test
