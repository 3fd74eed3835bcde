// A table object with Long "n", Double "x" and nullable Long "k" on a test database over a database
// storage with its rollback journal, and a model of its rows: for the tables' end-to-end and
// power-cut tests. Records go through the table's record buffer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "JournaledTable.h"

namespace brik::test {

struct MeasureRow {
    i32 n = 0;
    double x = 0;
    bool kNull = true;
    i32 k = 0;
    bool operator==(const MeasureRow& o) const {
        return n == o.n && x == o.x && kNull == o.kNull && (kNull || k == o.k);
    }
};
using Measures = std::map<REC_ID, MeasureRow>;

class MeasuresDatabase : public JournaledTable {
  public:
    static constexpr u32 kTableID = 21;

    explicit MeasuresDatabase(std::string path) : JournaledTable(std::move(path), "m", kTableID) {}

    Field_Imp& N() const { return F(1); }
    Field_Imp& X() const { return F(2); }
    Field_Imp& K() const { return F(3); }

    void PutRow(const MeasureRow& row, EValueAccess access) {
        N().get_Value(access)->put_Long(row.n);
        X().get_Value(access)->put_Double(row.x);
        if (row.kNull) K().put_IsNull(true, access);
        else K().get_Value(access)->put_Long(row.k);
    }
    REC_ID Add(const MeasureRow& row) {
        return AddThroughBuffer(T(), [&] { PutRow(row, kForAdd); });
    }
    void Change(REC_ID r, const MeasureRow& row) {
        ASSERT_TRUE(T().put_RecID(r));
        PutRow(row, kForUpdate);
        T().get_RecordPtr()->StoreValues();
    }
    // Every record as the table walks them, read through its fields.
    Measures ReadAll() {
        Measures rows;
        for (bool more = T().FirstRecord(); more; more = T().NextRecord()) {
            MeasureRow row;
            row.n = N().get_Value()->get_Long();
            row.x = X().get_Value()->get_Double();
            row.kNull = K().get_IsNull();
            if (!row.kNull) row.k = K().get_Value()->get_Long();
            rows[T().get_RecID()] = row;
        }
        return rows;
    }

  private:
    void MakeFields(Table& table) override {
        table.CreateField(String("n"), 8, 0, nullptr);
        table.CreateField(String("x"), 13, 0, nullptr);
        table.CreateField(String("k"), 8, kFldNullable, nullptr);
    }
};

}  // namespace brik::test
