// Small nodes for the expression tests: an operator over operands that clones the way every family
// with operands does, statement nodes with cross pointers, and a database that has a collator.
#pragma once

#include <string>
#include <vector>

#include "Interfaces/I_Database.h"
#include "Interfaces/I_Type.h"
#include "Localization/I_Localizable.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Streams/Streams.h"

namespace brik::test {

// '+' or '*' over its operands; null when an operand is null.
class TestOp : public ENode {
  public:
    TestOp(char op, std::vector<smart_ptr<I_ENode>> operands)
        : ENode(kNode_Func), mOp(op), mOperands(std::move(operands)) {
        mType = kExpr_INT;
    }
    // Operands through CloneShared, so one reached twice in a run is copied once.
    TestOp(const TestOp& other)
        : I_Unknown(), ENode(other), mOp(other.mOp), mPrepared(other.mPrepared), mCollatorSource(other.mCollatorSource) {
        for (const smart_ptr<I_ENode>& operand : other.mOperands) mOperands.push_back(CloneShared(operand));
    }

    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestOp(*this)); }

    void Dump(I_OStream& out) const override {
        out.WriteIndent();
        out.put("TestOp( ", -1);
        out.put(mOp);
        out.put(mPrepared ? " ) prepared" : " )", -1);
        out.put('\n');
        out.IndentRight();
        for (const smart_ptr<I_ENode>& operand : mOperands) {
            if (auto* node = QueryInterfaceAs<I_Node>(operand.get(), iid::I_Node)) node->Dump(out);
        }
        out.IndentLeft();
    }

    bool get_IsLeaf() override { return false; }
    u32 get_ChildCount() override { return static_cast<u32>(mOperands.size()); }
    I_ENode* get_Child(u32 position) override {
        return position >= 1 && position <= mOperands.size() ? mOperands[position - 1].get() : nullptr;
    }

    i64 get_LLong(REC_ID record) override {
        i64 result = mOp == '*' ? 1 : 0;
        for (const smart_ptr<I_ENode>& operand : mOperands) {
            const i64 value = operand->get_LLong(record);
            if (operand->get_IsNull()) {
                mIsNull = true;
                return 0;
            }
            result = mOp == '*' ? result * value : result + value;
        }
        mIsNull = false;
        return result;
    }
    double get_Double(REC_ID record) override { return static_cast<double>(get_LLong(record)); }

    smart_ptr<I_ENode> Preprocess_alg(Environment& env) override {
        for (smart_ptr<I_ENode>& operand : mOperands) {
            if (smart_ptr<I_ENode> replacement = operand->Preprocess(env)) operand = replacement;
        }
        mPrepared = true;
        mCollatorSource = env.mCollator;
        return nullptr;
    }

    // Worked out on first use, as families do.
    I_Collator* get_Collator() override {
        if (!mCollator) mCollator = mCollatorSource;
        return mCollator;
    }
    I_Collator* PeekCollator() const { return mCollator; }
    bool IsPrepared() const { return mPrepared; }

  private:
    char mOp;
    bool mPrepared = false;
    I_Collator* mCollatorSource = nullptr;
    std::vector<smart_ptr<I_ENode>> mOperands;
};

inline smart_ptr<TestOp> Op(char op, std::vector<smart_ptr<I_ENode>> operands) {
    return smart_ptr<TestOp>(new TestOp(op, std::move(operands)));
}

// Statement nodes with cross pointers, registered as the cloning protocol asks.
class TestStatementNode : public Node {
  public:
    TestStatementNode() = default;
    TestStatementNode(const TestStatementNode& other) : I_Unknown(), Node(other) {
        for (const smart_ptr<I_Node>& part : other.mParts) mParts.push_back(CloneShared(part));
    }
    void Dump(I_OStream& out) const override { PutIndentedLine(out, "statement"); }

    std::vector<smart_ptr<I_Node>> mParts;
};

class TestConstraint : public TestStatementNode {
  public:
    TestConstraint() = default;
    // Constraints register in their copy constructor.
    TestConstraint(const TestConstraint& other) : I_Unknown(), TestStatementNode(other) {
        GetNodeCloneRegistries()->get_Constraints()->Register(static_cast<const TestConstraint*>(&other),
                                                              static_cast<const TestConstraint*>(this));
    }
    smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestConstraint(*this)); }
};

class TestReferences : public TestStatementNode {
  public:
    smart_ptr<I_Node> Clone() const override {
        smart_ptr<TestReferences> copy(new TestReferences(*this));
        GetNodeCloneRegistries()->get_References()->Register(this, copy.get());
        return copy;
    }
    // Borrowed.
    TestConstraint* mConstraint = nullptr;
};

class TestBlock : public TestStatementNode {
  public:
    smart_ptr<I_Node> Clone() const override {
        smart_ptr<TestBlock> copy(new TestBlock(*this));
        GetNodeCloneRegistries()->get_Blocks()->Register(this, copy.get());
        return copy;
    }
    // Borrowed.
    TestBlock* mOuter = nullptr;
};

// The statement-tree copy: the root's clone, then the cross pointers re-aimed inside the same run.
inline smart_ptr<I_Node> CloneStatementTree(const I_Node& root) {
    NodeCloneRun run;
    smart_ptr<I_Node> copy = root.Clone();
    RelinkClonedBlocks<TestBlock>([](const TestBlock& b) { return b.mOuter; },
                                  [](TestBlock& b, TestBlock* target) { b.mOuter = target; });
    RelinkClonedReferences<TestReferences, TestConstraint>(
        [](const TestReferences& r) { return r.mConstraint; },
        [](TestReferences& r, TestConstraint* target) { r.mConstraint = target; });
    return copy;
}

// Language settings with ICU's default locale and collator of their own.
class TestLocalizable : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(TestLocalizable)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    TestLocalizable() : Localizable_Imp(true, true, false) {}
    bool get_NeedSwap() const override { return false; }
};

// A database that answers I_Localizable with its own settings.
class TestDatabase : public I_Database {
    BRIK_REFCOUNTED()

  public:
    void* QueryInterface(u32 id) const override {
        if (id == iid::I_Unknown) return static_cast<I_Unknown*>(const_cast<TestDatabase*>(this));
        if (id == iid::I_Localizable) return mLocalizable ? mLocalizable->QueryInterface(id) : nullptr;
        return nullptr;
    }
    smart_ptr<I_Type> CreateType(const String&, u32) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    DTFormat* get_DTFormat() override { return nullptr; }

    I_Collator* get_Collator() const { return mLocalizable->get_Collator(); }

  private:
    smart_ptr<TestLocalizable> mLocalizable{new TestLocalizable()};
};

// A whole expression copied in one run. (A family's own Clone is the I_Node one: the copy of that
// node alone, each of its operands in a run of its own.)
inline smart_ptr<I_ENode> CloneExpr(const I_ENode& node) { return node.Clone(); }

// The text a node dumps.
inline std::string DumpText(const I_Node& node) {
    String text;
    String_Stream stream(&text);
    node.Dump(stream);
    std::string out;
    for (i32 i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

inline std::string Narrow(const String& s) {
    std::string out;
    for (i32 i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

}  // namespace brik::test
