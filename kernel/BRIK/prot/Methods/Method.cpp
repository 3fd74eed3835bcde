#include "Methods/Method.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Interfaces/I_Schema.h"
#include "Interfaces/I_SchemaStorable.h"
#include "Interfaces/I_Table.h"
#include "Properties/Properties.h"
#include "Values/I_Value.h"

namespace brik {

namespace {

constexpr u32 kErrFeatureNotSupported = 0x0A000;
constexpr u32 kErrDbReadOnly = 0x51503;

// Seam: evaluating and inspecting a compiled expression comes with the expression layer.
[[noreturn]] void ExpressionOperationMissing(const char* what) {
    throw xFeatureError(kErrFeatureNotSupported, std::string("Expression ") + what + " is not available");
}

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
    if (auto* storable = QueryInterfaceAs<I_SchemaStorable>(mField, iid::I_SchemaStorable)) {
        const SchemaStorageState state = storable->get_StorageState();
        if (state.schema && state.CanWrite && state.IsPersistent && state.schema->get_IsReadOnly())
            throw xDBError(kErrDbReadOnly, "Database is read-only.");
    }
    StoreText(text);
    Invalidate();
    Compile();
}

bool Method_SQL::Compile() {
    if (!gMethodCompiler)
        throw xFeatureError(kErrFeatureNotSupported, "The expression compiler is not available");
    std::vector<I_Unknown*> goods;
    smart_ptr<I_ENode> expression = gMethodCompiler(mText, mTable, &goods);
    mExpression = std::move(expression);
    // Dependencies wait for the field; registering them with it comes with the field layer.
    mPendingGoods = std::move(goods);
    return true;
}

void Method_SQL::TryCompile() {
    if (mExpression) return;
    try {
        Compile();
    } catch (const xException&) {
        // A formula that does not compile yet (it names a field not made yet) stays uncompiled.
    }
}

bool Method_SQL::get_IsCompiled() {
    TryCompile();
    return mExpression != nullptr;
}

i32 Method_SQL::get_Level() {
    if (!get_IsCompiled()) return kVolatile;
    ExpressionOperationMissing("level");
}

void Method_SQL::ResetValues() {
    if (mExpression) ExpressionOperationMissing("value reset");
}

void Method_SQL::CalcValue(u32, I_Value* value) {
    TryCompile();
    if (mExpression) ExpressionOperationMissing("evaluation");
    if (value) value->put_IsNull(true);
}

bool Method_SQL::get_IsDirty() const {
    if (mExpression) ExpressionOperationMissing("dirty state");
    return false;
}

bool Method_SQL::UsesField(smart_ptr<I_Field>) const {
    if (mExpression) ExpressionOperationMissing("field use");
    return false;
}

void Method_SQL::put_Field(smart_ptr<I_Field> field) { mField = field.get(); }

void Method_SQL::put_ReadMode(bool) {
    TryCompile();
    if (mExpression) ExpressionOperationMissing("read mode");
}

String Method_SQL::get_Description(i32) {
    TryCompile();
    if (mExpression) ExpressionOperationMissing("description");
    return String();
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
            // Compiled again when first used.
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
