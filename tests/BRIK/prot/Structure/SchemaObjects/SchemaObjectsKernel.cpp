// The kernel runs for the whole program; tables come from the database tests' maker.
#include <gtest/gtest.h>

#include "SchemaObjectsKit.h"
#include "Start/KernelStart.h"

namespace brik::schematest {

class SchemaObjectsKernel : public ::testing::Environment {
  public:
    void SetUp() override {
        ZeloraInit(1048576);
        SetTableMaker(&dbtest::MakeKitTable);
    }
    void TearDown() override {
        SetTableMaker(nullptr);
        ZeloraShutDown();
    }
};
[[maybe_unused]] ::testing::Environment* const kSchemaObjectsKernel =
    ::testing::AddGlobalTestEnvironment(new SchemaObjectsKernel);

}  // namespace brik::schematest
