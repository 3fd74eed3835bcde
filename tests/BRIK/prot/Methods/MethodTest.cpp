#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Interfaces/I_Table.h"
#include "Methods/FormulaTaskRun.h"
#include "Methods/Method.h"
#include "Properties/Properties.h"
#include "Services/Tasks/Tasks.h"
#include "Values/Value_Numeric.h"

namespace brik {
namespace {

struct FakeTableEx : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(FakeTableEx)
};

// A table whose table interface (2051) is a separate object, as a real table's second base is.
class FakeTable : public I_Table {
    BRIK_REFCOUNTED()

  public:
    void* QueryInterface(u32 id) const override {
        if (id == iid::I_TableEx) return static_cast<I_Unknown*>(&mEx);
        if (id == iid::I_Table || id == iid::I_Unknown) return const_cast<FakeTable*>(this);
        return nullptr;
    }
    smart_ptr<I_Field> CreateField(const String&, u32, u16, smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    smart_ptr<I_Field> get_Field(u16) const override { return nullptr; }
    u16 get_FieldCount() const override { return 0; }

    mutable FakeTableEx mEx;
};

class FakeSchema : public I_Schema {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeSchema)
    BRIK_INTERFACE(I_Schema, 0)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FakeSchema(bool readOnly) : mReadOnly(readOnly) {}
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u32 GetIntProperty(I_SchemaStorable*, i32, bool*) override { return 0; }
    String GetStringProperty(I_SchemaStorable*, i32, bool*) override { return String(); }
    void PutIntProperty(I_SchemaStorable*, i32, u32) override {}
    void PutStringProperty(I_SchemaStorable*, i32, const String&) override {}
    void RemoveProperty(I_SchemaStorable*, i32) override {}
    // The method's text row.
    void PutStringProperty(I_SchemaStorable*, i32, const String&, bool) override {}
    void PutTextProperty(I_SchemaStorable*, i32, const String&, bool) override {}

  private:
    bool mReadOnly;
};

class FakeField : public I_Field, public I_SchemaStorable {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(FakeField)
    BRIK_INTERFACE(I_Field, 0x7001)
    BRIK_INTERFACE(I_SchemaStorable, iid::I_SchemaStorable)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit FakeField(SchemaStorageState state) : mState(std::move(state)) {}
    u32 get_Type() const override { return 0; }
    smart_ptr<I_Value> get_Value() const override { return nullptr; }
    bool get_IsLoading() const override { return false; }
    SchemaStorageState get_StorageState() const override { return mState; }

  private:
    SchemaStorageState mState;
};

struct FakeNode : public ENode {};

// A compiler that accepts texts without "?" and counts its calls.
struct CompilerScope {
    static inline int sCalls = 0;
    static inline I_Unknown* sLastTable = nullptr;
    static smart_ptr<I_ENode> Compile(const String& text, I_Unknown* table, std::vector<I_Unknown*>* goods) {
        ++sCalls;
        sLastTable = table;
        if (text.c_str()[0] == 0 || std::u16string(text.c_str()).find(u'?') != std::u16string::npos)
            throw xMethodError(0x90001u, "syntax");
        goods->push_back(table);
        return smart_ptr<I_ENode>(new FakeNode());
    }
    CompilerScope() {
        sCalls = 0;
        gMethodCompiler = &Compile;
    }
    ~CompilerScope() { gMethodCompiler = nullptr; }
};

bool IsNullAfterCalc(I_Method& m) {
    smart_ptr<Value_ulong_null> v(new Value_ulong_null());
    v->put_IsNull(false);
    m.CalcValue(1, v.get());
    return v->get_IsNull();
}

TEST(Method, WithoutACompilerAMethodExistsUncompiled) {
    smart_ptr<FakeTable> table(new FakeTable());
    Method_SQL* raw = MakeMethod_SQL(table, u"Price * Quantity");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->get_RefsCount(), 0u);
    smart_ptr<Method_SQL> m(raw);
    EXPECT_EQ(m->get_Kind(), 1u);
    EXPECT_EQ(m->get_Text(), String(u"Price * Quantity"));
    EXPECT_EQ(m->get_Table(), static_cast<I_Unknown*>(&table->mEx));
    EXPECT_FALSE(m->get_IsCompiled());
    EXPECT_EQ(m->get_Expression(), nullptr);
    EXPECT_EQ(m->get_Level(), I_Method::kVolatile);
    EXPECT_FALSE(m->get_IsDirty());
    EXPECT_TRUE(IsNullAfterCalc(*m));
    EXPECT_EQ(m->get_Description(3), String());
    EXPECT_THROW(m->Compile(), xFeatureError);
    EXPECT_EQ(m->QueryInterface(iid::I_Method), static_cast<I_Method*>(raw));
}

TEST(Method, AFailedCompilationIsRetriedOnFirstUse) {
    CompilerScope compiler;
    smart_ptr<FakeTable> table(new FakeTable());
    smart_ptr<Method_SQL> m(MakeMethod_SQL(table, u"A + ?"));
    EXPECT_EQ(CompilerScope::sCalls, 1);
    EXPECT_EQ(CompilerScope::sLastTable, static_cast<I_Unknown*>(&table->mEx));
    EXPECT_EQ(m->get_Expression(), nullptr);
    EXPECT_EQ(m->get_Text(), String(u"A + ?"));
    EXPECT_FALSE(m->get_IsCompiled());
    EXPECT_EQ(CompilerScope::sCalls, 2);

    // A text that compiles: stored, compiled once, and not compiled again by later questions.
    m->put_Text(u"A + 1");
    EXPECT_EQ(CompilerScope::sCalls, 3);
    EXPECT_NE(m->get_Expression(), nullptr);
    EXPECT_TRUE(m->get_IsCompiled());
    EXPECT_EQ(CompilerScope::sCalls, 3);
    EXPECT_EQ(m->get_PendingGoods().size(), 1u);
    // The expression answers for the method: a plain node's level, and it reads NULL.
    EXPECT_EQ(m->get_Level(), m->get_Expression()->get_Level());
    EXPECT_TRUE(IsNullAfterCalc(*m));

    m->Invalidate();
    EXPECT_EQ(m->get_Expression(), nullptr);
    EXPECT_TRUE(m->get_IsCompiled());
    EXPECT_EQ(CompilerScope::sCalls, 4);
}

TEST(Method, PutTextThatDoesNotCompileThrowsAfterStoring) {
    CompilerScope compiler;
    // The table outlives its methods, as a field's table does.
    smart_ptr<FakeTable> table(new FakeTable());
    smart_ptr<Method_SQL> m(MakeMethod_SQL(table, u"1"));
    ASSERT_NE(m->get_Expression(), nullptr);
    EXPECT_THROW(m->put_Text(u"?"), xMethodError);
    EXPECT_EQ(m->get_Text(), String(u"?"));
    EXPECT_EQ(m->get_Expression(), nullptr);  // the old text's expression is gone
}

TEST(Method, TextAsStringAndAsCharactersAgree) {
    CompilerScope compiler;
    smart_ptr<Method_SQL> a(new Method_SQL(nullptr, nullptr));
    smart_ptr<Method_SQL> b(new Method_SQL(nullptr, u"old"));
    EXPECT_EQ(a->get_Text(), String());
    a->put_Text(String(u"Qty * 2"));
    b->put_Text(u"Qty * 2");
    EXPECT_EQ(a->get_Text(), b->get_Text());
    EXPECT_EQ(a->get_Text(), String(u"Qty * 2"));
    EXPECT_EQ(a->get_Expression() != nullptr, b->get_Expression() != nullptr);
    EXPECT_EQ(CompilerScope::sCalls, 2);

    smart_ptr<Method_Imp> plain(new Method_Imp(5));
    plain->put_Text(String(u"x"));
    EXPECT_EQ(plain->get_Text(), String(u"x"));
    plain->put_Text(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(plain->get_Text(), String());
    EXPECT_EQ(plain->get_Kind(), 5u);
    plain->put_Kind(1);
    EXPECT_EQ(plain->get_Kind(), 1u);
    EXPECT_TRUE(IsNullAfterCalc(*plain));
    EXPECT_FALSE(plain->get_IsCompiled());
}

TEST(Method, ReadOnlyDatabaseRefusesANewTextBeforeAnyChange) {
    CompilerScope compiler;
    struct Case {
        bool readOnly, canWrite, persistent, refused;
    };
    const Case cases[] = {{true, true, true, true},
                          {false, true, true, false},
                          {true, false, true, false},
                          {true, true, false, false}};
    for (const Case& c : cases) {
        SchemaStorageState state;
        state.schema = smart_ptr<I_Schema>(new FakeSchema(c.readOnly));
        state.CanWrite = c.canWrite;
        state.IsPersistent = c.persistent;
        smart_ptr<FakeField> field(new FakeField(state));
        smart_ptr<Method_SQL> m(new Method_SQL(nullptr, u"old"));
        m->put_Field(smart_ptr<I_Field>(static_cast<I_Field*>(field.get())));
        EXPECT_EQ(m->get_Field(), static_cast<I_Field*>(field.get()));
        if (c.refused) {
            try {
                m->put_Text(u"new");
                ADD_FAILURE() << "no refusal";
            } catch (const xDBError& e) {
                EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
            }
            EXPECT_EQ(m->get_Text(), String(u"old"));
        } else {
            m->put_Text(u"new");
            EXPECT_EQ(m->get_Text(), String(u"new"));
        }
    }
}

TEST(Method, CreateMethodByPropertyLanguage) {
    smart_ptr<FakeTable> table(new FakeTable());
    {
        I_Method* raw = CreateMethod(table, smart_ptr<const I_Property>(new Prop_MethodSql(u"RecID")));
        ASSERT_NE(raw, nullptr);
        smart_ptr<I_Method> m(raw);
        auto* sql = dynamic_cast<Method_SQL*>(raw);
        ASSERT_NE(sql, nullptr);
        EXPECT_EQ(sql->get_Table(), static_cast<I_Unknown*>(&table->mEx));
        EXPECT_EQ(m->get_Text(), String(u"RecID"));
    }
    {
        CompilerScope compiler;  // a syntax error still gives a method, and nothing leaves
        I_Method* raw = nullptr;
        EXPECT_NO_THROW(raw = CreateMethod(table, smart_ptr<const I_Property>(new Prop_MethodSql(u"1 +? 2"))));
        ASSERT_NE(raw, nullptr);
        smart_ptr<I_Method> m(raw);
        EXPECT_EQ(dynamic_cast<Method_SQL*>(raw)->get_Expression(), nullptr);
    }
    for (u32 language : {0u, 2u, 3u, 9u})
        EXPECT_EQ(CreateMethod(table, smart_ptr<const I_Property>(new Prop_Method(u"RecID", language))), nullptr)
            << language;
    EXPECT_EQ(CreateMethod(table, smart_ptr<const I_Property>(new PropertyString(u"name", String(u"RecID")))),
              nullptr);
    EXPECT_EQ(CreateMethod(table, nullptr), nullptr);
}

class RunTask : public Task {
  public:
    std::function<void(RunTask&)> body;
    double get_Completion() const override { return 0.0; }
    void Run() override {
        FormulaTaskRun run(*this);
        EXPECT_EQ(get_State(), kRunning);
        body(*this);
    }
};

TEST(FormulaTaskRun, EndsFinishedUnlessTheStateChangedMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(RunTask&)> body;
        bool throws;
        I_Task::EState end;
    };
    const Case cases[] = {
        {"normal", [](RunTask&) {}, false, I_Task::kFinished},
        {"exception", [](RunTask&) { throw xTableError(0x70001u); }, true, I_Task::kFinished},
        {"foreign exception", [](RunTask&) { throw std::runtime_error("x"); }, true, I_Task::kFinished},
        {"cancelled", [](RunTask& t) { t.put_State(I_Task::kCancelled); }, false, I_Task::kCancelled},
        {"cancelled then throws",
         [](RunTask& t) {
             t.put_State(I_Task::kCancelled);
             throw xTableError(0x70001u);
         },
         true, I_Task::kCancelled},
    };
    for (const Case& c : cases) {
        smart_ptr<RunTask> task(new RunTask());
        task->body = c.body;
        EXPECT_EQ(task->get_State(), I_Task::kNotStarted);
        bool threw = false;
        try {
            task->Run();
        } catch (...) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
        EXPECT_EQ(task->get_State(), c.end) << c.name;
    }
}

}  // namespace
}  // namespace brik
