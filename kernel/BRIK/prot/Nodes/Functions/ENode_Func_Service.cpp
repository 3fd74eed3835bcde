#include "Nodes/Functions/ENode_Func_Service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/ExtensionLoading.h"

namespace brik {

namespace {

void RealWait(i64 seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

std::atomic<SleepWaiter> gWaiter{&RealWait};

std::string ArgumentText(I_ENode* argument) {
    String text = argument->get_String(0, -1);
    return text.length() ? std::string(text.getBufferUtf8()) : std::string();
}

const char* const kSleepHelp =
    "This function using for debugging. Returns 1 if function was successfully completed, otherwise 0.\n"
    "This function has the following restrictions:\n"
    "1) The maximum sleep time is 10 minutes. If the received number is more than 10 minutes, it is reduced "
    "to 10 minutes\n"
    "2) Argument must be constant value\".\n"
    "3) It will be executed only once (Not for each record in \"SELECT sleep(10) FROM t1\".\n"
    "4) Only admin can use it under zserver";

}  // namespace

SleepWaiter SetSleepWaiter(SleepWaiter waiter) { return gWaiter.exchange(waiter ? waiter : &RealWait); }

bool CallerMayRunServiceFunctions() {
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    return !handler || handler->get_ServerInterface() != nullptr;
}

// ---- load_extension

ENode_Func_LoadExtension::ENode_Func_LoadExtension() {
    Describe(*this, "load_extension", ArgCountWord(1, 2), "inAbsOrRelativePath [,inEntryFuncName]",
             "Loads a Zelora extension from a shared library or JS/Python script.", kFuncCat_Service);
    mType = kExpr_INT;
}

smart_ptr<I_ENode> ENode_Func_LoadExtension::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mDatabase = smart_ptr<I_Database>(env.mDatabase);
    mPath = ArgumentText(Arg(0));
    mEntry = mArgCount > 1 ? ArgumentText(Arg(1)) : std::string();
    return nullptr;
}

i32 ENode_Func_LoadExtension::get_Long(REC_ID) {
    mIsNull = false;
    if (mDone) return mResult;
    // Loading runs code in the server: only its administrators may.
    if (!CallerMayRunServiceFunctions()) {
        mDone = true;
        mResult = 0;
        return 0;
    }
    LoadExtensionModule(mDatabase, mPath, mEntry);
    mResult = 1;
    mDone = true;
    return mResult;
}

i64 ENode_Func_LoadExtension::get_LLong(REC_ID record) { return get_Long(record); }

// ---- sleep

ENode_Func_Sleep::ENode_Func_Sleep() {
    Describe(*this, "Sleep", ArgCountWord(1, 1), "inSec", kSleepHelp, kFuncCat_Service);
}

ENode_Func_Sleep::ENode_Func_Sleep(const ENode_Func_Sleep& other) : I_Unknown(), ENode_Func_Int(other) {}

smart_ptr<I_ENode> ENode_Func_Sleep::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    if (Arg(0)->get_Level() != kConst) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not-constant argument for Sleep()");
    mSeconds = Arg(0)->get_LLong(0);
    return nullptr;
}

i32 ENode_Func_Sleep::get_Long(REC_ID) {
    mIsNull = false;
    if (mDone) return 0;
    mDone = true;
    if (!CallerMayRunServiceFunctions()) return 0;
    // A negative time is no pause.
    const i64 seconds = std::clamp<i64>(mSeconds, 0, kMaxSeconds);
    if (seconds > 0) gWaiter.load()(seconds);
    return 1;
}

i64 ENode_Func_Sleep::get_LLong(REC_ID record) { return get_Long(record); }

void RegisterServiceHookFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("load_extension"), [] { return static_cast<ENode_Func*>(new ENode_Func_LoadExtension); },
                 registry);
    RegisterFunc(String("sleep"), [] { return static_cast<ENode_Func*>(new ENode_Func_Sleep); }, registry);
}

}  // namespace brik
