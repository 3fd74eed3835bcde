// Shared by the tests of the functions over kernel objects: a kernel database made by
// CreateDatabase with sequences of its own, calls made through the built-in registry and prepared
// against that database, and the calling thread's client switched for a scope.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../FunctionTestKit.h"
#include "Nodes/Expressions/Constants/ENode_Str.h"
#include "Services/Client/ClientContext.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"
#include "Structure/Tables/Sequence.h"

namespace brik {
namespace kotest {

using namespace fntest;

inline smart_ptr<I_ENode> Str(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }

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

    smart_ptr<I_Database> db;
    Database_imp* imp;
    u32 ids = 0;
};

}  // namespace kotest
}  // namespace brik
