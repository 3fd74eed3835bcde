// Service functions over the client and the database: the record id last inserted (in a database,
// in a table) or last (un)linked in a link, the current user, the kernel, file-format and schema
// versions, and the database's self-check. What the database object does not answer yet comes
// through the seam Services/Seams/DatabaseFacts.h.
#pragma once

#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Nodes/Functions/ENode_Func_Numeric.h"
#include "Nodes/Functions/ENode_Func_String.h"

namespace brik {

struct I_Database;

// The open database a name argument names (evaluated for record); a NULL or unknown name raises
// xDBError 0x51504 with the name (empty for NULL).
I_Database* FindDatabaseNamedBy(I_ENode& nameArgument, REC_ID record);

class ENode_Func_LastRecID : public ENode_Func_Int {
  public:
    ENode_Func_LastRecID();
    // A copy starts without a database.
    ENode_Func_LastRecID(const ENode_Func_LastRecID& other) : I_Unknown(), ENode_Func_Int(other) {}
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_LastRecID(*this)); }

    i32 get_Level() override { return kVolatile; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    // The calling client's last inserted record id (unsigned 32-bit), 0 for none.
    i64 get_LLong(REC_ID record) override;

  private:
    I_Database* mDatabase = nullptr;
};

// The table and link forms: [db_name,] object_name. The database is found at binding; the object at
// binding for a constant name, else for each record (a name column may name several objects).
class ENode_Func_LastRecID_Of_Object : public ENode_Func_Int {
  public:
    ENode_Func_LastRecID_Of_Object() = default;
    ENode_Func_LastRecID_Of_Object(const ENode_Func_LastRecID_Of_Object& other)
        : I_Unknown(), ENode_Func_Int(other) {}

    i32 get_Level() override { return kVolatile; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    i64 get_LLong(REC_ID record) override;

  protected:
    // Looks the object up by the name argument for record; raises the kind's "not found".
    virtual void Bind(const String& name, bool isNull) = 0;
    virtual REC_ID ReadBound() = 0;

    I_Database* mDatabase = nullptr;
    bool mNameIsConstant = false;
    bool mBound = false;

  private:
    void BindFor(REC_ID record);
};

class ENode_Func_LastRecID_Of_Table : public ENode_Func_LastRecID_Of_Object {
  public:
    ENode_Func_LastRecID_Of_Table();
    ENode_Func_LastRecID_Of_Table(const ENode_Func_LastRecID_Of_Table& other)
        : I_Unknown(), ENode_Func_LastRecID_Of_Object(other) {}
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_LastRecID_Of_Table(*this)); }

  protected:
    // 0x70503 when the database has no such table.
    void Bind(const String& name, bool isNull) override;
    REC_ID ReadBound() override;

  private:
    smart_ptr<I_Table> mTable;
};

class ENode_Func_LastRecID_Of_Link_Base : public ENode_Func_LastRecID_Of_Object {
  public:
    ENode_Func_LastRecID_Of_Link_Base() = default;
    ENode_Func_LastRecID_Of_Link_Base(const ENode_Func_LastRecID_Of_Link_Base& other)
        : I_Unknown(), ENode_Func_LastRecID_Of_Object(other) {}

  protected:
    // 0x81502 when the database has no link of the link family by that name.
    void Bind(const String& name, bool isNull) override;
    REC_ID ReadBound() override;
    virtual bool get_IsLeft() const = 0;

  private:
    smart_ptr<I_Link> mLink;
};

class ENode_Func_LastLeftRecID_Of_Link : public ENode_Func_LastRecID_Of_Link_Base {
  public:
    ENode_Func_LastLeftRecID_Of_Link();
    ENode_Func_LastLeftRecID_Of_Link(const ENode_Func_LastLeftRecID_Of_Link& other) = default;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_LastLeftRecID_Of_Link(*this));
    }

  protected:
    bool get_IsLeft() const override { return true; }
};

class ENode_Func_LastRightRecID_Of_Link : public ENode_Func_LastRecID_Of_Link_Base {
  public:
    ENode_Func_LastRightRecID_Of_Link();
    ENode_Func_LastRightRecID_Of_Link(const ENode_Func_LastRightRecID_Of_Link& other) = default;
    smart_ptr<I_Node> Clone() const override {
        return smart_ptr<I_Node>(new ENode_Func_LastRightRecID_Of_Link(*this));
    }

  protected:
    bool get_IsLeft() const override { return false; }
};

// NULL unless a client is served.
class ENode_Func_Current_UserID : public ENode_Func_Int {
  public:
    ENode_Func_Current_UserID();
    ENode_Func_Current_UserID(const ENode_Func_Current_UserID& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Current_UserID(*this)); }

    i32 get_Level() override { return kStable; }
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    i64 get_LLong(REC_ID record) override;
};

// The client handler's login name; NULL without a handler.
class ENode_Func_Current_User : public ENode_Func_String {
  public:
    ENode_Func_Current_User();
    ENode_Func_Current_User(const ENode_Func_Current_User& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Current_User(*this)); }

    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID record) override;
};

// A constant text: the kernel's version from the factory, the file-format or schema version from
// preparation.
class ENode_Func_VersionText : public ENode_Func_String {
  public:
    ENode_Func_VersionText() = default;
    ENode_Func_VersionText(const ENode_Func_VersionText& other) = default;

    String get_String(REC_ID record, i32 maxChars) override;
    using ENode_Func_String::get_String;
    u32 CalcStringLength(REC_ID) override { return 10; }

  protected:
    String mText;
};

class ENode_Func_KernelVersion : public ENode_Func_VersionText {
  public:
    ENode_Func_KernelVersion();
    ENode_Func_KernelVersion(const ENode_Func_KernelVersion& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_KernelVersion(*this)); }
};

class ENode_Func_DatabaseVersion : public ENode_Func_VersionText {
  public:
    ENode_Func_DatabaseVersion();
    ENode_Func_DatabaseVersion(const ENode_Func_DatabaseVersion& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_DatabaseVersion(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
};

class ENode_Func_SchemaVersion : public ENode_Func_VersionText {
  public:
    ENode_Func_SchemaVersion();
    ENode_Func_SchemaVersion(const ENode_Func_SchemaVersion& other) = default;
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_SchemaVersion(*this)); }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
};

// 1 when the database's self-check finds nothing wrong, else 0; every reading runs it again.
class ENode_Diagnose : public ENode_Func_Int {
  public:
    ENode_Diagnose();
    ENode_Diagnose(const ENode_Diagnose& other) : I_Unknown(), ENode_Func_Int(other) {}
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Diagnose(*this)); }

    i32 get_Level() override { return kVolatile; }
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    i32 get_Long(REC_ID record) override { return static_cast<i32>(get_LLong(record)); }
    i64 get_LLong(REC_ID record) override;

  private:
    I_Database* mDatabase = nullptr;
};

// last_recid ... diagnose_db.
void RegisterRecordIdFunctions(FunctionRegistry& registry);

}  // namespace brik
