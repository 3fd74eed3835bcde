// The kernel runs for the whole program: real tables, the process's page caches, temporary
// volumes in a private folder.
#include <gtest/gtest.h>

#include <memory>

#include "ScratchFolder.h"
#include "Services/Start/KernelStart.h"

namespace brik::upkeepdisk {
namespace {

class UpkeepDiskKernel : public ::testing::Environment {
  public:
    void SetUp() override {
        mTemp = std::make_unique<test::ScratchFolder>("zupkeepdisk");
        mTemp->UseAsTempFolder();
        ZeloraInit(1048576);
    }
    void TearDown() override {
        ZeloraShutDown();
        mTemp.reset();
    }

  private:
    std::unique_ptr<test::ScratchFolder> mTemp;
};

[[maybe_unused]] ::testing::Environment* const kUpkeepUpkeepDiskKernel = ::testing::AddGlobalTestEnvironment(new UpkeepDiskKernel);

}  // namespace
}  // namespace brik::upkeepdisk
