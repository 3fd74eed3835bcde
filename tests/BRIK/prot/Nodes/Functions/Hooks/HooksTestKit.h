// Shared by the hook tests: a database with stored procedures, its own function registry and
// list of loaded extensions, a stored-function hook that records its calls, and a column that
// answers the record last loaded into it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../FunctionTestKit.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Nodes/Functions/ENode_Func_UDF.h"
#include "Structure/Tables/StoredProcedure.h"
#include "Values/I_ValueVariant.h"

namespace brik {
namespace hooktest {

using namespace fntest;

class HookDatabase : public I_Database, public I_DatabaseEx {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(HookDatabase)
        BRIK_INTERFACE(I_Database, iid::I_Database)
        BRIK_INTERFACE(I_DatabaseEx, iid::I_DatabaseEx)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { throw xFeatureError(0xA000, "CreateType"); }
    void DropType(smart_ptr<I_Type>) override { throw xFeatureError(0xA000, "DropType"); }
    DTFormat* get_DTFormat() override { return nullptr; }
    I_DatabaseStorage* get_Storage() const override { return nullptr; }

    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const override {
        ++procedureLookups;
        auto it = mProcedures.find(name);
        return it == mProcedures.end() ? nullptr : it->second;
    }
    FunctionRegistry* get_FunctionRegistry() override { return &mFunctions; }
    std::vector<std::string> GetLoadedExtensions() const override { return mLoaded; }
    void AddLoadedExtension(const std::string& path) override { mLoaded.push_back(path); }

    // A stored function or procedure: language, deterministic level, result length, counts.
    smart_ptr<StoredProcedure> AddProcedure(const char* name, SP_Language language = kSP_SQL, i32 level = kConst,
                                            u32 resultLength = 0, u16 minArgs = 0, u16 maxArgs = 0) {
        smart_ptr<StoredProcedure> procedure(new StoredProcedure(nullptr, String(name), language));
        procedure->put_DeterministicLevel(level);
        procedure->put_UDFResultLength(resultLength);
        procedure->put_ArgumentCounts(minArgs, maxArgs);
        mProcedures[String(name)] = smart_ptr<I_StoredProcedure>(procedure.get());
        return procedure;
    }
    void DropProcedure(const char* name) { mProcedures.erase(String(name)); }

    mutable u32 procedureLookups = 0;
    FunctionRegistry mFunctions;
    std::vector<std::string> mLoaded;

  private:
    std::map<String, smart_ptr<I_StoredProcedure>> mProcedures;
};

// A column that holds the record last loaded into it (as a field node does) and answers that
// record's value at any reading.
class LoadedColumn : public ENode {
  public:
    explicit LoadedColumn(std::vector<double> values) : ENode(kNode_Field), mValues(std::move(values)) {
        mType = kExpr_DOUBLE;
    }
    LoadedColumn(const LoadedColumn& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new LoadedColumn(*this)); }

    i32 get_Level() override { return kImmutable; }
    bool get_UsesFields() override { return true; }
    void ReadRecord(REC_ID record) override { mLoaded = record; }
    double get_Double(REC_ID) override {
        mIsNull = mLoaded == 0 || mLoaded > mValues.size();
        return mIsNull ? 0.0 : mValues[mLoaded - 1];
    }
    i64 get_LLong(REC_ID record) override { return static_cast<i64>(get_Double(record)); }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_Double(record)); }

  private:
    std::vector<double> mValues;
    REC_ID mLoaded = 0;
};

// What the recording hook saw at each call; its answer is the sum of the arguments as a double
// constant (NULL when asked to answer nothing).
struct HookCall {
    I_Database* database;
    std::string name;
    std::vector<double> values;
};

inline std::vector<HookCall> gHookCalls;
inline bool gHookAnswersNothing = false;

inline smart_ptr<I_ENode> RecordingHook(smart_ptr<I_Database> database, String& name, smart_ptr<FuncArgs> arguments) {
    HookCall call{database.get(), Narrow(name), {}};
    double sum = 0.0;
    if (arguments) {
        for (I_ENode* argument : *arguments) {
            call.values.push_back(argument->get_Double(0));
            sum += call.values.back();
        }
    }
    gHookCalls.push_back(call);
    if (gHookAnswersNothing) return nullptr;
    return Dbl(sum);
}

// Installs the recording hook for a test's life.
class HookInstalled {
  public:
    HookInstalled() {
        gHookCalls.clear();
        gHookAnswersNothing = false;
        pUDF_Execute = &RecordingHook;
    }
    ~HookInstalled() { pUDF_Execute = nullptr; }
    HookInstalled(const HookInstalled&) = delete;
    HookInstalled& operator=(const HookInstalled&) = delete;
};

inline void PrepareIn(I_ENode& node, I_Database* database) {
    Environment env(smart_ptr<I_Database>(database), nullptr, nullptr);
    node.Preprocess(env);
}

inline std::string Message(xException& e) { return Narrow(e.get_ErrorString()); }

}  // namespace hooktest
}  // namespace brik
