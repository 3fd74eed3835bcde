#include "Services/Seams/DefaultExpression.h"

#include <atomic>

#include "Exceptions/Exceptions.h"

namespace brik {

namespace {
std::atomic<DefaultExpressionCompiler> gCompiler{nullptr};
}  // namespace

void SetDefaultExpressionCompiler(DefaultExpressionCompiler compiler) { gCompiler.store(compiler); }

smart_ptr<I_CompiledDefault> CompileDefaultExpression(I_Table* table, const String& text) {
    DefaultExpressionCompiler compiler = gCompiler.load();
    if (!compiler) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Default expression");
    return compiler(table, text);
}

}  // namespace brik
