// A rollback journal that keeps nothing: the tests' journals derive from it and override only
// what they record.
#pragma once

#include <memory>

#include "Interfaces/I_RollbackJournal.h"
#include "Strings/String.h"

namespace brik::test {

class JournalStub : public I_RollbackJournal {
  public:
    I_Database* get_Database() const override { return nullptr; }
    smart_ptr<I_File> get_File() const override { return nullptr; }
    bool get_NeedByteSwap() const override { return false; }
    const String& get_Name() const override { return String::sEmpty(); }
    bool get_IsReadOnly() const override { return false; }
    bool get_HasData() const override { return false; }
    void Reset() override {}
    u64 get_PageCount() const override { return 0; }
    bool IsPageNeeded(u8, u16, u64) override { return false; }
    void RegisterPage(I_File*, JournalItem&) override {}
    void Flush() override {}
    std::unique_ptr<JournalItem> NextRestoreItem() override { return nullptr; }
    void Create() override {}
    bool Open() override { return false; }
    void Close() override {}
    void ThrowOut() override {}
    bool Diagnose() override { return true; }
};

}  // namespace brik::test
