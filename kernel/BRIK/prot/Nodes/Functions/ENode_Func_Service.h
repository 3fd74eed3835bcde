// load_extension and sleep: service functions that act on their first reading only and then
// answer a stored result. Both are refused to a server client whose handler does not hand out
// the server interface (administrators only): such a client gets 0 and nothing happens.
#pragma once

#include <string>

#include "Interfaces/I_Database.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"

namespace brik {

class ENode_Func_LoadExtension : public ENode_Func_Int {
  public:
    ENode_Func_LoadExtension();
    // Takes the database, path, entry, result and done flag: a copy of a loaded node does not
    // load again.
    ENode_Func_LoadExtension(const ENode_Func_LoadExtension& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_LoadExtension(*this)); }

    // The path and entry are read once, for record 0.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    smart_ptr<I_Database> mDatabase;
    std::string mPath;
    std::string mEntry;
    i32 mResult = 0;
    bool mDone = false;
};

class ENode_Func_Sleep : public ENode_Func_Int {
  public:
    // Pauses of at most this many seconds.
    static constexpr i64 kMaxSeconds = 600;

    ENode_Func_Sleep();
    // A copy starts undone with 0 seconds; its own preparation reads them.
    ENode_Func_Sleep(const ENode_Func_Sleep& other);
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Sleep(*this)); }

    // The argument must be constant for the statement: else xFeatureError 0x0A000.
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    // 1 on the first reading after the pause, 0 on every later one.
    i32 get_Long(REC_ID record) override;
    i64 get_LLong(REC_ID record) override;

  private:
    bool mDone = false;
    i64 mSeconds = 0;
};

// What pauses the thread; tests put in one that records the pause. Returns the previous
// waiter; null puts back the real one.
using SleepWaiter = void (*)(i64 seconds);
SleepWaiter SetSleepWaiter(SleepWaiter waiter);

// False when the calling thread serves a server client whose handler gives no server interface.
bool CallerMayRunServiceFunctions();

// load_extension and sleep.
void RegisterServiceHookFunctions(FunctionRegistry& registry);

}  // namespace brik
