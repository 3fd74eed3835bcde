// Method objects: the language-neutral text and kind, and the SQL formula.
#pragma once

#include <vector>

#include "Nodes/Expressions/Base/ENode.h"
#include "Interfaces/I_Method.h"

namespace brik {

struct I_Database;
struct I_Property;
struct I_Table;

class Method_Imp : public I_Method {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Method_Imp)
    BRIK_INTERFACE(I_Method, iid::I_Method)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Method_Imp(u32 kind = 0) : mKind(kind) {}
    ~Method_Imp() override = default;
    Method_Imp(const Method_Imp&) = delete;
    Method_Imp& operator=(const Method_Imp&) = delete;

    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    // Stores the text (null: empty), then drops what was compiled from the old one.
    void put_Text(const char16_t* text) override;
    u32 get_Kind() const override { return mKind; }
    void put_Kind(u32 kind) override { mKind = kind; }

    // A method of no language has no expression: it computes null and is the least deterministic.
    bool get_IsCompiled() override { return false; }
    i32 get_Level() override { return kVolatile; }
    void Invalidate() override {}
    void ResetValues() override {}
    bool Compile() override { return false; }
    void CalcValue(u32 recordId, I_Value* value) override;
    bool get_IsDirty() const override { return false; }
    bool UsesField(smart_ptr<I_Field>) const override { return false; }
    void put_Field(smart_ptr<I_Field>) override {}
    void put_ReadMode(bool) override {}
    String get_Description(i32) override { return String(); }

  protected:
    void StoreText(const char16_t* text);

    u32 mKind;
    String mText;
};

// The compiler the expression layer installs: the expression of text over table (its table
// interface, id 2051), and the objects the expression depends on into goods.
using MethodCompiler = smart_ptr<I_ENode> (*)(const String& text, I_Unknown* table,
                                              std::vector<I_Unknown*>* goods);
extern MethodCompiler gMethodCompiler;

class Method_SQL : public Method_Imp {
  public:
    // Either may be missing; the expression is shared.
    Method_SQL(smart_ptr<I_ENode> expression, const char16_t* text);
    ~Method_SQL() override;

    // Refuses a change of a field of a read-only database, stores, then compiles (which throws
    // on a text that does not compile, after storing it).
    void put_Text(const char16_t* text) override;
    using Method_Imp::put_Text;

    bool get_IsCompiled() override;
    i32 get_Level() override;
    void Invalidate() override { mExpression = nullptr; }
    void ResetValues() override;
    bool Compile() override;
    void CalcValue(u32 recordId, I_Value* value) override;
    bool get_IsDirty() const override;
    bool UsesField(smart_ptr<I_Field> field) const override;
    void put_Field(smart_ptr<I_Field> field) override;
    void put_ReadMode(bool flag) override;
    String get_Description(i32 level) override;

    // Keeps the table's table interface (id 2051), borrowed; null when the table has none.
    void put_Table(I_Table* table);
    I_Unknown* get_Table() const { return mTable; }
    I_Field* get_Field() const { return mField; }
    I_ENode* get_Expression() const { return mExpression.get(); }
    const std::vector<I_Unknown*>& get_PendingGoods() const { return mPendingGoods; }

  private:
    void TryCompile();
    // The database of the table, or null when it has none.
    I_Database* TableDatabase() const;
    // Registers the goods with the field's consumer face.
    void RegisterGoods(const std::vector<I_Unknown*>& goods);
    // The warning of a compilation that left no expression (warnings on).
    void ReportFailedCompilation() const;

    smart_ptr<I_ENode> mExpression;
    I_Unknown* mTable = nullptr;
    I_Field* mField = nullptr;
    std::vector<I_Unknown*> mPendingGoods;
};

// A new SQL method over text, bound to table and compiled once; a text that does not compile
// gives an uncompiled method. Count 0.
Method_SQL* MakeMethod_SQL(smart_ptr<I_Table> table, const char16_t* text);

// The method of a method property: language 1 gives MakeMethod_SQL of its text; other languages
// and other properties give null. Count 0.
I_Method* CreateMethod(smart_ptr<I_Table> table, smart_ptr<const I_Property> property);

}  // namespace brik
