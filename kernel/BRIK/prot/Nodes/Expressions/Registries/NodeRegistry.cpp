#include "Nodes/Expressions/Registries/NodeRegistry.h"

#include <algorithm>
#include <atomic>

#include "Interfaces/I_ENode.h"

namespace brik {

void NodeRegistry::Register(const void* source, const void* copy) {
    if (!source) return;
    std::lock_guard lock(mMutex);
    mMap.emplace(source, copy);
}

void NodeRegistry::Unregister(const void* source) {
    if (!source) return;
    std::lock_guard lock(mMutex);
    mMap.erase(source);
}

void NodeRegistry::Clear() {
    std::lock_guard lock(mMutex);
    mMap.clear();
}

const void* NodeRegistry::Find(const void* source) const {
    std::lock_guard lock(mMutex);
    auto it = mMap.find(source);
    return it == mMap.end() ? nullptr : it->second;
}

i32 NodeRegistry::get_Count() const {
    std::lock_guard lock(mMutex);
    return static_cast<i32>(mMap.size());
}

void NodeRegistryEx::Register(const void* source, const void* copy) {
    if (!source) return;
    std::lock_guard lock(mMutex);
    mMap.emplace(source, copy);
    mList.push_back(source);
}

void NodeRegistryEx::Unregister(const void* source) {
    if (!source) return;
    std::lock_guard lock(mMutex);
    mMap.erase(source);
    auto it = std::find(mList.begin(), mList.end(), source);
    if (it != mList.end()) mList.erase(it);
}

void NodeRegistryEx::Clear() {
    std::lock_guard lock(mMutex);
    mMap.clear();
    mList.clear();
}

i32 NodeRegistryEx::get_ListCount() const {
    std::lock_guard lock(mMutex);
    return static_cast<i32>(mList.size());
}

const void* NodeRegistryEx::get_ListItem(i32 position) const {
    std::lock_guard lock(mMutex);
    if (position < 1 || static_cast<size_t>(position) > mList.size()) return nullptr;
    return mList[static_cast<size_t>(position - 1)];
}

NodeCloneRegistries::NodeCloneRegistries()
    : mGeneral(new NodeRegistry()),
      mConstraints(new NodeRegistryEx()),
      mReferences(new NodeRegistryEx()),
      mBlocks(new NodeRegistryEx()) {}

void NodeCloneRegistries::ClearAll() {
    mGeneral->Clear();
    mConstraints->Clear();
    mReferences->Clear();
    mBlocks->Clear();
}

namespace {

std::atomic<NodeCloneRegistries*> gRegistries{nullptr};
std::mutex gRegistriesCreation;

// Releases the registries when the library unloads.
struct RegistriesKeeper {
    ~RegistriesKeeper() {
        if (NodeCloneRegistries* r = gRegistries.exchange(nullptr)) r->Release();
    }
} gRegistriesKeeper;

std::recursive_mutex gCloneRunLock;
thread_local int tRunDepth = 0;

}  // namespace

NodeCloneRegistries* GetNodeCloneRegistries() {
    NodeCloneRegistries* r = gRegistries.load(std::memory_order_acquire);
    if (r) return r;
    std::lock_guard lock(gRegistriesCreation);
    r = gRegistries.load(std::memory_order_relaxed);
    if (!r) {
        r = new NodeCloneRegistries();
        r->AddRef();
        gRegistries.store(r, std::memory_order_release);
    }
    return r;
}

NodeCloneRun::NodeCloneRun() {
    gCloneRunLock.lock();
    if (tRunDepth++ == 0) GetNodeCloneRegistries()->ClearAll();
}

NodeCloneRun::~NodeCloneRun() {
    if (--tRunDepth == 0) GetNodeCloneRegistries()->ClearAll();
    gCloneRunLock.unlock();
}

namespace internal {

const I_Unknown* FindSharedCopy(const I_Unknown* source) {
    return static_cast<const I_Unknown*>(GetNodeCloneRegistries()->get_General()->Find(source));
}

smart_ptr<I_Node> CloneAndRegister(const I_Unknown* source) {
    auto* node = QueryInterfaceAs<I_Node>(source, iid::I_Node);
    if (!node) return nullptr;
    smart_ptr<I_Node> copy = node->Clone();
    if (copy) {
        const I_Unknown* copyIdentity = copy.get();
        GetNodeCloneRegistries()->get_General()->Register(source, copyIdentity);
    }
    return copy;
}

}  // namespace internal

smart_ptr<I_Node> CloneTree(const I_Node* root) {
    if (!root) return nullptr;
    NodeCloneRun run;
    return root->Clone();
}

void CopyStringPtrArray(const ArrayOfPtrs<String*>* source, smart_ptr<ArrayOfPtrs<String*>>& target) {
    if (!source) return;
    // The copy owns the strings it makes.
    target = new ArrayOfPtrs<String*>(std::max<u32>(source->get_Count(), 1), true);
    for (String* item : *source) target->AddItem(item ? new String(*item) : nullptr);
}

void CopyStringArray(const ArrayOfClasses<String>* source, smart_ptr<ArrayOfClasses<String>>& target) {
    if (!source) return;
    target = new ArrayOfClasses<String>(std::max<u32>(source->get_Count(), 1));
    for (const String& item : *source) target->AddItem(item);
}

void CopyStringPtrArrays(const StringPtrArrays* source, smart_ptr<StringPtrArrays>& target) {
    if (!source) return;
    target = new StringPtrArrays(std::max<u32>(source->get_Count(), 1));
    for (ArrayOfPtrs<String*>* inner : *source) {
        smart_ptr<ArrayOfPtrs<String*>> copy;
        CopyStringPtrArray(inner, copy);
        target->AddItem(copy.get());
    }
}

void CloneNodeRows(const NodeRows* source, smart_ptr<NodeRows>& target) {
    if (!source) return;
    target = new NodeRows(std::max<u32>(source->get_Count(), 1));
    for (NodeRow* row : *source) {
        if (!row) {
            target->AddItem(nullptr);
            continue;
        }
        smart_ptr<NodeRow> copy(new NodeRow(std::max<u32>(row->get_Count(), 1)));
        for (I_ENode* node : *row) copy->AddItem(node ? node->Clone().get() : nullptr);
        target->AddItem(copy.get());
    }
}

}  // namespace brik
