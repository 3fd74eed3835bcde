// The factories' tests: a table in memory of the test database, and the code and texts of the
// error an action raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FileBytes.h"
#include "TableTestKit.h"

namespace brik::test {

class FactoryTable : public ::testing::Test {
  protected:
    void SetUp() override {
        db = smart_ptr<TableTestDatabase>(new TableTestDatabase());
        table = MakeMemoryTable(db.get(), "t", 3);
    }
    void TearDown() override { table = nullptr; }

    smart_ptr<TableTestDatabase> db;
    smart_ptr<Table> table;
};

// Parameter index (1-based) of the xException the action raises; "<none>" when it raises none.
template <class Action>
std::string ErrorParam(Action&& action, u32 index) {
    try {
        action();
    } catch (xException& e) {
        return Utf8(e.get_Param(index));
    }
    return "<none>";
}

}  // namespace brik::test
