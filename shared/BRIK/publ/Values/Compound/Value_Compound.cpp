#include "Values/Compound/Value_Compound.h"

#include <algorithm>
#include <cstring>

#include "Base/Invariant.h"
#include "Codecs/VarInt.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

u32 Value_Compound::CalcSizeOfSubValue(const I_Value& part) {
    u32 c = part.get_Category();
    if (c >= 1 && c <= 11 && c != vcString && c != vcBinary && c != vcCompound) return part.get_StorageSize();
    return 0;
}

Value_Compound::Value_Compound(smart_ptr<ValueParts> parts) : mParts(new ValueParts()) {
    InitWithArray(parts.get(), false);
}

Value_Compound::Value_Compound(const Value_Compound& other)
    : I_Value(), I_ValueCompound(), I_Serializable(), mParts(new ValueParts()) {
    InitWithArray(other.mParts.get(), false);
}

void Value_Compound::InitWithArray(const ValueParts* parts, bool withData) {
    if (!parts) return;
    mSizes.reserve(parts->get_Count());
    for (u32 i = 0; i < parts->get_Count(); ++i) {
        I_Value* part = (*parts)[i];
        if (!part) throw xValueError(ERR_VALUE_INVALID, "Compound value part is missing");
        smart_ptr<I_Value> copy = part->Clone(withData);
        mParts->AddItem(copy.get());
        u32 size = CalcSizeOfSubValue(*part);
        mSizes.push_back(size);
        mFixedBytes += size;
        if (size == 0) mVariable = true;
    }
    mEffective = mParts->get_Count();
}

smart_ptr<I_Value> Value_Compound::Clone(bool withValue) const {
    Value_Compound* p = new Value_Compound();
    smart_ptr<I_Value> result(p);
    p->InitWithArray(mParts.get(), withValue);
    p->mEffective = mEffective;
    return result;
}

I_Value* Value_Compound::get_SubValue(u16 index) {
    if (index == 0 || index > mParts->get_Count()) return nullptr;
    return (*mParts)[index - 1u];
}

const I_Value* Value_Compound::get_SubValue(u16 index) const {
    if (index == 0 || index > mParts->get_Count()) return nullptr;
    return (*mParts)[index - 1u];
}

u32 Value_Compound::get_Allocated() const {
    u32 sum = 0;
    for (I_Value* p : *mParts) sum += p->get_Allocated();
    return sum;
}

u32 Value_Compound::get_ByteLength() const {
    u32 sum = 0;
    for (I_Value* p : *mParts) sum += p->get_ByteLength();
    return sum;
}

u32 Value_Compound::get_ByteLengthForIndex() const {
    u32 sum = 0;
    for (I_Value* p : *mParts) sum += p->get_ByteLengthForIndex();
    return sum + IndexPrefixLen();
}

bool Value_Compound::get_IsNullable() const {
    for (I_Value* p : *mParts)
        if (!p->get_IsNullable()) return false;
    return true;
}

bool Value_Compound::get_IsNull() const {
    for (I_Value* p : *mParts)
        if (p->get_IsNull()) return true;
    return false;
}

void Value_Compound::put_IsNull(bool isNull) {
    for (I_Value* p : *mParts) p->put_IsNull(isNull);
}

bool Value_Compound::get_IsRemote() const { return mParts->get_Count() ? (*mParts)[0]->get_IsRemote() : false; }

String Value_Compound::get_TypeString(const char* const) const { return String(u"Compound", -1); }

String Value_Compound::get_String(int) const { return String::sEmpty(); }

const I_ValueCompound& Value_Compound::AsCompound(const I_Value& other) {
    const I_ValueCompound* c = static_cast<const I_ValueCompound*>(other.QueryInterface(iid::I_ValueCompound));
    if (!c) throw xValueError(ERR_VALUE_INVALID, "Compound value expected");
    return *c;
}

void Value_Compound::Assign(const I_Value& other) {
    const I_ValueCompound* c = static_cast<const I_ValueCompound*>(other.QueryInterface(iid::I_ValueCompound));
    if (!c) return;  // Assign never throws
    u32 n = mParts->get_Count();
    u32 m = c->get_SubValueCount();
    for (u32 i = 0; i < n && i < m; ++i) (*mParts)[i]->Assign(*c->get_SubValue(static_cast<u16>(i + 1)));
}

int Value_Compound::Compare(const I_Value& other, COMPARE_TYPE type) const {
    const I_ValueCompound& c = AsCompound(other);
    u32 n = mParts->get_Count();
    if (c.get_SubValueCount() < n) throw xValueError(ERR_VALUE_INVALID, "Compound value has fewer parts");
    for (u32 i = 0; i < n; ++i) {
        int r = (*mParts)[i]->Compare(*c.get_SubValue(static_cast<u16>(i + 1)), type);
        if (r != 0) return r;
    }
    return 0;
}

u32 Value_Compound::CopyToIndex(void* key, bool swap) const {
    char* base = static_cast<char*>(key);
    char* pos = base + IndexPrefixLen();
    u32 total = 0;
    for (u32 i = 0; i < mParts->get_Count(); ++i) {
        I_Value* part = (*mParts)[i];
        total += part->CopyToIndex(pos, swap);
        pos += mSizes[i] ? mSizes[i] : part->get_ByteLengthForIndex();
    }
    if (mVariable) {
        u16 length = static_cast<u16>(pos - base - 2);
        std::memcpy(base, &length, 2);
        total += 2;
    }
    return total;
}

void Value_Compound::CopyFromIndex(const void* key, bool swap) {
    const u8* pos = static_cast<const u8*>(key);
    const u8* end = ImageEnd(pos, swap);
    pos += IndexPrefixLen();
    for (u32 i = 0; i < mParts->get_Count(); ++i) {
        const u32 bytes = PartImageBytes(i, pos, end, swap);
        (*mParts)[i]->CopyFromIndex(pos, swap);
        pos += bytes;
    }
}

const u8* Value_Compound::ImageEnd(const u8* image, bool swap) const {
    if (!mVariable) return image + mFixedBytes;
    u16 length;
    std::memcpy(&length, image, 2);
    // Index pages keep the length word in the file's order, like the value bytes.
    if (swap) length = __builtin_bswap16(length);
    return image + 2 + length;
}

u32 Value_Compound::PartImageBytes(u32 i, const u8* pos, const u8* end, bool swap) const {
    ZINVARIANT(pos <= end, "2: a compound image is walked inside its length");
    const u64 room = static_cast<u64>(end - pos);
    u64 bytes = mSizes[i];
    if (bytes == 0) {
        // A variable part's image says its own length: a stored part equal to the searched one
        // under a collation may be longer or shorter than it.
        const I_Value* part = (*mParts)[i];
        switch (part->get_Category()) {
            case vcString:
                bytes = room ? 1u + pos[0] : 1u;
                break;
            case vcBinary:
            case vcVariant:
            case vcArray: {
                // A variable-length integer, then that many bytes; bytes past the room read as 0 and
                // so end the integer.
                u8 head[9] = {};
                std::memcpy(head, pos, static_cast<size_t>(std::min<u64>(room, sizeof head)));
                u64 length = 0;
                const u8 prefix = GetVarInt64(head, &length);
                bytes = length > room ? room + 1 : prefix + length;
                break;
            }
            case vcCompound:
                if (AsCompound(*part).get_IsVariableLength()) {
                    u16 length = 0;
                    if (room >= 2) std::memcpy(&length, pos, 2);
                    if (swap) length = __builtin_bswap16(length);
                    bytes = 2u + length;
                } else {
                    bytes = part->get_ByteLengthForIndex();
                }
                break;
            default:
                // Other kinds have images of one length whatever they hold.
                bytes = part->get_ByteLengthForIndex();
                break;
        }
    }
    // A length past the image is a damaged page: reading on would leave the entry, maybe the page.
    if (bytes > room) throw xIndexError(ERR_INDEX_PAGE_CORRUPTED);
    return static_cast<u32>(bytes);
}

int Value_Compound::CompareToIndexValue(const I_Value* value, const void* key, u32 count, bool swap) const {
    const I_ValueCompound& c = AsCompound(*value);
    u32 n = count;
    if (n == 0) {
        n = c.get_EffectiveSubValueCount();
        if (mParts->get_Count() < n) n = mParts->get_Count();
    }
    if (n > mParts->get_Count() || n > c.get_SubValueCount()) throw xValueError(ERR_VALUE_INVALID, "Compound value has fewer parts");
    const u8* pos = static_cast<const u8*>(key);
    const u8* end = ImageEnd(pos, swap);
    pos += IndexPrefixLen();
    for (u32 i = 0; i < n; ++i) {
        // The stored part is stepped over by its own length, not the searched part's.
        const u32 bytes = PartImageBytes(i, pos, end, swap);
        int r = (*mParts)[i]->CompareToIndexValue(c.get_SubValue(static_cast<u16>(i + 1)), pos, 0, swap);
        if (r != 0) return r;
        pos += bytes;
    }
    return 0;
}

int Value_Compound::CompareIndexValues(const void* left, const void* right, bool swap) const {
    const u8* l = static_cast<const u8*>(left);
    const u8* r = static_cast<const u8*>(right);
    const u8* lEnd = ImageEnd(l, swap);
    const u8* rEnd = ImageEnd(r, swap);
    l += IndexPrefixLen();
    r += IndexPrefixLen();
    for (u32 i = 0; i < mParts->get_Count(); ++i) {
        // Each image moves by its own part's length.
        const u32 lBytes = PartImageBytes(i, l, lEnd, swap);
        const u32 rBytes = PartImageBytes(i, r, rEnd, swap);
        int c = (*mParts)[i]->CompareIndexValues(l, r, swap);
        if (c != 0) return c;
        l += lBytes;
        r += rBytes;
    }
    return 0;
}

void Value_Compound::FromBinaryRepresentation(const char*) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FromBinaryRepresentation() for Compound-type value");
}

void Value_Compound::ToBinaryRepresentation(char*) const {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ToBinaryRepresentation() for Compound-type value");
}

void Value_Compound::From(I_PacketRcv* packet, bool flag) {
    for (I_Value* p : *mParts) {
        I_Serializable* s = static_cast<I_Serializable*>(p->QueryInterface(iid::I_Serializable));
        if (s) s->From(packet, flag);
    }
}

void Value_Compound::To(I_PacketSnd* packet, bool flag) const {
    for (I_Value* p : *mParts) {
        I_Serializable* s = static_cast<I_Serializable*>(p->QueryInterface(iid::I_Serializable));
        if (s) s->To(packet, flag);
    }
}

I_Value* CreateValueCompound(smart_ptr<ValueParts> parts) { return new Value_Compound(std::move(parts)); }

}  // namespace brik
