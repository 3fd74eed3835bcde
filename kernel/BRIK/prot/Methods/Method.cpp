#include "Methods/Method.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Dependencies.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Interfaces/I_Table.h"
#include "Nodes/Expressions/Predicates/ENode_Pred_Logic.h"
#include "Properties/Properties.h"
#include "Services/Client/ClientContext.h"
#include "Services/Logs/KernelLogs.h"
#include "Nodes/Expressions/Utilities/ValueUtilities.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr i32 kPropMethodText = 84;
// Longer texts go to the schema's long-text form.
constexpr i32 kMaxShortText = 503;

// The table's database for the time of one compilation or evaluation, the previous one back on
// every way out.
class CurrentDbScope {
  public:
    explicit CurrentDbScope(I_Database* db) : mSaved(GetCurrentDb()), mChanged(db != nullptr) {
        if (mChanged) SetCurrentDb(db);
    }
    ~CurrentDbScope() {
        if (mChanged) SetCurrentDb(mSaved);
    }
    CurrentDbScope(const CurrentDbScope&) = delete;
    CurrentDbScope& operator=(const CurrentDbScope&) = delete;

  private:
    I_Database* mSaved;
    bool mChanged;
};

}  // namespace

MethodCompiler gMethodCompiler = nullptr;

// ---------------------------------------------------------------- Method_Imp

void Method_Imp::put_Text(const String& text) { put_Text(text.c_str()); }

void Method_Imp::put_Text(const char16_t* text) {
    StoreText(text);
    Invalidate();
}

void Method_Imp::StoreText(const char16_t* text) { mText = text ? String(text) : String(); }

void Method_Imp::CalcValue(u32, I_Value* value) {
    if (value) value->put_IsNull(true);
}

// ---------------------------------------------------------------- Method_SQL

Method_SQL::Method_SQL(smart_ptr<I_ENode> expression, const char16_t* text)
    : Method_Imp(kKindSQL), mExpression(std::move(expression)) {
    StoreText(text);
    mPendingGoods.reserve(10);
}

Method_SQL::~Method_SQL() = default;

void Method_SQL::put_Table(I_Table* table) {
    mTable = table ? static_cast<I_Unknown*>(table->QueryInterface(iid::I_TableEx)) : nullptr;
}

void Method_SQL::put_Text(const char16_t* text) {
    auto* storable = QueryInterfaceAs<I_SchemaStorable>(mField, iid::I_SchemaStorable);
    SchemaStorageState state;
    if (storable) state = storable->get_StorageState();
    if (state.schema && state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
        throw xDBError(ERR_DB_READ_ONLY, "Database is read-only.");
    StoreText(text);
    Invalidate();
    Compile();
    if (storable && state.schema && state.CanWrite && state.IsPersistent) {
        if (mText.length() > kMaxShortText) state.schema->PutTextProperty(storable, kPropMethodText, mText, true);
        else state.schema->PutStringProperty(storable, kPropMethodText, mText, true);
    }
}

I_Database* Method_SQL::TableDatabase() const {
    auto* table = QueryInterfaceAs<I_Table>(mTable, iid::I_Table);
    if (!table) return nullptr;
    try {
        return table->get_Database();
    } catch (const xFeatureError&) {
        // A table without a database: the current one stays.
        return nullptr;
    }
}

void Method_SQL::RegisterGoods(const std::vector<I_Unknown*>& goods) {
    auto* consumer = QueryInterfaceAs<I_Consumer>(mField, iid::I_Consumer);
    if (!consumer) return;
    for (I_Unknown* entry : goods)
        if (auto* item = QueryInterfaceAs<I_Goods>(entry, iid::I_Goods)) consumer->AddGoods(item);
}

void Method_SQL::ReportFailedCompilation() const {
    if (gWarningsMode.get() == 0 || mExpression) return;
    String text;
    I_Table* table = QueryInterfaceAs<I_Table>(mTable, iid::I_Table);
    if (mField) {
        try {
            if (table) {
                text.append(table->get_Name());
                text.append(".");
            }
            text.append(mField->get_Name());
        } catch (const xFeatureError&) {
            text.append(mText);
        }
    } else {
        text.append(mText);
    }
    LogWarning("Method compilation failed - ", text.c_str() ? text.c_str() : u"");
}

bool Method_SQL::Compile() {
    std::vector<I_Unknown*> goods;
    try {
        if (!gMethodCompiler)
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "The expression compiler is not available");
        smart_ptr<I_ENode> expression;
        {
            CurrentDbScope current(TableDatabase());
            expression = gMethodCompiler(mText, mTable, &goods);
        }
        // A formula that is a comparison is the comparison itself, not its wrapper.
        if (auto* wrapper = dynamic_cast<ENode_Pred_Expr*>(expression.get()))
            expression = smart_ptr<I_ENode>(wrapper->get_Child(1));
        mExpression = std::move(expression);
        if (mField && !goods.empty()) RegisterGoods(goods);
        else mPendingGoods = std::move(goods);
    } catch (...) {
        ReportFailedCompilation();
        throw;
    }
    ReportFailedCompilation();
    return true;
}

void Method_SQL::TryCompile() {
    if (mExpression) return;
    try {
        Compile();
    } catch (const xException&) {
        // A formula that does not compile yet (it names a field not made yet) stays uncompiled;
        // Compile has already logged the failure as a warning.
    }
}

bool Method_SQL::get_IsCompiled() {
    TryCompile();
    return mExpression != nullptr;
}

i32 Method_SQL::get_Level() {
    if (!get_IsCompiled()) return kVolatile;
    return mExpression->get_Level();
}

void Method_SQL::ResetValues() {
    if (mExpression) mExpression->put_ValueLoaded(false);
}

void Method_SQL::CalcValue(u32 recordId, I_Value* value) {
    TryCompile();
    if (!value) return;
    if (!mExpression) {
        value->put_IsNull(true);
        return;
    }
    CurrentDbScope current(TableDatabase());
    AssignFieldValueToValue(value, mExpression.get(), recordId);
}

bool Method_SQL::get_IsDirty() const { return mExpression && mExpression->get_IsDirty(); }

bool Method_SQL::UsesField(smart_ptr<I_Field> field) const { return mExpression && mExpression->UsesField(field); }

void Method_SQL::put_Field(smart_ptr<I_Field> field) {
    mField = field.get();
    if (!mField || mPendingGoods.empty()) return;
    std::vector<I_Unknown*> goods = std::move(mPendingGoods);
    mPendingGoods.clear();
    RegisterGoods(goods);
}

void Method_SQL::put_ReadMode(bool flag) {
    TryCompile();
    if (mExpression) mExpression->put_ReadMode(flag);
}

String Method_SQL::get_Description(i32 level) {
    TryCompile();
    return mExpression ? mExpression->get_Description(level) : String();
}

// ---------------------------------------------------------------- factories

Method_SQL* MakeMethod_SQL(smart_ptr<I_Table> table, const char16_t* text) {
    // Handed out with count 0: the caller's first smart_ptr takes it.
    auto* method = new Method_SQL(nullptr, text);
    try {
        method->put_Table(table.get());
        try {
            method->Compile();
        } catch (const xException&) {
            // Compiled again when first used; Compile has already logged the failure as a warning.
        }
    } catch (...) {
        delete method;
        throw;
    }
    return method;
}

I_Method* CreateMethod(smart_ptr<I_Table> table, smart_ptr<const I_Property> property) {
    const auto* method = dynamic_cast<const Prop_Method*>(property.get());
    if (!method || method->get_Language() != Prop_MethodSql::kLanguageSql) return nullptr;
    return MakeMethod_SQL(std::move(table), method->get_String().c_str());
}

}  // namespace brik
