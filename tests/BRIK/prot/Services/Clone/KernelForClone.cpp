// The kernel runs for the whole program: real databases on disk, the process's page caches,
// temporary volumes in a private folder.
#include <gtest/gtest.h>

#include <memory>

#include "ScratchFolder.h"
#include "Services/Start/KernelStart.h"

namespace brik::clonetest {
namespace {

class CloneKernel : public ::testing::Environment {
  public:
    void SetUp() override {
        mTemp = std::make_unique<test::ScratchFolder>("zclonetmp");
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

[[maybe_unused]] ::testing::Environment* const kCloneKernel = ::testing::AddGlobalTestEnvironment(new CloneKernel);

}  // namespace
}  // namespace brik::clonetest
