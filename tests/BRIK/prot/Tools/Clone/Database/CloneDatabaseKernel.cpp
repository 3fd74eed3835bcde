// The kernel runs for the whole program: real tables and links, the process's page caches,
// temporary volumes in a private folder.
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Table.h"
#include "ProgramKernel.h"
#include "Methods/Method.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Values/I_Value.h"

namespace brik::clonetest {
namespace {

// The SQL layer's compiler is not built: calculated fields of these tests are one column of their
// table ("RecID" for identity fields), resolved through the field nodes.
smart_ptr<I_ENode> CompileColumn(const String& text, I_Unknown* tableFace, std::vector<I_Unknown*>* goods) {
    I_Table* table = QueryInterfaceAs<I_Table>(tableFace, iid::I_Table);
    Environment env(smart_ptr<I_Database>(table->get_Database()), nullptr, nullptr);
    env.mTables->AddItem(new TableOrAlias(smart_ptr<I_Table>(table)));
    smart_ptr<I_ENode> node(new ENode_Field_Desc(text));
    if (smart_ptr<I_ENode> resolved = node->Preprocess(env)) node = resolved;
    goods->push_back(table);
    return node;
}

[[maybe_unused]] ::testing::Environment* const kCloneKernel = test::AddProgramKernel(
    "zclonetmp", [] { gMethodCompiler = &CompileColumn; }, [] { gMethodCompiler = nullptr; });

}  // namespace
}  // namespace brik::clonetest
