// Results of dumps, loads and imports: counts, options and optional lists of texts.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Records/ForeignPlugin.h"
#include "Strings/String.h"

namespace brik {

using ArrayOfStrings = ArrayOfClasses<String>;

namespace internal {

// What DumpResult and ImportResult share.
class ResultRecord : public ForeignPlugin_imp {
  public:
    static constexpr u16 kCollectWarnings = 0x1;
    static constexpr u16 kCollectOutputs = 0x4;

    ResultRecord() = default;
    // kCollectWarnings and kCollectOutputs each start an empty list.
    explicit ResultRecord(u16 options);
    // Only the counts are copied; options, lists and the plug-in slot start empty.
    ResultRecord(const ResultRecord& other);
    ResultRecord& operator=(const ResultRecord&) = delete;
    ~ResultRecord() override;

    u16 get_Options() const { return mOptions; }

    // A new reference to the list, null when none is collected.
    smart_ptr<ArrayOfStrings> get_Warnings() const { return mWarnings; }
    smart_ptr<ArrayOfStrings> get_Outputs() const { return mOutputs; }
    // Storing a list turns its option on; storing null drops the list and turns it off.
    void put_Warnings(smart_ptr<ArrayOfStrings> list);
    void put_Outputs(smart_ptr<ArrayOfStrings> list);

  protected:
    u16 mOptions = 0;
    u32 mSuccessfulCount = 0;
    u32 mFailedCount = 0;  // DumpResult's only
    smart_ptr<ArrayOfStrings> mWarnings;
    smart_ptr<ArrayOfStrings> mOutputs;
};

}  // namespace internal

class DumpResult : public internal::ResultRecord {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(DumpResult)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    DumpResult() = default;
    explicit DumpResult(u16 options) : ResultRecord(options) {}
    DumpResult(const DumpResult& other) : ResultRecord(other) {}

    u32 get_SuccessfulCount() const { return mSuccessfulCount; }
    void put_SuccessfulCount(u32 count) { mSuccessfulCount = count; }
    u32 get_FailedCount() const { return mFailedCount; }
    void put_FailedCount(u32 count) { mFailedCount = count; }
};

class ImportResult : public internal::ResultRecord {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(ImportResult)
        BRIK_INTERFACE(I_ForeignPlugin, iid::I_ForeignPlugin)
    BRIK_INTERFACE_TABLE_END()

  public:
    ImportResult() = default;
    explicit ImportResult(u16 options) : ResultRecord(options) {}
    ImportResult(const ImportResult& other) : ResultRecord(other) {}

    // The successful count.
    u32 get_AsULong() const { return mSuccessfulCount; }
    void put_AsULong(u32 count) { mSuccessfulCount = count; }
};

}  // namespace brik
