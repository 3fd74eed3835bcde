// Fields compile their default expressions through this seam: the expression compiler installs
// itself when it exists; until then compiling reports "not available".
#pragma once

#include <vector>

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Goods;
struct I_Table;
struct I_Value;

// A default expression compiled against a table.
struct I_CompiledDefault : public I_Unknown {
    // Whether some node of the tree reads a field.
    virtual bool get_RefersToField() const = 0;
    // The expression's value into value (the current record's values, RecID 0).
    virtual void Evaluate(I_Value* value) = 0;
    // The schema objects the expression uses (sequences, types...), borrowed: the field hears of
    // their changes.
    virtual std::vector<I_Goods*> get_UsedObjects() const { return {}; }
};

using DefaultExpressionCompiler = smart_ptr<I_CompiledDefault> (*)(I_Table* table, const String& text);

// Null brings back the default, which raises xFeatureError 0xA000 "Default expression".
void SetDefaultExpressionCompiler(DefaultExpressionCompiler compiler);
// May answer null (nothing compiled).
smart_ptr<I_CompiledDefault> CompileDefaultExpression(I_Table* table, const String& text);

}  // namespace brik
