// While a tree is copied, the registries map every copied node to its copy, so that a node
// reached twice is copied once and cross pointers between statement nodes can be re-aimed.
// They hold borrowed addresses only; a pair means something during one cloning run.
#pragma once

#include <mutex>
#include <unordered_map>
#include <vector>

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"
#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"
#include "Nodes/Expressions/Base/Node.h"

namespace brik {

struct I_ENode;

class NodeRegistry : public I_Unknown {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NodeRegistry)

  public:
    NodeRegistry() = default;
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // The first copy registered for a source stays; a null source changes nothing.
    virtual void Register(const void* source, const void* copy);
    virtual void Unregister(const void* source);
    virtual void Clear();

    const void* Find(const void* source) const;
    i32 get_Count() const;

    // Typed lookup: the registered copy of a node, or null.
    template <class T>
    T* FindAs(const void* source) const {
        return static_cast<T*>(const_cast<void*>(Find(source)));
    }

  protected:
    mutable std::mutex mMutex;
    std::unordered_map<const void*, const void*> mMap;
};

// A registry that also keeps the sources in registration order, read by position from 1.
class NodeRegistryEx : public NodeRegistry {
  public:
    void Register(const void* source, const void* copy) override;
    // Drops the pair and the first occurrence in the list.
    void Unregister(const void* source) override;
    void Clear() override;

    // Number of listed sources (a source registered twice is listed twice).
    i32 get_ListCount() const;
    // Source at a position from 1; null beyond the list.
    const void* get_ListItem(i32 position) const;

  private:
    std::vector<const void*> mList;
};

class NodeCloneRegistries : public I_Unknown, noncopyable {
    BRIK_REFCOUNTED()
    BRIK_IDENTITY_TABLE(NodeCloneRegistries)

  public:
    NodeCloneRegistries();

    NodeRegistry* get_General() const { return mGeneral.get(); }
    NodeRegistryEx* get_Constraints() const { return mConstraints.get(); }
    NodeRegistryEx* get_References() const { return mReferences.get(); }
    NodeRegistryEx* get_Blocks() const { return mBlocks.get(); }

    // Step 1 of every cloning run.
    void ClearAll();

  private:
    smart_ptr<NodeRegistry> mGeneral;
    smart_ptr<NodeRegistryEx> mConstraints;
    smart_ptr<NodeRegistryEx> mReferences;
    smart_ptr<NodeRegistryEx> mBlocks;
};

// The process-wide registries, made once on first use.
NodeCloneRegistries* GetNodeCloneRegistries();

// One cloning run. The outermost run on a thread takes the process-wide cloning lock, clears the
// registries first and clears them again at its end, so no pair outlives its run: a later run
// can never find the copy of a node whose address was since reused. Runs nest.
class NodeCloneRun : noncopyable {
  public:
    NodeCloneRun();
    ~NodeCloneRun();
};

namespace internal {
const I_Unknown* FindSharedCopy(const I_Unknown* source);
smart_ptr<I_Node> CloneAndRegister(const I_Unknown* source);
}  // namespace internal

// The copy of a sub-node that may be shared: the one already made in this run, else a new clone
// registered in the general registry. Null for a null node. Nodes are keyed by their I_Unknown,
// so one node reached through different interfaces is still one node.
template <class T>
smart_ptr<T> CloneShared(const T* node) {
    if (!node) return nullptr;
    NodeCloneRun run;
    const I_Unknown* source = node;
    if (const I_Unknown* copy = internal::FindSharedCopy(source)) {
        return smart_ptr<T>(dynamic_cast<T*>(const_cast<I_Unknown*>(copy)));
    }
    smart_ptr<I_Node> copy = internal::CloneAndRegister(source);
    return smart_ptr<T>(dynamic_cast<T*>(copy.get()));
}
template <class T>
smart_ptr<T> CloneShared(const smart_ptr<T>& node) {
    return CloneShared<T>(node.get());
}

// Clones a whole tree in one run (shared sub-nodes stay shared).
smart_ptr<I_Node> CloneTree(const I_Node* root);

// The last step of a statement-tree copy, inside the run once the whole tree is copied: the copy of
// each registered block whose pointer to another block is set is aimed at that block's copy, or at
// null when that block was not copied. Blocks register (source, copy) as addresses of Block;
// getLink reads a block's pointer, setLink sets it on a copy.
template <class Block, class GetLink, class SetLink>
void RelinkClonedBlocks(GetLink getLink, SetLink setLink) {
    NodeRegistryEx* blocks = GetNodeCloneRegistries()->get_Blocks();
    const i32 n = blocks->get_ListCount();
    for (i32 i = 1; i <= n; ++i) {
        const auto* source = static_cast<const Block*>(blocks->get_ListItem(i));
        const Block* target = getLink(*source);
        if (!target) continue;
        if (Block* copy = blocks->FindAs<Block>(source)) setLink(*copy, blocks->FindAs<Block>(target));
    }
}

// The same for the REFERENCES clauses of foreign keys: the copy of a clause points at the copy of
// its constraint, or at null when the constraint was not copied. Clauses register as addresses of
// Clause, constraints as addresses of Constraint.
template <class Clause, class Constraint, class GetLink, class SetLink>
void RelinkClonedReferences(GetLink getLink, SetLink setLink) {
    NodeCloneRegistries* registries = GetNodeCloneRegistries();
    NodeRegistryEx* references = registries->get_References();
    const i32 n = references->get_ListCount();
    for (i32 i = 1; i <= n; ++i) {
        const auto* source = static_cast<const Clause*>(references->get_ListItem(i));
        const Constraint* target = getLink(*source);
        if (!target) continue;
        if (Clause* copy = references->FindAs<Clause>(source)) {
            setLink(*copy, registries->get_Constraints()->FindAs<Constraint>(target));
        }
    }
}

// Deep copies of arrays that nodes own (the registries are not consulted).
void CopyStringPtrArray(const ArrayOfPtrs<String*>* source, smart_ptr<ArrayOfPtrs<String*>>& target);
void CopyStringArray(const ArrayOfClasses<String>* source, smart_ptr<ArrayOfClasses<String>>& target);
using StringPtrArrays = ArrayOfSmartPtrs<smart_ptr<ArrayOfPtrs<String*>>>;
void CopyStringPtrArrays(const StringPtrArrays* source, smart_ptr<StringPtrArrays>& target);
using NodeRow = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using NodeRows = ArrayOfSmartPtrs<smart_ptr<NodeRow>>;
void CloneNodeRows(const NodeRows* source, smart_ptr<NodeRows>& target);

}  // namespace brik
