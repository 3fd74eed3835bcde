#include "Nodes/Expressions/Utilities/ValueUtilities.h"

#include <cstring>
#include <memory>
#include <utility>

#include "Exceptions/Exceptions.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Nodes/Expressions/Constants/ENode_Array.h"
#include "Locks/GlobalEngineLocker.h"
#include "Strings/String.h"
#include "Values/Binary/I_ValueBinary.h"
#include "Values/I_ValueArray.h"
#include "Values/I_ValueVariant.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

// Binary text read through a buffer: on the stack up to this many units.
constexpr u32 kStackUnits = 256;

// Lets the larger child rise until the parent at root is not smaller than both children.
void SiftDown(I_Value** a, size_t root, size_t end) {
    for (size_t child = 2 * root + 1; child <= end; child = 2 * root + 1) {
        if (child + 1 <= end && a[child]->Compare(*a[child + 1]) < 0) ++child;
        if (a[root]->Compare(*a[child]) >= 0) return;
        std::swap(a[root], a[child]);
        root = child;
    }
}

// The node's bytes for record into a binary value: the node's own buffer when it has one,
// else its text form (one unit per byte) through a buffer of length + 1 units.
void CopyNodeBytes(I_Value& value, I_ENode& node, REC_ID record) {
    const u32 length = node.get_StringLength(record);
    if (length == 0) return;
    if (value.get_Allocated() < length) value.put_Allocated(length);
    auto* binary = QueryInterfaceAs<I_ValueBinary>(&value, iid::I_ValueBinary);
    if (!binary) return;
    if (const u8* own = node.get_Bytes()) {
        binary->put_Data(own, length);
        return;
    }
    char16_t stackBuffer[kStackUnits];
    std::unique_ptr<char16_t[]> heap;
    char16_t* buffer = stackBuffer;
    if (length + 1 > kStackUnits) {
        heap.reset(new char16_t[length + 1]);
        buffer = heap.get();
    }
    std::memset(buffer, 0, (length + 1) * sizeof(char16_t));
    node.get_String(record, buffer, length);
    // The text form of a binary value carries one byte per unit.
    std::unique_ptr<u8[]> bytes(new u8[length]);
    for (u32 i = 0; i < length; ++i) bytes[i] = static_cast<u8>(buffer[i] & 0xFF);
    binary->put_Data(bytes.get(), length);
}

smart_ptr<I_Value> NewValue(u32 type, u16 flags = 0) {
    smart_ptr<I_Value> value(internal::CreateValue(type, flags));
    if (!value) BRIK_THROW_INTERNAL(xInternalError::kDefaultCode, "value type not registered");
    return value;
}

}  // namespace

void QuickSort(I_Value** first, I_Value** last) {
    if (!first || !last || last <= first) return;
    GlobalEngineLocker lock;
    const size_t n = static_cast<size_t>(last - first) + 1;
    for (size_t start = (n - 2) / 2 + 1; start-- > 0;) SiftDown(first, start, n - 1);
    for (size_t end = n - 1; end > 0; --end) {
        // The root is a largest value: an equal last one is already in place.
        if (first[0]->Compare(*first[end]) != 0) std::swap(first[0], first[end]);
        SiftDown(first, 0, end - 1);
    }
}

unsigned int BinarySearch(I_Value** first, I_Value** last, const I_Value* value) {
    if (!first || !last || !value || last < first) return 0;
    GlobalEngineLocker lock;
    size_t low = 0;
    size_t high = static_cast<size_t>(last - first);
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int c = value->Compare(*first[middle]);
        if (c == 0) return static_cast<unsigned int>(middle + 1);
        if (c > 0) low = middle + 1;
        else high = middle;
    }
    return value->Compare(*first[low]) == 0 ? static_cast<unsigned int>(low + 1) : 0;
}

smart_ptr<I_Value> MakeValueFromNode(I_ENode* node, REC_ID record) {
    if (!node) return nullptr;
    const i32 type = node->get_ValueType();
    smart_ptr<I_Value> value;
    switch (type) {
        case kTypeBoolean: case kTypeByte: case kTypeShort: case kTypeUShort: case kTypeMedium:
        case kTypeUMedium: case kTypeLong: case kTypeULong: case kTypeLLong: case kTypeULLong: {
            value = NewValue(static_cast<u32>(type));
            const i64 v = node->get_LLong(record);
            if (!node->get_IsNull()) value->put_LLong(v);
            return value;
        }
        case kTypeFixedBinary: case kTypeVarBinary:
            value = NewValue(static_cast<u32>(type));
            CopyNodeBytes(*value, *node, record);
            return value;
        case kTypeBLOB:
            value = NewValue(kTypeFixedBinary);
            CopyNodeBytes(*value, *node, record);
            return value;
        case kTypePicture:
            value = NewValue(kTypePicture, 1);
            CopyNodeBytes(*value, *node, record);
            return value;
        default: break;
    }
    switch (node->get_Type()) {
        case kExpr_DOUBLE:
            value = NewValue(kTypeDouble);
            value->put_Double(node->get_Double(record));
            return value;
        case kExpr_STRING: {
            const String text = node->get_String(record, -1);
            const int room = text.length() > 0 ? text.length() : 1;
            value = smart_ptr<I_Value>(internal::CreateValue_String(0, room, nullptr, false));
            value->put_String(text);
            return value;
        }
        case kExpr_DATETIME:
            value = NewValue(kTypeDateTime);
            value->put_LLong(node->get_LLong(record));
            return value;
        case kExpr_DATE:
            value = NewValue(kTypeDate);
            value->put_Long(node->get_Long(record));
            return value;
        case kExpr_TIME:
            value = NewValue(kTypeTime);
            value->put_ULong(static_cast<u32>(node->get_Long(record)));
            return value;
        case kExpr_MONEY:
            value = NewValue(kTypeMoney);
            value->put_Double(node->get_Double(record));
            return value;
        case kExpr_ARRAY:
            value = NewValue(kTypeArray, 1);
            AssignFieldValueToArray(value.get(), node, record, true);
            return value;
        case kExpr_VARIANT:
            value = NewValue(kTypeVariant);
            AssignFieldValueToVariant(value.get(), node, record);
            return value;
        case kExpr_INT: case kExpr_POINTER: case kExpr_ENUM:
            value = NewValue(kTypeLLong);
            value->put_LLong(node->get_LLong(record));
            return value;
        default: return nullptr;
    }
}

void AssignFieldValueToVariant(I_Value* value, I_ENode* node, REC_ID record) {
    if (!value || !node) return;
    auto* variant = QueryInterfaceAs<I_ValueVariant>(value, iid::I_ValueVariant);
    if (node->get_Type() == kExpr_VARIANT) {
        // A variant node hands over its inner value.
        smart_ptr<I_ValueVariant> from = node->get_Variant(record);
        smart_ptr<I_Value> inner = from ? from->get_VariantValue() : nullptr;
        if (variant && inner) variant->put_VariantValue(smart_ptr<const I_Value>(inner.get()));
    } else if (smart_ptr<I_Value> made = MakeValueFromNode(node, record)) {
        if (variant) variant->put_VariantValue(smart_ptr<const I_Value>(made.get()));
        else value->Assign(*made);
    }
    value->put_IsNull(node->get_IsNull());
}

void AssignFieldValueToArray(I_Value* value, I_ENode* node, REC_ID record, bool reserve) {
    if (!value || !node) return;
    auto* array = QueryInterfaceAs<I_ValueArray>(value, iid::I_ValueArray);
    if (!array) return;
    smart_ptr<ENode_Array> items = node->get_Array(record);
    const bool isNull = !items || node->get_IsNull();
    const u32 count = items ? items->get_ItemCount() : 0;
    if (reserve) {
        if (array->get_ItemsType() == 0) array->put_ItemsType(kTypeVariant);
        array->put_DimSize(count);
    }
    if (isNull) {
        value->put_IsNull(true);
        return;
    }
    value->put_IsNull(false);
    const u32 dimension = array->get_DimSize();
    for (u32 i = 1; i <= dimension; ++i) {
        // A new element of the array's item type; positions beyond the node's items stay null.
        smart_ptr<I_Value> element = array->get_ValueAt(i);
        if (!element) continue;
        I_ENode* item = i <= count ? items->get_Item(i) : nullptr;
        if (item) AssignFieldValueToValue(element.get(), item, record, true);
        else element->put_IsNull(true);
        array->put_ValueAt(i, element);
    }
}

void AssignFieldValueToValue(I_Value* value, I_ENode* node, REC_ID record, bool reserve) {
    if (!value || !node) return;
    const i32 from = node->get_Type();
    switch (value->get_Category()) {
        case vcInteger: {
            const i64 v = node->get_LLong(record);
            if (!node->get_IsNull()) value->put_LLong(v);
            break;
        }
        case vcUInteger: {
            const i64 v = node->get_LLong(record);
            if (!node->get_IsNull()) value->put_ULLong(static_cast<u64>(v));
            break;
        }
        case vcReal:
        case vcMoney: {
            const double v = node->get_Double(record);
            if (!node->get_IsNull()) value->put_Double(v);
            break;
        }
        case vcString: {
            const String text = node->get_String(record, -1);
            if (node->get_IsNull()) break;
            if (reserve) {
                const u32 want = 2 * static_cast<u32>(text.length()) + 2;
                if (value->get_Allocated() < want) value->put_Allocated(want);
            }
            value->put_String(text);
            break;
        }
        case vcDate: {
            if (from == kExpr_STRING) {
                const String text = node->get_String(record, -1);
                if (!node->get_IsNull()) value->put_String(text);
            } else if (from == kExpr_TIME) {
                value->put_Long(0);
            } else {
                const i64 v = node->get_LLong(record);
                if (node->get_IsNull()) break;
                value->put_Long(from == kExpr_DATETIME ? static_cast<i32>(v >> 32) : static_cast<i32>(v));
            }
            break;
        }
        case vcTime: {
            if (from == kExpr_STRING) {
                const String text = node->get_String(record, -1);
                if (!node->get_IsNull()) value->put_String(text);
            } else if (from == kExpr_DATE) {
                value->put_ULong(0);
            } else {
                const i64 v = node->get_LLong(record);
                if (node->get_IsNull()) break;
                value->put_ULong(static_cast<u32>(static_cast<u64>(v) & 0xFFFFFFFFu));
            }
            break;
        }
        case vcDateTime: {
            if (from == kExpr_STRING) {
                const String text = node->get_String(record, -1);
                if (!node->get_IsNull()) value->put_String(text);
            } else if (from == kExpr_DATE) {
                const i32 date = node->get_Long(record);
                if (!node->get_IsNull()) value->put_LLong(static_cast<i64>(static_cast<u64>(static_cast<u32>(date)) << 32));
            } else if (from == kExpr_TIME) {
                const i32 time = node->get_Long(record);
                if (!node->get_IsNull()) value->put_LLong(static_cast<i64>(static_cast<u32>(time)));
            } else {
                const i64 v = node->get_LLong(record);
                if (!node->get_IsNull()) value->put_LLong(v);
            }
            break;
        }
        case vcBinary:
            CopyNodeBytes(*value, *node, record);
            break;
        case vcEnum:
            if (from == kExpr_STRING) {
                const String text = node->get_String(record, -1);
                if (!node->get_IsNull()) value->put_String(text);
            } else {
                const i64 v = node->get_LLong(record);
                if (!node->get_IsNull()) value->put_LLong(v);
            }
            break;
        case vcVariant:
            AssignFieldValueToVariant(value, node, record);
            return;
        case vcArray:
            AssignFieldValueToArray(value, node, record, reserve);
            return;
        default:
            // Compound values and unknown categories take nothing from a node.
            return;
    }
    value->put_IsNull(node->get_IsNull());
}

}  // namespace brik
