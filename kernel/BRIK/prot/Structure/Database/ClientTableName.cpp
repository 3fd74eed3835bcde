#include "Structure/Database/ClientTableName.h"

#include "Nodes/Expressions/Variables/GlobalVariables.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Locks/GlobalEngineLocker.h"
#include "Registries/DatabaseManager.h"
#include "Services/Client/ClientContext.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Utilities/TableOrAlias.h"

namespace brik {

namespace {

// Position of the last "_", or -1.
i32 LastUnderscore(const String& name) {
    const char16_t* text = name.c_str();
    for (i32 i = name.length() - 1; i >= 0; --i)
        if (text[i] == u'_') return i;
    return -1;
}

// The leading decimal digits of the text after position; a text that is not a number reads as 0.
u64 NumberAfter(const String& name, i32 position) {
    const char16_t* text = name.c_str();
    u64 value = 0;
    for (i32 i = position + 1; i < name.length() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + static_cast<u64>(text[i] - u'0');
    return value;
}

// The comparison rule of the database of a table: false without one.
bool CaseRuleOf(I_Table* table) {
    if (!table) return false;
    auto* ex = dynamic_cast<I_DatabaseEx*>(table->get_Database());
    return ex && ex->get_IdentsCaseSensitive();
}

}  // namespace

String MakeLocalTempTableName(const String& name) {
    const ClientContext* context = GetClientContext();
    String result(name);
    result += "_";
    result.addLLong(static_cast<i64>(context->clientId));
    if (context->clientHandler) {
        result += "_";
        result.addLLong(static_cast<i64>(context->clientHandler->get_ConnectionNumber()));
    }
    return result;
}

String ResolveLocalTableName(const String& name) {
    if (name.isEmpty() || name.c_str()[0] != u'#') return name;
    return MakeLocalTempTableName(name);
}

bool StripOwnLocalTempSuffix(String& name) {
    // Cut a copy: the caller's name changes only when the whole suffix is the client's.
    String work(name);
    const ClientContext* context = GetClientContext();
    if (context->clientHandler) {
        const i32 at = LastUnderscore(work);
        if (at < 0) return false;
        if (static_cast<u32>(NumberAfter(work, at)) != context->clientHandler->get_ConnectionNumber()) return false;
        work.truncate(at);
    }
    const i32 at = LastUnderscore(work);
    if (at < 0) return false;
    if (NumberAfter(work, at) != context->clientId) return false;
    work.truncate(at);
    name = work;
    return true;
}

smart_ptr<I_Table> FindTableByName(const ArrayOfTables* tables, const String& name) {
    if (name.isEmpty()) return nullptr;
    const String resolved = ResolveLocalTableName(name);
    if (tables) {
        const bool caseSensitive = tables->get_Count() > 0 && CaseRuleOf((*tables)[0]);
        for (I_Table* table : *tables)
            if (table && StringCompare(table->get_Name(), resolved, caseSensitive) == 0) return smart_ptr<I_Table>(table);
    }
    if (gWarningsMode.get() != 0) {
        String text("No table with name ");
        text += name;
        LogWarning("Get Table", text.c_str(), true);
    }
    return nullptr;
}

smart_ptr<I_Table> FindTableOrAlias(const ArrayOfTableOrAlias* entries, const String& name, u32& index) {
    index = 0;
    if (name.isEmpty() || !entries) return nullptr;
    const String resolved = ResolveLocalTableName(name);
    const bool caseSensitive = entries->get_Count() > 0 && (*entries)[0] && CaseRuleOf((*entries)[0]->get_Table().get());
    for (u32 i = 0; i < entries->get_Count(); ++i) {
        TableOrAlias* entry = (*entries)[i];
        if (!entry) continue;
        // An aliased entry answers to its alias only.
        if (StringCompare(entry->get_Name(), resolved, caseSensitive) == 0) {
            index = i + 1;
            return entry->get_Table();
        }
    }
    return nullptr;
}

void OnClientDestroy(unsigned long long clientId) {
    // The registry's mutex and the engine lock are never held together.
    DropClientVariableValues(clientId);
    GlobalEngineLocker lock;
    DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    const u32 count = manager->get_DatabaseCount();
    for (u32 i = 1; i <= count; ++i) {
        I_Database* database = manager->get_Database(i);
        if (auto* db = QueryInterfaceAs<I_Database>(database, iid::I_Database)) db->OnClientDestroy(clientId);
    }
}

}  // namespace brik
