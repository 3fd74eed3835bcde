#include "Nodes/Functions/ENode_Func_RecordIds.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_LinkEx.h"
#include "Interfaces/I_Table.h"
#include "Interfaces/I_TableEx.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Records/KernelVersion.h"
#include "Registries/DatabaseManager.h"
#include "Services/Client/ClientContext.h"
#include "Services/Seams/DatabaseFacts.h"

namespace brik {

namespace {

// An empty name is quoted as such, not as an absent parameter.
const char16_t* Quoted(const String& name) { return name.isEmpty() ? u"" : name.c_str(); }

I_Database* RequireDatabase(I_Database* database) {
    if (!database) throw xDBError(ERR_DB_NOT_FOUND, u"");
    return database;
}

}  // namespace

I_Database* FindDatabaseNamedBy(I_ENode& nameArgument, REC_ID record) {
    String name = nameArgument.get_String(record, -1);
    I_Database* database = nullptr;
    if (nameArgument.get_IsNull())
        name = String();
    else if (!name.isEmpty())
        database = DatabaseManager::get_DatabaseManager()->get_Database(name.c_str());
    if (!database) throw xDBError(ERR_DB_NOT_FOUND, Quoted(name));
    return database;
}

// ---------------------------------------------------------------- last_recid

ENode_Func_LastRecID::ENode_Func_LastRecID() {
    Describe(*this, "Last_RecID", ArgCountWord(0, 1), "dbName = currentDb",
             "Returns the last RecID inserted in the database. If dbName is specified then returns the last RecID for "
             "the specified database. Otherwise for the current database.",
             kFuncCat_Service);
}

smart_ptr<I_ENode> ENode_Func_LastRecID::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mDatabase = env.mDatabase;
    return nullptr;
}

i64 ENode_Func_LastRecID::get_LLong(REC_ID record) {
    mIsNull = false;
    if (mArgCount > 0) mDatabase = FindDatabaseNamedBy(*Arg(0), record);
    return static_cast<i64>(GetDatabaseFacts().lastInsertedRecID(RequireDatabase(mDatabase)));
}

// ---------------------------------------------------------------- table and link forms

smart_ptr<I_ENode> ENode_Func_LastRecID_Of_Object::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mDatabase = mArgCount > 1 ? FindDatabaseNamedBy(*Arg(0), 0) : env.mDatabase;
    mBound = false;
    mNameIsConstant = Arg(mArgCount - 1u)->get_Level() == kConst;
    if (mNameIsConstant) BindFor(0);
    return nullptr;
}

void ENode_Func_LastRecID_Of_Object::BindFor(REC_ID record) {
    I_ENode* nameArg = Arg(mArgCount - 1u);
    const String name = nameArg->get_String(record, -1);
    const bool isNull = nameArg->get_IsNull();
    mBound = false;
    Bind(isNull ? String() : name, isNull);
    mBound = true;
}

i64 ENode_Func_LastRecID_Of_Object::get_LLong(REC_ID record) {
    mIsNull = false;
    // A name read per record names this record's object.
    if (!mNameIsConstant || !mBound) BindFor(record);
    return static_cast<i64>(ReadBound());
}

ENode_Func_LastRecID_Of_Table::ENode_Func_LastRecID_Of_Table() {
    Describe(*this, "Last_RecID_Of_Table", ArgCountWord(1, 2), "[db_name = current_db], table_name",
             "Returns the last RecID inserted in the particular table. If dbName is specified then table is seeking in "
             "that database, otherwise in the current database.",
             kFuncCat_Service);
}

void ENode_Func_LastRecID_Of_Table::Bind(const String& name, bool isNull) {
    mTable = nullptr;
    if (!isNull && !name.isEmpty() && mDatabase) mTable = mDatabase->get_Table(name);
    if (!mTable) throw xTableError(ERR_TABLE_NOT_FOUND, Quoted(name));
}

REC_ID ENode_Func_LastRecID_Of_Table::ReadBound() {
    auto* table = dynamic_cast<I_TableEx*>(mTable.get());
    if (!table) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Last inserted record id of this table kind");
    return table->get_LastInsertedRecID();
}

void ENode_Func_LastRecID_Of_Link_Base::Bind(const String& name, bool isNull) {
    mLink = nullptr;
    if (!isNull && !name.isEmpty() && mDatabase) {
        smart_ptr<I_Link> link = mDatabase->get_Link(name);
        // Only links of the link family keep the last pair.
        if (dynamic_cast<I_LinkLastPair*>(link.get())) mLink = link;
    }
    if (!mLink) throw xLinkError(ERR_LINK_NOT_FOUND, Quoted(name));
}

REC_ID ENode_Func_LastRecID_Of_Link_Base::ReadBound() {
    const auto& pair = dynamic_cast<I_LinkLastPair&>(*mLink);
    return get_IsLeft() ? pair.get_LastLinkedLeft() : pair.get_LastLinkedRight();
}

ENode_Func_LastLeftRecID_Of_Link::ENode_Func_LastLeftRecID_Of_Link() {
    Describe(*this, "Last_Left_RecId_Of_Link", ArgCountWord(1, 2), "[db_name = current_db], link_name",
             "Returns the last left RecID (un)linked in the particular link. If dbName is specified then link is "
             "seeking in that database, otherwise in the current database.",
             kFuncCat_Service);
}

ENode_Func_LastRightRecID_Of_Link::ENode_Func_LastRightRecID_Of_Link() {
    Describe(*this, "Last_Right_RecId_Of_Link", ArgCountWord(1, 2), "[db_name = current_db], link_name",
             "Returns the last right RecID (un)linked in the particular link. If dbName is specified then link is "
             "seeking in that database, otherwise in the current database.",
             kFuncCat_Service);
}

// ---------------------------------------------------------------- user

ENode_Func_Current_UserID::ENode_Func_Current_UserID() {
    Describe(*this, "Current_UserID", ArgCountWord(0, 0), "", "Returns current UserID.", kFuncCat_Service);
}

i64 ENode_Func_Current_UserID::get_LLong(REC_ID) {
    const ClientContext* context = GetClientContext();
    mIsNull = context->clientId == 0;
    return mIsNull ? 0 : static_cast<i64>(context->userId);
}

ENode_Func_Current_User::ENode_Func_Current_User() {
    Describe(*this, "Current_UserName", ArgCountWord(0, 0), "Str", "Returns current user login name.",
             kFuncCat_Service);
}

String ENode_Func_Current_User::get_String(REC_ID, i32 maxChars) {
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    mIsNull = handler == nullptr;
    if (mIsNull) return String();
    return CutText(handler->get_Login(), maxChars);
}

u32 ENode_Func_Current_User::CalcStringLength(REC_ID) {
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    return handler ? static_cast<u32>(handler->get_Login().length()) : 0;
}

// ---------------------------------------------------------------- versions

String ENode_Func_VersionText::get_String(REC_ID, i32 maxChars) {
    mIsNull = false;
    return CutText(mText, maxChars);
}

ENode_Func_KernelVersion::ENode_Func_KernelVersion() {
    Describe(*this, "kernelVersion", ArgCountWord(0, 0), "",
             "Returns the version of Zelora engine (and therefore Zelora Server itself).", kFuncCat_Service);
    mText = String(GetKernelVersionString());
}

ENode_Func_DatabaseVersion::ENode_Func_DatabaseVersion() {
    Describe(*this, "databaseVersion", ArgCountWord(0, 0), "", "Returns the current version of database file format.",
             kFuncCat_Service);
}

smart_ptr<I_ENode> ENode_Func_DatabaseVersion::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mText = DecimalText(GetDatabaseFacts().formatVersion(RequireDatabase(env.mDatabase)));
    return nullptr;
}

ENode_Func_SchemaVersion::ENode_Func_SchemaVersion() {
    Describe(*this, "schemaVersion", ArgCountWord(0, 0), "", "Returns the current version of database schema.",
             kFuncCat_Service);
}

smart_ptr<I_ENode> ENode_Func_SchemaVersion::Preprocess_alg(Environment& env) {
    ENode_Func_String::Preprocess_alg(env);
    mText = DecimalText(GetDatabaseFacts().schemaVersion(RequireDatabase(env.mDatabase)));
    return nullptr;
}

// ---------------------------------------------------------------- diagnose

ENode_Diagnose::ENode_Diagnose() {
    Describe(*this, "Diagnose_db", ArgCountWord(0, 1), "[db_name = current_db]", "Returns 1 if db is ok 0 otherwise.",
             kFuncCat_Service);
}

smart_ptr<I_ENode> ENode_Diagnose::Preprocess_alg(Environment& env) {
    ENode_Func_Int::Preprocess_alg(env);
    mDatabase = mArgCount > 0 ? FindDatabaseNamedBy(*Arg(0), 0) : env.mDatabase;
    return nullptr;
}

i64 ENode_Diagnose::get_LLong(REC_ID) {
    mIsNull = false;
    return GetDatabaseFacts().diagnose(RequireDatabase(mDatabase), nullptr, 0) ? 1 : 0;
}

// ---------------------------------------------------------------- registration

void RegisterRecordIdFunctions(FunctionRegistry& registry) {
    RegisterFunc(String("last_recid"), MakeNodeFactory<ENode_Func_LastRecID>(), registry);
    RegisterFunc(String("last_recid_of_table"), MakeNodeFactory<ENode_Func_LastRecID_Of_Table>(), registry);
    RegisterFunc(String("last_left_recid_of_link"), MakeNodeFactory<ENode_Func_LastLeftRecID_Of_Link>(), registry);
    RegisterFunc(String("last_right_recid_of_link"), MakeNodeFactory<ENode_Func_LastRightRecID_Of_Link>(), registry);
    RegisterFunc(String("current_user_id"), MakeNodeFactory<ENode_Func_Current_UserID>(), registry);
    RegisterFunc(String("current_user_name"), MakeNodeFactory<ENode_Func_Current_User>(), registry);
    RegisterFunc(String("version"), MakeNodeFactory<ENode_Func_KernelVersion>(), registry);
    RegisterFunc(String("databaseversion"), MakeNodeFactory<ENode_Func_DatabaseVersion>(), registry);
    RegisterFunc(String("schemaversion"), MakeNodeFactory<ENode_Func_SchemaVersion>(), registry);
    RegisterFunc(String("diagnose_db"), MakeNodeFactory<ENode_Diagnose>(), registry);
}

}  // namespace brik
