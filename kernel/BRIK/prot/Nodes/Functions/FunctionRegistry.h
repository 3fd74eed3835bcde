// Function registries: lower-case SQL names mapped to the factories of their nodes. The built-in
// registry is process-wide (kernel start fills it, shut-down empties it); each
// database will have its own for stored, extension and script functions.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "Interfaces/I_DatabaseEx.h"
#include "Nodes/Functions/ENode_Func.h"

namespace brik {

// Handed to every factory: 0 an ordinary call, 1 the node of a window function (aggregates).
enum FactoryContext : i32 { kFactory_Call = 0, kFactory_Window = 1 };

// A factory answers a new node with count 0: the caller's smart_ptr takes the first reference.
using FuncFactory = std::function<ENode_Func*()>;
using FuncFactoryEx = std::function<ENode_Func*(FactoryContext)>;

struct MakeFuncDesc {
    FuncFactoryEx Factory;
    std::string Name;
    u32 Category = 0;
    String ResultTypeText;
    String Description;
    u16 MinArgs = 0;
    u16 MaxArgs = 0;
    String ArgumentsText;
    u32 ElementType = 0;
    u32 ArraySize = 0;
};

// Keys are lower-case, ordered by String's operator<.
using FunctionRegistry = std::map<String, MakeFuncDesc>;

// Adds a name (lower-cased); false when it is already there, and then the first entry stays.
bool RegisterFunc(String name, FuncFactory factory, FunctionRegistry& registry, i32 elementType = 0,
                  u32 arraySize = 0);
// The same for a factory that takes the context, with the caller's descriptive fields.
bool RegisterFuncDesc(String name, FuncFactoryEx factory, FunctionRegistry& registry,
                      const MakeFuncDesc& description);

// A name with its node's factory and the description every node it makes is given.
struct DescribedName {
    const char* name;
    FuncFactory factory;
    u32 countWord;
    const char* arguments;
    const char* help;
};

// The factory of a node class built without arguments.
template <class Node>
FuncFactory MakeNodeFactory() {
    return [] { return static_cast<ENode_Func*>(new Node); };
}

// Registers each name; its nodes are described from the entry and, given a category, put in it
// (else they keep their own).
void RegisterDescribed(FunctionRegistry& registry, std::span<const DescribedName> names,
                       std::optional<u32> category);

// A node for a name already in lower case; null when the registry has no such key. The node
// quotes that name in its messages; its count is 0.
ENode_Func* CreateFuncNode(const String& lowerName, FunctionRegistry& registry);

// Resolves one call written in SQL: the built-in registry first, then the database's (none
// until databases carry one). Raises xMethodError 0x90511 for an unknown name and 0x9050C or
// 0x9050D for a wrong argument count.
smart_ptr<ENode_Func> MakeFunction(const char* name, smart_ptr<FuncArgs> arguments,
                                   FunctionRegistry* databaseRegistry = nullptr);

// The same through the database's own registry (I_DatabaseEx::get_FunctionRegistry), asked only
// when no built-in has the name.
smart_ptr<ENode_Func> MakeFunction(const char* name, smart_ptr<FuncArgs> arguments, smart_ptr<I_DatabaseEx> database);

// Fills the built-in registry; kernel start calls it.
void RegisterBuiltInFunctions();
void RegisterBuiltInFunctions(FunctionRegistry& registry);

// A registry that start refills and shut-down empties.
template <class Entry>
class KernelRegistry {
  public:
    void Put(const std::u16string& name, Entry entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries[name] = std::move(entry);
    }
    bool Has(const std::u16string& name) const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries.count(name) != 0;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
    }

  private:
    mutable std::mutex mMutex;
    std::map<std::u16string, Entry> mEntries;
};

using FunctionEntry = std::function<void()>;
// The process-wide registries: kernel start fills them, shut-down empties them.
// The built-in SQL functions by lower-case name; the first registration of a name stays.
FunctionRegistry& GetBuiltinFunctionRegistry();
KernelRegistry<FunctionEntry>& GetNativeFunctionRegistry();
KernelRegistry<FunctionEntry>& GetAggregateRegistry();

}  // namespace brik
