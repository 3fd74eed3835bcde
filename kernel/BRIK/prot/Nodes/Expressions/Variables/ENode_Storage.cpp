#include "Nodes/Expressions/Variables/ENode_Storage.h"

#include <algorithm>
#include <cstring>

#include "Values/I_Value.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {
// Digits of the largest record id.
constexpr u32 kIdDigits = 10;
}  // namespace

ENode_Storage::ENode_Storage(smart_ptr<ArraySet> records)
    : ENode(kNode_IntConst), mpRecords(std::move(records)), mText(20, u'\0', 0) {
    mType = kExpr_INT;
}

ENode_Storage::ENode_Storage(const ENode_Storage& other)
    : I_Unknown(), ENode(other), mpRecords(other.mpRecords), mText(20, u'\0', 0) {
    mType = kExpr_INT;
}

smart_ptr<I_Node> ENode_Storage::Clone() const { return smart_ptr<I_Node>(new ENode_Storage(*this)); }

void ENode_Storage::Dump(I_OStream& out) const { PutIndentedLine(out, "ENode_Storage"); }

i32 ENode_Storage::get_Level() { return kStable; }

void ENode_Storage::put_StorageIndex(i32 index) { mPosition = static_cast<u32>(index); }

REC_ID ENode_Storage::ReadId() {
    if (mPosition != 0 && mpRecords && mpRecords->get_Count() >= mPosition) {
        // A value read after a position outside the set is not null any more.
        mIsNull = false;
        return (*mpRecords)(mPosition);
    }
    mIsNull = true;
    return 0;
}

i32 ENode_Storage::get_Long(REC_ID record) {
    if (record != 0) mPosition = record;
    return static_cast<i32>(ReadId());
}

i64 ENode_Storage::get_LLong(REC_ID record) {
    if (record != 0) mPosition = record;
    return static_cast<i64>(ReadId());
}

double ENode_Storage::get_Double(REC_ID record) {
    if (record != 0) mPosition = record;
    return static_cast<double>(ReadId());
}

char16_t* ENode_Storage::get_String(REC_ID record, char16_t* buffer, u32 maxChars) {
    if (record != 0) mPosition = record;
    mText.setULLong(ReadId());
    if (!buffer) return nullptr;
    const u32 n = std::min(static_cast<u32>(mText.length()), maxChars);
    if (n) std::memcpy(buffer, mText.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

void ENode_Storage::CalcLengthClass() { mLengthClass = kLength_Fixed; }

u32 ENode_Storage::CalcStringLength(REC_ID) {
    mLength = static_cast<i32>(kIdDigits);
    return kIdDigits;
}

smart_ptr<I_Value> ENode_Storage::get_Value() {
    smart_ptr<I_Value> value(internal::CreateValue(kTypeULong, 1));
    const REC_ID id = ReadId();
    if (!value) return nullptr;
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_ULong(id);
    }
    return value;
}

}  // namespace brik
