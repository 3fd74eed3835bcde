// The kernel running for a whole test program: started before the first test with its temporary
// volumes in a private folder, shut down after the last. A program adds it with one line:
//   [[maybe_unused]] auto* const kKernel = test::AddProgramKernel("zmytmp");
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ScratchFolder.h"
#include "Start/KernelStart.h"

namespace brik::test {

class ProgramKernel : public ::testing::Environment {
  public:
    // afterStart runs once the kernel is up, beforeStop while it still is (hooks a program sets).
    ProgramKernel(std::string tempPrefix, std::function<void()> afterStart, std::function<void()> beforeStop)
        : mPrefix(std::move(tempPrefix)), mAfterStart(std::move(afterStart)), mBeforeStop(std::move(beforeStop)) {}

    void SetUp() override {
        mTemp = std::make_unique<ScratchFolder>(mPrefix.c_str());
        mTemp->UseAsTempFolder();
        ZeloraInit(1048576);
        if (mAfterStart) mAfterStart();
    }
    void TearDown() override {
        if (mBeforeStop) mBeforeStop();
        ZeloraShutDown();
        mTemp.reset();
    }

  private:
    std::string mPrefix;
    std::function<void()> mAfterStart;
    std::function<void()> mBeforeStop;
    std::unique_ptr<ScratchFolder> mTemp;
};

inline ::testing::Environment* AddProgramKernel(const char* tempPrefix, std::function<void()> afterStart = {},
                                                    std::function<void()> beforeStop = {}) {
    return ::testing::AddGlobalTestEnvironment(
        new ProgramKernel(tempPrefix, std::move(afterStart), std::move(beforeStop)));
}

}  // namespace brik::test
