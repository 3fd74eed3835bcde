// The column descriptor: a column reference as the text wrote it (qualifier, name, link path,
// column number, NEW or OLD), resolved each time its statement is prepared into a field node, a
// pointed field, a link or a variable. Resolution never changes the names it holds, so a cloned
// tree resolves again.
#pragma once

#include "Arrays/Array.h"
#include "Nodes/Expressions/Fields/ENode_Field.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"

namespace brik {

struct I_Link;

using NameArray = ArrayOfClasses<String>;
using ColumnList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class ENode_Field_Desc : public ENode_Field {
  public:
    // Node kind 5, mode 0.
    explicit ENode_Field_Desc(const String& columnName);
    // Node kind 0, written under a qualifier.
    ENode_Field_Desc(const String& qualifier, const String& columnName);
    // A trigger's NEW (isNew) or OLD column.
    ENode_Field_Desc(const String& columnName, bool isNew);
    ENode_Field_Desc(const ENode_Field_Desc& other);

    smart_ptr<I_Node> Clone() const override;
    void Dump(I_OStream& out) const override;

    i32 get_DescTag() override;
    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override;
    smart_ptr<ENode_Field> ResolveInTable(Environment& env, smart_ptr<I_Table> table) override;

    // What the tree walker fills after construction.
    void put_Path(smart_ptr<NameArray> path) { mPath = std::move(path); }
    void put_ColumnNumber(u32 number) { mColumnNumber = number; }
    void put_RollupIndex(u32 index) { mRollupIndex = index; }
    void put_ItemIndex(smart_ptr<I_ENode> index) { mpItemIndex = std::move(index); }

    const String& get_Qualifier() const { return mQualifier; }
    const String& get_ColumnName() const { return mColumnName; }
    NameArray* get_Path() const { return mPath.get(); }
    u32 get_ColumnNumber() const { return mColumnNumber; }
    u32 get_RollupIndex() const { return mRollupIndex; }
    bool get_DeletingTriggerRef() const { return mDeletingTriggerRef; }
    I_ENode* get_ItemIndex() const { return mpItemIndex.get(); }
    bool get_ItemIndexResolved() const { return mItemIndexResolved; }

    // The links from the start field or link, in order (a path of "a->b->c").
    smart_ptr<LinkPath> BuildLinkPath(I_Field* startField, I_Link* startLink);
    smart_ptr<ENode_Pointed_Field> MakeFinalFieldNode(smart_ptr<LinkPath> path, const String& lastName);
    // The SELECT list's expansion of all columns at the end of a path: the path from the
    // environment's tables (the join position kept in the descriptor), then one node per field.
    smart_ptr<LinkPath> BuildLinkPathInEnvironment(Environment& env);
    smart_ptr<ENode_Pointed_Field> MakePointedFieldNode(smart_ptr<LinkPath> path, I_Field* field);

  private:
    struct Source {
        smart_ptr<I_ENode> node;
        I_Field* field = nullptr;
        u32 joinIndex = 0;
        smart_ptr<I_Link> link;
    };

    Source FindSource(Environment& env);
    I_Field* FindUnqualifiedField(Environment& env, u32& joinIndex);
    smart_ptr<I_ENode> MakeFieldNode(I_Field* field, u32 joinIndex);
    smart_ptr<I_ENode> MakeLinkNode(const smart_ptr<I_Link>& link);
    // Path names 1 .. steps - 1 are link steps; the last is the final field unless rolled up.
    u32 StepCount() const;
    u32 PathCount() const;

    String mQualifier;
    String mColumnName;
    smart_ptr<NameArray> mPath;
    u32 mColumnNumber = 0;
    bool mDeletingTriggerRef = false;
    u32 mRollupIndex = 0;
    smart_ptr<I_ENode> mpItemIndex;
    bool mItemIndexResolved = false;
};

// Resolves a statement's column list in place; a column named twice raises 0x57502.
void ResolveColumnList(Environment& env, ColumnList& list);
void ResolveColumnListInTable(Environment& env, ColumnList& list, smart_ptr<I_Table> table);
// Puts the field node at position (from 1) unless its field was seen already. A node that is not a
// field node (a variable, a pointed field, a link) raises 0x8050B naming the column.
void AddUniqueFieldNode(smart_ptr<I_ENode> node, u32 position, ColumnList& list, FieldArray& seen);

// The field of a table by name (borrowed, null when none); logs the tables' "No field with name"
// warning when warnings are on.
I_Field* FindFieldInTable(I_Table* table, const String& name);

}  // namespace brik
