// Shared by the tests of the functions over kernel objects: a kernel database made by
// CreateDatabase with sequences of its own, calls made through the built-in registry and prepared
// against that database, and the calling thread's client switched for a scope.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../FunctionTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Services/Client/ClientContext.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"
#include "Services/Seams/DatabaseFacts.h"
#include "Services/Seams/TableWriteRules.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/BinaryLink/Binary_Link_Imp.h"
#include "Structure/Tables/Sequence.h"
#include "Structure/Tables/Table.h"
#include "Interfaces/I_TableStorage.h"
#include "Interfaces/I_FldStorage.h"

namespace brik {
namespace kotest {

using namespace fntest;

inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
// A bare name as the tree walker writes it (a table, link, field or direction word).
inline smart_ptr<I_ENode> Name(const char* name) { return smart_ptr<I_ENode>(new ENode_Field_Desc(String(name))); }
inline smart_ptr<I_ENode> Name(const char* qualifier, const char* name) {
    return smart_ptr<I_ENode>(new ENode_Field_Desc(String(qualifier), String(name)));
}

// A value of a new record's field; monostate is NULL.
using Cell = std::variant<std::monostate, i64, double, const char*>;

// The thread serves this client while the scope lives.
class AsClient {
  public:
    explicit AsClient(u64 client) : mSaved(GetClientContext()->clientId) { GetClientContext()->clientId = client; }
    ~AsClient() { GetClientContext()->clientId = mSaved; }
    AsClient(const AsClient&) = delete;
    AsClient& operator=(const AsClient&) = delete;

  private:
    u64 mSaved;
};

// The code of the xException a call raises, 0 for none; the message goes to text when given.
inline u32 ErrorOf(const std::function<void()>& call, std::string* text = nullptr) {
    try {
        call();
    } catch (xException& e) {
        if (text) *text = Narrow(e.get_ErrorString());
        return e.get_ErrorCode();
    }
    return 0;
}

// The database's side of the record-id, version and diagnose functions, until the database object
// answers them itself: every insert noted per database and client, versions and damage per database.
struct DatabaseSide : TableWriteRules {
    static DatabaseSide*& Current() {
        static DatabaseSide* current = nullptr;
        return current;
    }
    void NoteLastInsertedRecID(I_Database* database, REC_ID r) override {
        lastInserted[{database, GetClientContext()->clientId}] = r;
    }
    static REC_ID LastInserted(I_Database* database) {
        auto& map = Current()->lastInserted;
        auto it = map.find({database, GetClientContext()->clientId});
        return it == map.end() ? 0 : it->second;
    }
    static u16 FormatVersion(I_Database*) { return 800; }
    static u16 SchemaVersion(I_Database*) { return 7; }
    static bool Diagnose(I_Database* database, I_OStream*, u32) { return !Current()->damaged.count(database); }

    std::map<std::pair<I_Database*, u64>, REC_ID> lastInserted;
    std::set<I_Database*> damaged;
};

// Installs a database side for a scope.
class DatabaseSideInstalled {
  public:
    explicit DatabaseSideInstalled(DatabaseSide& side) {
        static const DatabaseFacts facts{&DatabaseSide::LastInserted, &DatabaseSide::FormatVersion,
                                         &DatabaseSide::SchemaVersion, &DatabaseSide::Diagnose};
        DatabaseSide::Current() = &side;
        SetTableWriteRules(&side);
        SetDatabaseFacts(&facts);
    }
    ~DatabaseSideInstalled() {
        SetDatabaseFacts(nullptr);
        SetTableWriteRules(nullptr);
        DatabaseSide::Current() = nullptr;
    }
    DatabaseSideInstalled(const DatabaseSideInstalled&) = delete;
    DatabaseSideInstalled& operator=(const DatabaseSideInstalled&) = delete;
};

struct KernelDb {
    KernelDb() : db(CreateDatabase(kStorage_RAM, false)), imp(dynamic_cast<Database_imp*>(db.get())) {
        // Dates read as 2040-01-01 00:00:00.
        DTFormat* format = db->get_DTFormat();
        format->mDateFormat = kYMD;
        format->mDateSep = u'-';
        format->mTimeSep = u':';
    }

    // A temporary sequence (nothing goes to a schema) from start by increment within [min, max].
    Sequence& AddSequence(const char* name, i64 start = 1, i64 increment = 1, i64 minimum = 0,
                          i64 maximum = i64{1} << 62, bool cycled = false) {
        smart_ptr<Sequence> sequence(
            new Sequence(db.get(), String(name), ++ids, false, true, minimum, maximum, increment, cycled, start));
        imp->RegisterSequence(sequence.get());
        return *sequence;
    }

    // The call by name, prepared against the database.
    smart_ptr<ENode_Func> Call(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
        smart_ptr<ENode_Func> node = MakeFunction(name, Args(arguments));
        Environment env(db, nullptr, nullptr);
        if (smart_ptr<I_ENode> replacement = node->Preprocess(env)) ADD_FAILURE() << "replaced";
        return node;
    }

    // A table in memory with nullable fields of the given types, in order.
    Table& AddTable(const char* name, std::initializer_list<std::pair<const char*, u32>> fields) {
        smart_ptr<I_Table> made = imp->MakeNewTable(String(name), kTblPermanent, kStorage_RAM, 0);
        auto* table = dynamic_cast<Table*>(made.get());
        if (!table) throw std::logic_error("not a table object");
        if (!table->get_TableStorage()->get_IsOpen()) table->get_TableStorage()->Create();
        for (const auto& [field, type] : fields) table->CreateField(String(field), type, kFldNullable, nullptr);
        return *table;
    }

    // A record through the table's insert, one cell per field.
    static REC_ID Insert(Table& table, std::initializer_list<Cell> cells) {
        table.SetBlank(kForAdd);
        u16 position = 1;
        for (const Cell& cell : cells) {
            I_Value* value = dynamic_cast<I_FieldEx*>(table.get_Field(position++).get())->get_Value(kForAdd).get();
            if (std::holds_alternative<std::monostate>(cell)) value->put_IsNull(true);
            if (const i64* n = std::get_if<i64>(&cell)) value->put_LLong(*n);
            if (const double* d = std::get_if<double>(&cell)) value->put_Double(*d);
            if (const char* const* t = std::get_if<const char*>(&cell)) value->put_String(*t);
        }
        return table.AddRecord();
    }

    // A link from left (One) to right (Many), registered in the database.
    Binary_Link_Imp& AddLink(const char* name, Table& left, Table& right) {
        smart_ptr<Binary_Link_Imp> link(new Binary_Link_1M(db, ++ids, String(name), &left, &right, kOnDelete_SetNull,
                                                           kStorage_RAM, true, kLinkStorage_Ordinary));
        link->Create();
        imp->RegisterLink(link.get());
        links.push_back(link);
        return *link;
    }

    // The call prepared over these joined tables.
    smart_ptr<ENode_Func> CallOver(std::initializer_list<Table*> joined, const char* name,
                                   std::initializer_list<smart_ptr<I_ENode>> arguments) {
        smart_ptr<ENode_Func> node = MakeFunction(name, Args(arguments));
        Environment env(db, nullptr, nullptr);
        env.mTables = smart_ptr<TablesInScope>(new TablesInScope());
        for (Table* table : joined) env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(table)));
        if (smart_ptr<I_ENode> replacement = node->Preprocess(env)) ADD_FAILURE() << "replaced";
        return node;
    }

    smart_ptr<I_Database> db;
    Database_imp* imp;
    u32 ids = 0;
    std::vector<smart_ptr<Binary_Link_Imp>> links;
};

}  // namespace kotest
}  // namespace brik
