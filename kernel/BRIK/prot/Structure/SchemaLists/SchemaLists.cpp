#include "Structure/SchemaLists/SchemaLists.h"

#include <algorithm>
#include <vector>

#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_Field.h"
#include "Values/I_Value.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/SchemaSeams.h"
#include "Structure/Fields/Field_Imp.h"
#include "Interfaces/I_FieldEx.h"

namespace brik {

std::atomic<EDumpSortOrder> gDumpSortOrder{kSchemaDefined};

EDumpSortOrder CurrentDumpSortOrder() {
    const ClientContext* context = GetClientContext();
    if (context->clientHandler)
        return context->clientHandler->get_DumpSortOrder() == kSorted ? kSorted : kSchemaDefined;
    return gDumpSortOrder.load();
}

namespace {

// Items 1..count that pass the test, in the database's order; never null.
template <class Array, class Count, class At, class Keep>
smart_ptr<Array> Collect(Count count, At at, Keep keep) {
    const u32 n = count();
    smart_ptr<Array> result(new Array(n));
    for (u32 i = 1; i <= n; ++i) {
        auto item = at(i);
        if (item && keep(item.get())) result->AddItem(item.get());
    }
    return result;
}

// Ascending by the kind's name when the dump order asks for it.
template <class Array, class NameOf>
smart_ptr<Array> SortedForDump(smart_ptr<Array> items, NameOf nameOf) {
    if (CurrentDumpSortOrder() != kSorted) return items;
    using Item = std::remove_pointer_t<decltype((*items)[0])>;
    std::vector<Item*> order(items->begin(), items->begin() + items->get_Count());
    std::sort(order.begin(), order.end(), [&](Item* a, Item* b) { return nameOf(a) < nameOf(b); });
    smart_ptr<Array> sorted(new Array(items->get_Count()));
    for (Item* item : order) sorted->AddItem(item);
    return sorted;
}

smart_ptr<ArrayOfTables> TablesOfKinds(I_Database* database, bool permanent, bool system) {
    return Collect<ArrayOfTables>([&] { return database->get_TableCount(); },
                                  [&](u32 i) { return database->get_Table(i); },
                                  [&](I_Table* t) {
                                      const u32 kind = t->get_TableKind();
                                      return (permanent && kind == kTblPermanent) || (system && kind == kTblSystem);
                                  });
}

String TableName(I_Table* t) { return t->get_Name(); }
String StyleName(I_IndexStyle* s) { return s->get_Name(); }
String LinkName(I_Link* l) { return l->get_LinkName(); }
String ViewName(I_View* v) { return v->get_Name(); }
String ProcedureName(I_StoredProcedure* p) { return p->get_Name(); }

}  // namespace

smart_ptr<ArrayOfTables> CollectPermanentTables(I_Database* database) { return TablesOfKinds(database, true, false); }
smart_ptr<ArrayOfTables> CollectStoredTables(I_Database* database) { return TablesOfKinds(database, true, true); }
smart_ptr<ArrayOfTables> CollectStoredTablesForDump(I_Database* database) {
    return SortedForDump(CollectStoredTables(database), TableName);
}
smart_ptr<ArrayOfTables> CollectSystemTables(I_Database* database) { return TablesOfKinds(database, false, true); }

smart_ptr<ArrayOfIndexStyles> CollectIndexStyles(I_Database* database) {
    return Collect<ArrayOfIndexStyles>([&] { return database->get_IndexStyleCount(); },
                                       [&](u32 i) { return database->get_IndexStyle_ByIndex(i); },
                                       [](I_IndexStyle* s) { return !s->get_IsTemporary(); });
}
smart_ptr<ArrayOfIndexStyles> CollectIndexStylesForDump(I_Database* database) {
    return SortedForDump(CollectIndexStyles(database), StyleName);
}

smart_ptr<ArrayOfLinks> CollectLinks(I_Database* database) {
    return Collect<ArrayOfLinks>([&] { return database->get_LinkCount(); },
                                 [&](u32 i) { return database->get_Link(i); },
                                 [](I_Link* l) { return !l->get_IsTemporary(); });
}
smart_ptr<ArrayOfLinks> CollectLinksForDump(I_Database* database) {
    return SortedForDump(CollectLinks(database), LinkName);
}

smart_ptr<ArrayOfViews> CollectViews(I_Database* database) {
    return Collect<ArrayOfViews>([&] { return database->get_ViewCount(); },
                                 [&](u32 i) { return database->get_View(i); },
                                 [](I_View* v) { return !v->get_IsTemporary(); });
}
smart_ptr<ArrayOfViews> CollectViewsForDump(I_Database* database) {
    return SortedForDump(CollectViews(database), ViewName);
}

smart_ptr<ArrayOfProcedures> CollectProcedures(I_Database* database) {
    return Collect<ArrayOfProcedures>([&] { return database->get_ProcedureCount(); },
                                      [&](u32 i) { return database->get_StoredProcedure(i); },
                                      [](I_StoredProcedure*) { return true; });
}
smart_ptr<ArrayOfProcedures> CollectProceduresForDump(I_Database* database) {
    return SortedForDump(CollectProcedures(database), ProcedureName);
}

smart_ptr<ArrayOfTriggers> CollectTriggers(I_Database* database) {
    return Collect<ArrayOfTriggers>([&] { return database->get_TriggerCount(); },
                                    [&](u32 i) { return database->get_Trigger(i); },
                                    [](I_Trigger*) { return true; });
}

smart_ptr<ArrayOfUnknowns> CollectAggregates(I_Database* database) { return CollectAggregateObjects(database, false); }
smart_ptr<ArrayOfUnknowns> CollectAggregatesForDump(I_Database* database) {
    return CollectAggregateObjects(database, true);
}

smart_ptr<ArrayOfFieldsForDump> CollectFieldsForDump(I_Table* table) {
    const u16 count = table->get_FieldCount();
    smart_ptr<ArrayOfFieldsForDump> result(new ArrayOfFieldsForDump(count));
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        auto* ex = field ? QueryInterfaceAs<I_FieldEx>(field.get(), iid::I_FieldEx) : nullptr;
        if (!ex) continue;
        auto* imp = dynamic_cast<Field_Imp*>(field.get());
        if (imp && imp->get_IsTemporary()) continue;
        result->AddItem(ex);
    }
    if (CurrentDumpSortOrder() != kSorted) return result;
    std::vector<I_FieldEx*> order;
    for (u32 i = 0; i < result->get_Count(); ++i) order.push_back((*result)[i]);
    std::sort(order.begin(), order.end(), [](I_FieldEx* a, I_FieldEx* b) {
        return dynamic_cast<I_Field*>(a)->get_Name() < dynamic_cast<I_Field*>(b)->get_Name();
    });
    smart_ptr<ArrayOfFieldsForDump> sorted(new ArrayOfFieldsForDump(count));
    for (I_FieldEx* field : order) sorted->AddItem(field);
    return sorted;
}

}  // namespace brik
