#include "Nodes/Functions/FunctionRegistry.h"

#include "Exceptions/Exceptions.h"
#include "Nodes/Functions/ENode_Func_Array.h"
#include "Nodes/Functions/ENode_Func_Conditional.h"
#include "Nodes/Functions/ENode_Func_DateTime.h"
#include "Nodes/Functions/ENode_Func_JSON.h"
#include "Nodes/Functions/ENode_Func_Binary.h"
#include "Nodes/Functions/ENode_Func_FieldList.h"
#include "Nodes/Functions/ENode_Func_Format.h"
#include "Nodes/Functions/ENode_Func_List.h"
#include "Nodes/Functions/ENode_Func_RandRegExp.h"
#include "Nodes/Functions/ENode_Func_RandText.h"
#include "Nodes/Functions/ENode_Func_Normalize.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_Operators.h"
#include "Nodes/Functions/ENode_Func_Random.h"
#include "Nodes/Functions/ENode_Func_RecordIds.h"
#include "Nodes/Functions/ENode_Func_Sequence.h"
#include "Nodes/Functions/ENode_Link.h"
#include "Nodes/Functions/ENode_Func_Service.h"
#include "Nodes/Functions/ENode_Func_String.h"
#include "Nodes/Functions/ENode_Func_Substring.h"
#include "Nodes/Functions/NodeFactories.h"

namespace brik {

bool RegisterFunc(String name, FuncFactory factory, FunctionRegistry& registry, i32 elementType, u32 arraySize) {
    FuncFactoryEx wrapper = [factory = std::move(factory)](FactoryContext) { return factory(); };
    name.toLower();
    if (registry.find(name) != registry.end()) return false;
    MakeFuncDesc entry;
    entry.Factory = std::move(wrapper);
    entry.ElementType = static_cast<u32>(elementType);
    entry.ArraySize = arraySize;
    registry.emplace(std::move(name), std::move(entry));
    return true;
}

void RegisterDescribed(FunctionRegistry& registry, std::span<const DescribedName> names,
                       std::optional<u32> category) {
    for (const DescribedName& entry : names) {
        FuncFactory factory = [entry, category] {
            ENode_Func* node = entry.factory();
            Describe(*node, entry.name, entry.countWord, entry.arguments, entry.help,
                     category ? *category : node->get_Category());
            return node;
        };
        RegisterFunc(String(entry.name), std::move(factory), registry);
    }
}

bool RegisterFuncDesc(String name, FuncFactoryEx factory, FunctionRegistry& registry,
                      const MakeFuncDesc& description) {
    name.toLower();
    if (registry.find(name) != registry.end()) return false;
    MakeFuncDesc entry = description;
    entry.Factory = std::move(factory);
    registry.emplace(std::move(name), std::move(entry));
    return true;
}

ENode_Func* CreateFuncNode(const String& lowerName, FunctionRegistry& registry) {
    auto found = registry.find(lowerName);
    if (found == registry.end()) return nullptr;
    const MakeFuncDesc entry = found->second;
    // An empty factory raises std::bad_function_call.
    ENode_Func* node = entry.Factory(kFactory_Call);
    if (!node) return nullptr;
    // Messages of a node made by name quote the registered name. The count stays 0: the caller's
    // smart_ptr takes the first reference.
    node->put_Name(lowerName);
    node->put_DisplayName(std::string(lowerName.getBufferA()));
    if (entry.ArraySize != 0) {
        node->put_ElementType(entry.ElementType);
        node->put_ArraySize(entry.ArraySize);
    }
    return node;
}

smart_ptr<ENode_Func> MakeFunction(const char* name, smart_ptr<FuncArgs> arguments,
                                   FunctionRegistry* databaseRegistry) {
    String key(name ? name : "");
    key.toLower();
    smart_ptr<ENode_Func> node(CreateFuncNode(key, GetBuiltinFunctionRegistry()));
    if (!node && databaseRegistry) node = CreateFuncNode(key, *databaseRegistry);
    if (!node) throw xMethodError(ERR_METHOD_NOT_FOUND, std::string(name ? name : ""));
    node->SetArguments(std::move(arguments));
    return node;
}

smart_ptr<ENode_Func> MakeFunction(const char* name, smart_ptr<FuncArgs> arguments, smart_ptr<I_DatabaseEx> database) {
    String key(name ? name : "");
    key.toLower();
    FunctionRegistry* registry = nullptr;
    if (database && GetBuiltinFunctionRegistry().count(key) == 0) registry = database->get_FunctionRegistry();
    return MakeFunction(name, std::move(arguments), registry);
}

void RegisterBuiltInFunctions(FunctionRegistry& registry) {
    RegisterNumericFunctions(registry);
    RegisterRandomFunctions(registry);
    RegisterStringFunctions(registry);
    RegisterSubstringFunctions(registry);
    RegisterOperatorFunctions(registry);
    RegisterNormalizeFunctions(registry);
    RegisterArrayFunctions(registry);
    RegisterJsonFunctions(registry);
    RegisterConditionalFunctions(registry);
    RegisterNotFunction(registry);
    RegisterDateTimeFunctions(registry);
    RegisterBinaryFunctions(registry);
    RegisterFormatFunctions(registry);
    RegisterListFunctions(registry);
    RegisterRandTextFunctions(registry);
    RegisterRandRegExpFunctions(registry);
    RegisterServiceHookFunctions(registry);
    RegisterSequenceFunctions(registry);
    RegisterRecordIdFunctions(registry);
    RegisterLinkFunctions(registry);
    RegisterFieldListFunctions(registry);
}

void RegisterBuiltInFunctions() { RegisterBuiltInFunctions(GetBuiltinFunctionRegistry()); }

FunctionRegistry& GetBuiltinFunctionRegistry() {
    static FunctionRegistry registry;
    return registry;
}

KernelRegistry<FunctionEntry>& GetNativeFunctionRegistry() {
    static KernelRegistry<FunctionEntry> registry;
    return registry;
}

KernelRegistry<FunctionEntry>& GetAggregateRegistry() {
    static KernelRegistry<FunctionEntry> registry;
    return registry;
}

}  // namespace brik
