// Test doubles of the cursor export: a kernel cursor and the tables and databases that copying
// one makes (the kernel's fields, tables and databases stand here), and a cursor over SQLite.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/InterfaceIds.h"
#include "Interfaces/I_Cursor.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DuckDBCursor.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_FldBlob.h"
#include "Interfaces/I_SqlDatabase.h"
#include "Interfaces/I_SqliteCursor.h"
#include "Interfaces/I_Type.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Properties/I_Property.h"
#include "Strings/String.h"
#include "Util_classes/StConverters.h"
#include "Values/Binary/Value_Raw.h"
#include "Values/I_Value.h"
#include "Values/Value_Registry.h"
#include "Values/Value_enum.h"

namespace brik::test {

inline std::u16string U(const String& s) {
    return s.c_str() ? std::u16string(s.c_str(), static_cast<std::size_t>(s.length())) : std::u16string();
}

inline std::string Utf8(const String& s) {
    const char* p = s.getBufferUtf8();
    return p ? std::string(p) : std::string();
}

inline String FromUtf8(const std::string& s) { return String(s.data(), static_cast<int>(s.size()), "UTF-8"); }

// A new nullable value of the type, NULL.
inline smart_ptr<I_Value> NullValue(u32 type) {
    smart_ptr<I_Value> v(internal::CreateValue(type, 1));
    if (!v) throw std::logic_error("no value class for type " + std::to_string(type));
    v->put_IsNull(true);
    return v;
}

inline smart_ptr<I_Value> BytesValue(const std::string& bytes) {
    return smart_ptr<I_Value>(new Value_varbinary(bytes.data(), bytes.data() + bytes.size()));
}

// red, green, blue.
class Colours : public I_Type_Enumerated, public I_Type {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Colours)
    BRIK_INTERFACE(I_Type_Enumerated, ::brik::iid::I_Type_Enumerated)
    BRIK_INTERFACE(I_Type, ::brik::iid::I_Type)
    BRIK_INTERFACE_TABLE_END()

  public:
    u16 get_MaxIdentCount() const override { return 255; }
    void put_MaxIdentCount(u16) override {}
    u16 get_IdentCount() const override { return 3; }
    String get_IdentAsString(u16 n) const override {
        static const char16_t* const kNames[] = {u"red", u"green", u"blue"};
        return n >= 1 && n <= 3 ? String(kNames[n - 1]) : String();
    }
    u16 get_IdentAsLong(const String& ident) const override {
        for (u16 n = 1; n <= 3; ++n)
            if (get_IdentAsString(n) == ident) return n;
        return 0;
    }
    void AddIdent(const String&) override {}
    String get_TypeName() const override { return String(u"Colour"); }
    u32 get_MaxChars() const override { return 5; }
    String get_DefaultValue() const override { return String(); }
};

// A field of a kernel cursor or of a table made by copying one: a current value (the record
// buffer) and, for BLOB kinds, the data face.
class TestField : public I_Field, public I_FldBlob {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestField)
    BRIK_INTERFACE(I_Field, ::brik::iid::I_Field)
    BRIK_INTERFACE(I_FldBlob, ::brik::iid::I_FldBlob)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestField(std::u16string name, u32 type) : name(std::move(name)), type(type) { Blank(); }

    static bool IsBlobKind(u32 t) { return t == kTypeBLOB || t == kTypePicture || t == kTypeSound || t == kTypeMovie; }
    // An empty record buffer; kinds without a value class here (enumerations) hold a NULL text.
    void Blank() {
        if (IsBlobKind(type)) {
            value = smart_ptr<I_Value>(new Value_varbinary_null());
            value->put_IsNull(true);
            return;
        }
        smart_ptr<I_Value> v(internal::CreateValue(type, 1));
        value = v ? v : NullValue(kTypeText);
        value->put_IsNull(true);
    }

    u32 get_Type() const override { return type; }
    smart_ptr<I_Value> get_Value() const override { return value; }
    const String& get_Name() const override {
        mNameText = String(name.c_str(), static_cast<int>(name.size()));
        return mNameText;
    }
    bool get_Nullable() const override { return nullable; }
    bool get_IsMethod() const override { return isMethod; }
    bool get_Identity() const override { return identity; }
    smart_ptr<I_PropertyContainer> get_Properties() const override { return properties; }
    u32 get_MaxLength() const override { return maxLength; }
    void put_Value(smart_ptr<I_Value> v) override { value = v ? v->Clone(true) : nullptr; }

    // BLOB data: the bytes of the current value.
    u32 get_DataSize() const override { return value && !value->get_IsNull() ? value->get_Length() : 0; }
    u32 ReadData(char* buffer, u32 size) const override {
        const u32 n = std::min(size, get_DataSize());
        if (n) std::memcpy(buffer, value->begin(), n);
        return n;
    }
    void WriteData(const char* buffer, u32 size) override {
        if (writesLeft == 0) throw xFeatureError(0xA000, "disk full");
        if (writesLeft > 0) --writesLeft;
        value = BytesValue(std::string(buffer, size));
    }

    std::u16string name;
    u32 type;
    smart_ptr<I_Value> value;
    bool nullable = true, isMethod = false, identity = false;
    smart_ptr<I_PropertyContainer> properties;
    u32 maxLength = 0;
    int writesLeft = -1;  // BLOB writes before one fails; -1 never

  private:
    mutable String mNameText;
};

// Rows of values over fields; serves as a kernel cursor (its own table face) and as a table made
// by copying one.
class TestTable : public zsql::I_Cursor {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestTable)
    BRIK_INTERFACE(zsql::I_Cursor, ::brik::iid::I_Cursor)
    BRIK_INTERFACE(I_Table, ::brik::iid::I_Table)
    BRIK_INTERFACE_TABLE_END()

  public:
    using Row = std::vector<smart_ptr<I_Value>>;

    TestField& AddField(std::u16string name, u32 type) {
        fields.push_back(smart_ptr<TestField>(new TestField(std::move(name), type)));
        return *fields.back();
    }
    void AddRow(Row row) { rows.push_back(std::move(row)); }

    smart_ptr<I_Field> CreateField(const String& name, u32 type, u16 flags,
                                   smart_ptr<I_PropertyContainer> props) override {
        if (failOnField == U(name)) throw xFeatureError(0xA000, "CreateField");
        TestField& f = AddField(U(name), type);
        f.nullable = (flags & 1) != 0;
        f.properties = props;
        f.identity = identityNames.count(U(name)) != 0;
        if (TestField::IsBlobKind(type)) f.writesLeft = blobWritesLeft;
        createdFlags.push_back(flags);
        return smart_ptr<I_Field>(&f);
    }
    smart_ptr<I_Field> get_Field(u16 index) const override {
        return index >= 1 && index <= fields.size() ? smart_ptr<I_Field>(fields[index - 1].get()) : nullptr;
    }
    u16 get_FieldCount() const override { return static_cast<u16>(fields.size()); }
    const String& get_Name() const override { return name; }
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(const_cast<TestTable*>(this)); }

    bool FirstRecord() override {
        current = 0;
        return Load();
    }
    bool NextRecord() override {
        ++current;
        return Load();
    }
    void put_ForceRead(bool force) override { forceReadCalls.push_back(force); }
    void SetBlank(u32 mode) override {
        blankModes.push_back(mode);
        for (auto& f : fields) f->Blank();
    }
    REC_ID AddRecord() override {
        Row row;
        for (auto& f : fields) {
            if (f->identity) {
                f->value = NullValue(kTypeLong);
                f->value->put_Long(nextIdentity++);
            }
            row.push_back(f->value);
        }
        rows.push_back(row);
        return static_cast<REC_ID>(rows.size());
    }

    String name;
    std::vector<smart_ptr<TestField>> fields;
    std::vector<Row> rows;
    std::size_t current = 0;
    std::set<std::u16string> identityNames;
    std::u16string failOnField;
    int blobWritesLeft = -1;
    i32 nextIdentity = 100;
    std::vector<u16> createdFlags;
    std::vector<bool> forceReadCalls;
    std::vector<u32> blankModes;

  private:
    bool Load() {
        if (current >= rows.size()) return false;
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->value = rows[current][i];
        return true;
    }
};

class TestDatabase : public I_Database {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestDatabase)
    BRIK_INTERFACE(I_Database, ::brik::iid::I_Database)
    BRIK_INTERFACE_TABLE_END()

  public:
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }

    smart_ptr<I_Table> CreateTable(const String& tableName, u32 kind, u32 storage, u32 flag) override {
        smart_ptr<TestTable> t(new TestTable());
        t->name = tableName;
        t->identityNames = identityNames;
        t->failOnField = failOnField;
        t->blobWritesLeft = blobWritesLeft;
        tables.push_back(t);
        calls.push_back({kind, storage, flag});
        return smart_ptr<I_Table>(t.get());
    }
    void DropTable(smart_ptr<I_Table> table) override { dropped.push_back(table.get()); }

    struct Call {
        u32 kind, storage, flag;
    };
    std::vector<smart_ptr<TestTable>> tables;
    std::vector<Call> calls;
    std::vector<I_Table*> dropped;
    std::set<std::u16string> identityNames;
    std::u16string failOnField;
    int blobWritesLeft = -1;
};

class TestSqlDatabase : public zsql::I_SqlDatabase {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestSqlDatabase)
    BRIK_INTERFACE(zsql::I_SqlDatabase, ::brik::iid::I_SqlDatabase)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit TestSqlDatabase(smart_ptr<I_Database> base) : base(std::move(base)) {}
    u32 get_CursorCount() const override { return 0; }
    zsql::I_Cursor* get_Cursor(u32) const override { return nullptr; }
    smart_ptr<I_Database> get_BaseDatabase() const override { return base; }

    smart_ptr<I_Database> base;
};

// An SQLite connection in memory.
class SqliteDb {
  public:
    SqliteDb() {
        if (sqlite3_open(":memory:", &mDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    }
    ~SqliteDb() { sqlite3_close(mDb); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }
    sqlite3* get() const { return mDb; }

  private:
    sqlite3* mDb = nullptr;
};

// The rows of a query, read as the SQLite engine's cursor gives them: values by the column's
// storage class (integers as LLong, reals as Double, texts as Text, BLOBs as VarBinary) and by
// the declared types BOOLEAN and COLOUR (the enumeration above).
class SqliteTestCursor : public zsql::I_SqliteCursor {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(SqliteTestCursor)
    BRIK_INTERFACE(zsql::I_SqliteCursor, ::brik::iid::I_SqliteCursor)
    BRIK_INTERFACE_TABLE_END()

  public:
    SqliteTestCursor(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &mStatement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~SqliteTestCursor() override { sqlite3_finalize(mStatement); }

    u32 get_ColumnCount() const override { return static_cast<u32>(sqlite3_column_count(mStatement)); }
    String get_ColumnName(u32 i) const override {
        return FromUtf8(sqlite3_column_name(mStatement, static_cast<int>(i)));
    }
    bool NextRecord() override {
        if (mDone) return false;
        const int rc = sqlite3_step(mStatement);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error("sqlite3_step");
        mDone = true;
        return false;
    }
    smart_ptr<I_Value> get_Value(u32 index) const override {
        const int i = static_cast<int>(index);
        const char* declared = sqlite3_column_decltype(mStatement, i);
        const std::string decl = declared ? declared : "";
        switch (sqlite3_column_type(mStatement, i)) {
            case SQLITE_NULL: return NullValue(kTypeText);
            case SQLITE_INTEGER: {
                if (decl == "BOOLEAN") {
                    smart_ptr<I_Value> v = NullValue(kTypeBoolean);
                    v->put_Boolean(sqlite3_column_int64(mStatement, i) != 0);
                    return v;
                }
                if (decl == "COLOUR") {
                    smart_ptr<I_Type_Enumerated> colours(new Colours());
                    smart_ptr<I_Value> v(internal::CreateValue_Enum(colours, 1, false));
                    v->put_UShort(static_cast<u16>(sqlite3_column_int64(mStatement, i)));
                    return v;
                }
                smart_ptr<I_Value> v = NullValue(kTypeLLong);
                v->put_LLong(sqlite3_column_int64(mStatement, i));
                return v;
            }
            case SQLITE_FLOAT: {
                smart_ptr<I_Value> v = NullValue(kTypeDouble);
                v->put_Double(sqlite3_column_double(mStatement, i));
                return v;
            }
            case SQLITE_BLOB: {
                const char* p = static_cast<const char*>(sqlite3_column_blob(mStatement, i));
                const int n = sqlite3_column_bytes(mStatement, i);
                return BytesValue(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
            }
            default: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, i));
                const int n = sqlite3_column_bytes(mStatement, i);
                smart_ptr<I_Value> v = NullValue(kTypeText);
                v->put_String(FromUtf8(p ? std::string(p, static_cast<std::size_t>(n)) : std::string()));
                return v;
            }
        }
    }

  private:
    sqlite3_stmt* mStatement = nullptr;
    bool mDone = false;
};

// Rows of prepared values behind the SQLite or the DuckDB cursor face; the cursor stands before
// its first row.
template <class Face, u32 kId>
class RowsCursor : public Face {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(RowsCursor)
    BRIK_INTERFACE(Face, kId)
    BRIK_INTERFACE_TABLE_END()

  public:
    RowsCursor(std::vector<std::u16string> names, std::vector<std::vector<smart_ptr<I_Value>>> rows)
        : mNames(std::move(names)), mRows(std::move(rows)) {}
    u32 get_ColumnCount() const override { return static_cast<u32>(mNames.size()); }
    String get_ColumnName(u32 i) const override {
        return String(mNames[i].c_str(), static_cast<int>(mNames[i].size()));
    }
    bool NextRecord() override {
        if (mNext >= mRows.size()) return false;
        mCurrent = mNext++;
        return true;
    }
    smart_ptr<I_Value> get_Value(u32 i) const override { return mRows[mCurrent][i]; }

  private:
    std::vector<std::u16string> mNames;
    std::vector<std::vector<smart_ptr<I_Value>>> mRows;
    std::size_t mNext = 0, mCurrent = 0;
};

// Every value family entered, as the kernel's start leaves the registry.
class ExportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { internal::RegisterStandardValues(); }
};

}  // namespace brik::test
