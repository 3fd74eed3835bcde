#include "Values/Array/Value_Array.h"

#include <cstring>
#include <string>

#include "Codecs/VarInt.h"
#include "Exceptions/Exceptions.h"
#include "Packets/I_PacketRcv.h"
#include "Packets/I_PacketSnd.h"
#include "Values/Value_Convert.h"
#include "Values/Value_string.h"

namespace brik {

namespace {

bool IsStringFamily(u32 t) { return t == kTypeString || t == kTypeVarChar || t == kTypeText || t == kTypeJSON; }
bool IsWireText(u32 t) { return t == kTypeString || t == kTypeVarChar || t == kTypeText; }

u32 MapBytes(u32 dim) { return ((dim + 31) / 32) * 4; }

[[noreturn]] void ThrowInvalid(const Value_Raw_imp* self) {
    String text = self->get_String(-1);
    throw xValueError(ERR_ARRAY_VALUE_INVALID, text.c_str());
}

}  // namespace

void CheckSupportedArrayTypes(u32 type) {
    const char* what = nullptr;
    switch (type) {
        case 0: what = "Empty-type values as Array items"; break;
        case kTypeEnum:
        case kTypeEnum8:
        case kTypeEnum16: what = "Enum-type values as Array items"; break;
        case kTypeObjectPtr:
        case kTypeObjectsPtr: what = "ObjectPtr-type values as Array items"; break;
        case kTypeSerial32:
        case kTypeSerial64: what = "Serial-type values as Array items"; break;
        case kTypeArray: what = "Array-type values as Array items"; break;
        case kTypeCompound: what = "Compound-type values as Array items"; break;
        case kTypeUserDefined: what = "UserDefined-type values as Array items"; break;
        case 101: what = "PseudoTypeSegmentNumber-type values as Array items"; break;
        default: return;
    }
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

void CheckSupportedArraySize(u32 n) {
    if (n == 0xFFFFFFFFu) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Too big array size");
}

bool IsSameArrayBinaryRepresentationFor(u32 a, u32 b) { return a == b || (IsStringFamily(a) && IsStringFamily(b)); }

// ---- construction ---------------------------------------------------------------------------

Value_Array_imp::Value_Array_imp(smart_ptr<I_Database> database) : mDatabase(std::move(database)) {
    mOpen = true;
    ToBinary();
}

Value_Array_imp::Value_Array_imp(u32 itemType, u32 dimension, smart_ptr<I_Database> database)
    : mDatabase(std::move(database)) {
    if (itemType) CheckSupportedArrayTypes(itemType);
    CheckSupportedArraySize(dimension);
    mItemType = itemType;
    mDim = dimension;
    OpenAllNull();
    ToBinary();
}

Value_Array_imp::Value_Array_imp(const Value_Array_imp& other)
    : Value_Raw_imp(other),
      I_ValueArray(),
      mDatabase(other.mDatabase),
      mSingleByte(other.mSingleByte),
      mItemType(other.mItemType),
      mDim(other.mDim),
      mOpen(other.mOpen),
      mNulls(other.mNulls),
      mItems(other.mItems) {}

void Value_Array_imp::OpenAllNull() const {
    mNulls.assign(mDim, true);
    mItems.assign(mDim, smart_ptr<I_Value>());
    mOpen = true;
}

smart_ptr<I_Value> Value_Array_imp::CreateItemOf(u32 type) const {
    smart_ptr<I_Value> item;
    switch (type) {
        case 0:
        case kTypeEnum:
        case kTypeObjectPtr:
        case kTypeObjectsPtr:
        case kTypeEnum8:
        case kTypeEnum16:
        case kTypeCompound:
        case kTypeUserDefined: return item;
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
        case kTypeVariant:
        case kTypeArray:
            item = smart_ptr<I_Value>(internal::CreateValue(type, 1, mDatabase.get(), nullptr, mRemote));
            break;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
        case kTypeJSON: {
            Value_string_null* text = new Value_string_null(0, smart_ptr<I_Localizable>());
            item = smart_ptr<I_Value>(text);
            text->put_IsSingleByte(mSingleByte);
            break;
        }
        case kTypePicture: {
            Value_picture_null* picture = new Value_picture_null();
            item = smart_ptr<I_Value>(picture);
            picture->put_IsNull(true);
            break;
        }
        default: {
            u32 zero = 0;
            item = smart_ptr<I_Value>(internal::CreateValue(type, 1, &zero, nullptr, mRemote));
            break;
        }
    }
    if (item) item->put_IsRemote(mRemote);
    return item;
}

// ---- the two forms --------------------------------------------------------------------------

void Value_Array_imp::EnsureOpen() const {
    if (!mOpen) FromBinary();
}

void Value_Array_imp::FromBinary() const {
    u32 length = get_Length();
    if (length == 0) {
        mNulls.assign(mDim, true);
        mItems.assign(mDim, smart_ptr<I_Value>());
        mOpen = true;
        return;
    }
    if (length < 8) ThrowInvalid(this);
    u32 type;
    u32 dim;
    std::memcpy(&type, mStart, 4);
    std::memcpy(&dim, mStart + 4, 4);
    if (type) {
        try {
            CheckSupportedArrayTypes(type);
        } catch (const xException&) {
            ThrowInvalid(this);
        }
    }
    bool isNull = mNull;
    // Every item needs a map bit or at least one byte: a larger count is damage.
    u64 bound = isNull ? 0xFFFFFFFFull : static_cast<u64>(length) * 8;
    if (dim > bound || dim == 0xFFFFFFFFu) ThrowInvalid(this);
    mItemType = type;
    mDim = dim;
    mNulls.assign(dim, true);
    mItems.assign(dim, smart_ptr<I_Value>());
    mOpen = true;
    if (isNull) return;
    if (length < 9) ThrowInvalid(this);
    u32 pos = 9;
    u8 mapFlag = static_cast<u8>(mStart[8]);
    if (mapFlag == 1) {
        if (length - pos < 8) ThrowInvalid(this);
        u32 l;
        u32 max;
        std::memcpy(&l, mStart + pos, 4);
        std::memcpy(&max, mStart + pos + 4, 4);
        if (l > length - pos - 8 || static_cast<u64>(max) > static_cast<u64>(l) * 8 || max < dim) ThrowInvalid(this);
        const u8* bits = reinterpret_cast<const u8*>(mStart + pos + 8);
        for (u32 i = 0; i < dim; ++i) mNulls[i] = (bits[i / 8] >> (i % 8)) & 1;
        pos += 8 + l;
    } else if (mapFlag == 0) {
        mNulls.assign(dim, false);
    } else {
        ThrowInvalid(this);
    }
    if (dim == 0 || type == 0) return;
    for (u32 i = 0; i < dim; ++i) {
        smart_ptr<I_Value> item = CreateItem();
        mItems[i] = item;
        if (!item) continue;
        if (mNulls[i]) {
            item->put_IsNull(true);
            continue;
        }
        u32 left = length - pos;
        VALUE_CATEGORY c = item->get_Category();
        bool sized = c == vcString || c == vcBinary || c == vcVariant || c == vcArray;
        if (sized) {
            if (left < 4) ThrowInvalid(this);
            u32 n;
            std::memcpy(&n, mStart + pos, 4);
            if (n > left - 4) ThrowInvalid(this);
        } else if (item->get_BinaryRepresentationByteLength() > left) {
            ThrowInvalid(this);
        }
        item->FromBinaryRepresentation(mStart + pos);
        if (item->get_IsNull()) mNulls[i] = true;
        pos += item->get_BinaryRepresentationByteLength();
    }
}

void Value_Array_imp::ToBinary() {
    EnsureOpen();
    bool isNull = get_IsNull();
    bool anyNull = false;
    u64 size = 8;
    if (!isNull) {
        size = 9;
        for (u32 i = 0; i < mDim; ++i) {
            if (mNulls[i] || !mItems[i] || mItems[i]->get_IsNull()) {
                anyNull = true;
            } else {
                size += mItems[i]->get_BinaryRepresentationByteLength();
            }
        }
        if (anyNull) size += 8 + MapBytes(mDim);
    }
    if (size > 0xFFFFFFF0ull) throw xValueError(ERR_ARRAY_VALUE_INVALID, "array value too large");
    u32 n = static_cast<u32>(size);
    std::vector<bool> nulls = mNulls;
    std::vector<smart_ptr<I_Value>> items = mItems;
    put_Allocated(n);
    std::memset(mStart, 0, n);
    std::memcpy(mStart, &mItemType, 4);
    std::memcpy(mStart + 4, &mDim, 4);
    mDataEnd = mStart + n;
    if (isNull) return;
    mStart[8] = anyNull ? 1 : 0;
    u32 pos = 9;
    if (anyNull) {
        u32 l = MapBytes(mDim);
        std::memcpy(mStart + pos, &l, 4);
        std::memcpy(mStart + pos + 4, &mDim, 4);
        u8* bits = reinterpret_cast<u8*>(mStart + pos + 8);
        for (u32 i = 0; i < mDim; ++i)
            if (nulls[i] || !items[i] || items[i]->get_IsNull()) bits[i / 8] |= static_cast<u8>(1u << (i % 8));
        pos += 8 + l;
    }
    for (u32 i = 0; i < mDim; ++i) {
        if (nulls[i] || !items[i] || items[i]->get_IsNull()) continue;
        items[i]->ToBinaryRepresentation(mStart + pos);
        pos += items[i]->get_BinaryRepresentationByteLength();
    }
}

void Value_Array_imp::ResizeOpen(u32 n) {
    mNulls.resize(n, true);
    mItems.resize(n);
}

// ---- items ----------------------------------------------------------------------------------

u32 Value_Array_imp::get_ItemsType() {
    EnsureOpen();
    return mItemType;
}

void Value_Array_imp::put_ItemsType(u32 type) {
    EnsureOpen();
    if (mItemType != 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Changing array values type");
    CheckSupportedArrayTypes(type);
    mItemType = type;
    ToBinary();
}

u32 Value_Array_imp::get_DimSize() {
    EnsureOpen();
    return mDim;
}

void Value_Array_imp::put_DimSize(u32 n) {
    CheckSupportedArraySize(n);
    EnsureOpen();
    ResizeOpen(n);
    mDim = n;
    ToBinary();
}

void Value_Array_imp::CheckIndex(u32 index) const {
    if (index == 0 || index > mDim)
        throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, std::to_string(index), std::to_string(mDim));
}

smart_ptr<I_Value> Value_Array_imp::get_ValueAt(u32 index) {
    EnsureOpen();
    CheckIndex(index);
    const smart_ptr<I_Value>& stored = mItems[index - 1];
    if (mNulls[index - 1] || !stored || stored->get_IsNull()) {
        smart_ptr<I_Value> item = CreateItem();
        if (item) item->put_IsNull(true);
        return item;
    }
    return stored->Clone(true);
}

void Value_Array_imp::put_ValueAt(u32 index, smart_ptr<I_Value> value) {
    EnsureOpen();
    if (mItemType == 0) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Undefined array values type");
    CheckIndex(index);
    StoreItem(index, std::move(value));
    ToBinary();
}

void Value_Array_imp::StoreItem(u32 index, smart_ptr<I_Value> value) {
    smart_ptr<I_Value> item;
    if (value && (value->get_IsNull() || value->get_Type() == mItemType ||
                  (IsStringFamily(value->get_Type()) && IsStringFamily(mItemType)))) {
        item = value;
    } else if (value) {
        item = CreateItem();
        if (item) {
            item->put_IsNull(false);
            VALUE_CATEGORY c = item->get_Category();
            if (c == vcString || c == vcBinary) {
                String text = value->get_String(-1);
                u32 len = static_cast<u32>(text.c_str() ? text.length() : 0);
                item->put_Allocated(text.isSingleByte() ? len + 1 : 2 * len + 2);
            }
            bool done = false;
            try {
                done = ConvertValue(value.get(), item.get());
            } catch (...) {
                done = false;
            }
            if (!done) item->put_IsNull(true);
        }
    }
    mNull = false;
    if (!item || item->get_IsNull()) {
        mNulls[index - 1] = true;
        mItems[index - 1] = smart_ptr<I_Value>();
    } else {
        mNulls[index - 1] = false;
        mItems[index - 1] = item->Clone(true);
    }
}

// ---- state ----------------------------------------------------------------------------------

void Value_Array_imp::put_IsNull(bool isNull) {
    EnsureOpen();
    if (get_IsNullable()) mNull = isNull;
    if (isNull) OpenAllNull();
    ToBinary();
}

void Value_Array_imp::put_Data(const u8* source, u32 n) {
    mDim = 0;
    mNulls.clear();
    mItems.clear();
    mOpen = false;
    if (!source || n == 0) {
        put_IsNull(true);
        return;
    }
    AllocateExactly(n);
    Value_Raw_imp::put_Data(source, n);
    // Damage shows now rather than on a later read.
    try {
        FromBinary();
    } catch (...) {
        mOpen = false;
        FreeBuffer();
        mDim = 0;
        mItemType = 0;
        mOpen = true;
        mNulls.clear();
        mItems.clear();
        ToBinary();
        throw;
    }
}

void Value_Array_imp::FromBinaryRepresentation(const char* data) {
    u32 n;
    std::memcpy(&n, data, 4);
    if (n == 0) {
        put_IsNull(true);
        return;
    }
    mNull = false;
    put_Data(reinterpret_cast<const u8*>(data + 4), n);
}

void Value_Array_imp::CopyFromIndex(const void* key, bool) {
    // The whole stored form comes back, whatever the room was: a cut one could not be read.
    const u8* in = static_cast<const u8*>(key);
    u32 length;
    u8 prefix = GetVarInt32_(in, &length);
    mNull = false;
    put_Data(in + prefix, length);
}

void Value_Array_imp::Assign(const I_Value& other) {
    EnsureOpen();
    if (other.get_IsNull()) {
        put_IsNull(true);
        return;
    }
    I_ValueArray* source = static_cast<I_ValueArray*>(other.QueryInterface(iid::I_ValueArray));
    if (source && source->get_ItemsType() == mItemType && source->get_DimSize() == mDim) {
        mNull = false;
        const char* b = other.begin();
        u32 n = b ? other.get_Length() : 0;
        std::vector<u8> copy(b, b + n);
        put_Data(copy.data(), n);
        return;
    }
    bool done = false;
    try {
        done = ConvertValue(&other, this);
    } catch (...) {
        done = false;
    }
    if (!done) put_IsNull(true);
}

void Value_Array_imp::ClearInternalState() {
    mDim = 0;
    mNulls.clear();
    mItems.clear();
    mOpen = false;
}

bool Value_Array_imp::Invariant() const {
    if (mItemType) {
        try {
            CheckSupportedArrayTypes(mItemType);
        } catch (...) {
            return false;
        }
    }
    if (!mOpen) return true;
    if (mItems.size() != mDim || mNulls.size() != mDim) return false;
    for (u32 i = 0; i < mDim; ++i) {
        const smart_ptr<I_Value>& item = mItems[i];
        bool empty = !item || item->get_IsNull();
        if (!mItemType) {
            if (item || !mNulls[i]) return false;
            continue;
        }
        if (empty != static_cast<bool>(mNulls[i])) return false;
        if (!empty && !IsSameArrayBinaryRepresentationFor(item->get_Type(), mItemType)) return false;
    }
    return true;
}

// ---- comparison -----------------------------------------------------------------------------

int Value_Array_imp::Compare(const I_Value& other, COMPARE_TYPE) const {
    I_ValueArray* that = static_cast<I_ValueArray*>(other.QueryInterface(iid::I_ValueArray));
    Value_Array_imp* self = const_cast<Value_Array_imp*>(this);
    u32 a = self->get_DimSize();
    u32 b = that ? that->get_DimSize() : 0;
    if (a == 0) return b > 0 ? -1 : 0;
    if (b == 0) return 1;
    u32 m = a < b ? a : b;
    for (u32 i = 1; i <= m; ++i) {
        smart_ptr<I_Value> x = self->get_ValueAt(i);
        smart_ptr<I_Value> y = that->get_ValueAt(i);
        bool xn = !x || x->get_IsNull();
        bool yn = !y || y->get_IsNull();
        int r;
        if (xn && yn)
            r = 0;
        else if (xn)
            r = 1;
        else if (yn)
            r = -1;
        else
            r = SmartCompare(smart_ptr<const I_Value>(x.get()), smart_ptr<const I_Value>(y.get()));
        if (r != 0) return r < 0 ? -1 : 1;
    }
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// ---- wire -----------------------------------------------------------------------------------

void Value_Array_imp::To(I_PacketSnd* packet, bool flag) const {
    EnsureOpen();
    bool singleByte = mRemote ? mSingleByte : packet->get_Converter() != nullptr;
    bool raw = !(singleByte && IsWireText(mItemType));
    {
        ItemCountGuard guard(packet);
        packet->put_BoolParam(raw);
        if (!raw) {
            packet->put_ULongParam(mItemType);
            packet->put_ULongParam(mDim);
            Value_Array_imp* self = const_cast<Value_Array_imp*>(this);
            for (u32 i = 1; i <= mDim; ++i) {
                smart_ptr<I_Value> item = self->get_ValueAt(i);
                bool isNull = !item || item->get_IsNull();
                packet->put_ULongParam(item ? item->get_Length() : 0);
                packet->put_BoolParam(isNull);
                if (!isNull) {
                    I_Serializable* s = static_cast<I_Serializable*>(item->QueryInterface(iid::I_Serializable));
                    if (s) s->To(packet, flag);
                }
            }
            return;
        }
    }
    // The raw form is one more item of its own, written by the binary value.
    u16 start = packet->get_ItemCount();
    Value_Raw_imp::To(packet, flag);
    packet->put_ItemCount(start);
}

void Value_Array_imp::From(I_PacketRcv* packet, bool flag) {
    bool raw = packet->get_BoolParam();
    if (raw) {
        Value_Raw_imp::From(packet, flag);
        mOpen = false;
        mDim = 0;
        EnsureOpen();
        return;
    }
    EnsureOpen();
    u32 type = packet->get_ULongParam();
    u32 n = packet->get_ULongParam();
    // Checked before anything is sized: a type no array holds (arrays among them, which would
    // nest without end), and more items than the packet has bytes for (each takes at least its
    // length and its null flag).
    CheckSupportedArrayTypes(type);
    if (n > packet->get_Length() / 5) throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "array value longer than its packet");
    if (mItemType == 0) {
        put_ItemsType(type);
        put_DimSize(n);
    } else if (mItemType != type) {
        put_DimSize(n);
    }
    // Items go to the open form one by one and the stored form is built once at the end.
    try {
        for (u32 i = 1; i <= n; ++i) {
            packet->get_ULongParam();  // the sender's item length: each item reads its own
            bool isNull = packet->get_BoolParam();
            smart_ptr<I_Value> item = CreateItemOf(type);
            if (!item) continue;
            item->put_IsNull(isNull);
            if (!isNull) {
                I_Serializable* s = static_cast<I_Serializable*>(item->QueryInterface(iid::I_Serializable));
                if (s) s->From(packet, flag);
            }
            CheckIndex(i);
            StoreItem(i, item);
        }
    } catch (...) {
        ToBinary();
        throw;
    }
    ToBinary();
    mOpen = false;
    EnsureOpen();
}

// ---- concrete classes -----------------------------------------------------------------------

Value_Array::Value_Array(smart_ptr<I_Database> database) : Value_Array_imp(std::move(database)) {}
Value_Array::Value_Array(u32 itemType, u32 dimension, smart_ptr<I_Database> database)
    : Value_Array_imp(itemType, dimension, std::move(database)) {}

smart_ptr<I_Value> Value_Array::Clone(bool withValue) const {
    EnsureOpen();
    Value_Array* p = withValue ? new Value_Array(*this) : new Value_Array(mItemType, mDim, mDatabase);
    smart_ptr<I_Value> result(p);
    p->put_IsRemote(get_IsRemote());
    return result;
}

Value_Array_null::Value_Array_null(smart_ptr<I_Database> database) : Value_Array(std::move(database)) {
    mNullable = true;
    put_IsNull(true);
}

Value_Array_null::Value_Array_null(u32 itemType, u32 dimension, smart_ptr<I_Database> database)
    : Value_Array(itemType, dimension, std::move(database)) {
    mNullable = true;
    put_IsNull(true);
}

Value_Array_null::Value_Array_null(const Value_Array_null& other) : Value_Array(other) {
    if (other.mNull) put_IsNull(true);
}

smart_ptr<I_Value> Value_Array_null::Clone(bool withValue) const {
    EnsureOpen();
    Value_Array_null* p =
        withValue ? new Value_Array_null(*this) : new Value_Array_null(mItemType, mDim, mDatabase);
    smart_ptr<I_Value> result(p);
    p->put_IsRemote(get_IsRemote());
    return result;
}

int Value_Array_null::Compare(const I_Value& other, COMPARE_TYPE type) const {
    int order;
    if (CompareNulls(other, order)) return order;
    return Value_Array::Compare(other, type);
}

// ---- text forms and conversion --------------------------------------------------------------

String Array2String(const I_Value* value) {
    String out(u"", 0);
    Value2StringAlg(kTypeArray, value, 0, out);
    return out;
}

String Array2SQL(const I_Value* value) {
    String out(u"", 0);
    Value2StringAlg(kTypeArray, value, kLiteralSQL, out);
    return out;
}

String Array2JSON(const I_Value* value) {
    String out(u"", 0);
    Value2StringAlg(kTypeArray, value, kLiteralJSON, out);
    return out;
}

String Array2String_Bare(const I_ValueArray* constArray) {
    I_ValueArray* array = const_cast<I_ValueArray*>(constArray);
    String out(u"", 0);
    if (!array) return out;
    u32 type = array->get_ItemsType();
    u32 dim = array->get_DimSize();
    for (u32 i = 1; i <= dim; ++i) {
        if (i > 1) out.append(u',');
        smart_ptr<I_Value> item = array->get_ValueAt(i);
        Value2StringAlg(type, item.get(), 0, out);
    }
    return out;
}

void Convert_array_array(const I_Value* source, I_Value* target) {
    I_ValueArray* from = static_cast<I_ValueArray*>(source->QueryInterface(iid::I_ValueArray));
    I_ValueArray* to = static_cast<I_ValueArray*>(target->QueryInterface(iid::I_ValueArray));
    if (!from || !to) return;
    u32 a = from->get_DimSize();
    u32 b = to->get_DimSize();
    u32 m = a < b ? a : b;
    u32 t = to->get_ItemsType();
    bool roomy = t == 19 || t == 20 || t == 21 || t == 22 || t == 24 || t == 25 || t == 26 || t == 27;
    for (u32 i = 1; i <= m; ++i) {
        smart_ptr<I_Value> s = from->get_ValueAt(i);
        smart_ptr<I_Value> d = to->get_ValueAt(i);
        if (!d) continue;
        if (roomy && s) d->put_Allocated(s->get_Allocated());
        if (s)
            d->Assign(*s);
        else
            d->put_IsNull(true);
        to->put_ValueAt(i, d);
    }
    for (u32 i = m + 1; i <= b; ++i) {
        smart_ptr<I_Value> d = to->get_ValueAt(i);
        if (d) d->put_IsNull(true);
        to->put_ValueAt(i, d);
    }
}

namespace {

struct ArrayConvertorRegistrar {
    ArrayConvertorRegistrar() { internal::RegisterConvertor(kTypeArray, kTypeArray, Convert_array_array); }
};
const ArrayConvertorRegistrar gArrayConvertorRegistrar;

}  // namespace

}  // namespace brik
