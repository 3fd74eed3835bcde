#include <gtest/gtest.h>

#include <thread>

#include "Locks/TLS_SimpleType_Var.h"
#include "Threads/TLS_Pooled_Var.h"
#include "Threads/ThreadInit.h"

namespace brik {
namespace {

int gInits = 0;
int gShutDowns = 0;
int gGiveBacks = 0;

struct HookScope {
    HookScope() {
        gInits = gShutDowns = gGiveBacks = 0;
        pZeloraThreadInitEx = [] { ++gInits; };
        pZeloraThreadShutDownEx = [] { ++gShutDowns; };
    }
    ~HookScope() {
        pZeloraThreadInitEx = nullptr;
        pZeloraThreadShutDownEx = nullptr;
    }
};

void RunOnFreshThread(void (*body)()) {
    std::thread t(body);
    t.join();
}

TEST(ThreadInitTest, NestedBracketCallsEachHookOnce) {
    HookScope hooks;
    RunOnFreshThread([] {
        ZeloraThreadInit();
        ZeloraThreadInit();
        ZeloraThreadInit();
        EXPECT_EQ(GetZeloraThreadNesting(), 3u);
        ZeloraThreadShutDown();
        ZeloraThreadShutDown();
        EXPECT_EQ(gShutDowns, 0);
        ZeloraThreadShutDown();
        EXPECT_EQ(GetZeloraThreadNesting(), 0u);
    });
    EXPECT_EQ(gInits, 1);
    EXPECT_EQ(gShutDowns, 1);
}

TEST(ThreadInitTest, ShutDownWithoutInitDoesNothing) {
    HookScope hooks;
    RunOnFreshThread([] {
        ZeloraThreadShutDown();
        EXPECT_EQ(GetZeloraThreadNesting(), 0u);
    });
    EXPECT_EQ(gShutDowns, 0);
}

TEST(ThreadInitTest, ServerFormsSetAndClearTheServerFlag) {
    HookScope hooks;
    RunOnFreshThread([] {
        ZeloraThreadInitForServer();
        EXPECT_TRUE(gIsThisZServerThread);
        ZeloraThreadShutDownForServer();
        EXPECT_FALSE(gIsThisZServerThread);
    });
    EXPECT_EQ(gInits, 1);
    EXPECT_EQ(gShutDowns, 1);
}

TEST(ThreadInitTest, LastShutDownGivesTheLocalizableBack) {
    HookScope hooks;
    RunOnFreshThread([] {
        ZeloraThreadInit();
        ZeloraThreadInit();
        int pool = 0;
        tlsSysLocalizable.put(&pool, reinterpret_cast<I_Localizable*>(&pool), [](void* p, I_Localizable* o) {
            EXPECT_EQ(p, static_cast<void*>(o));
            ++gGiveBacks;
        });
        ZeloraThreadShutDown();
        EXPECT_EQ(gGiveBacks, 0);
        EXPECT_NE(tlsSysLocalizable.get(), nullptr);
        ZeloraThreadShutDown();
        EXPECT_EQ(gGiveBacks, 1);
        EXPECT_EQ(tlsSysLocalizable.get(), nullptr);
    });
}

}  // namespace
}  // namespace brik
