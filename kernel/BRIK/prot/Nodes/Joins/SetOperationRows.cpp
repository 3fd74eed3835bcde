#include "Nodes/Joins/SetOperationRows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_FldBlob.h"
#include "Properties/Properties.h"
#include "Values/Value_Convert.h"

namespace brik {

namespace {

I_FldBlob* BlobOf(I_Field* field) { return field ? QueryInterfaceAs<I_FldBlob>(field, iid::I_FldBlob) : nullptr; }

bool IsEnum(u32 type) { return type == kTypeEnum8 || type == kTypeEnum16; }

smart_ptr<I_Unknown> EnumTypeOf(I_Field* field) {
    smart_ptr<I_PropertyContainer> properties = field->get_Properties();
    if (!properties) return nullptr;
    smart_ptr<I_Property> property = properties->get_Property(u"EnumType");
    return property ? property->get_I_Unknown() : nullptr;
}

u32 SegmentSizeOf(I_Field* field) {
    I_FldBlob* blob = BlobOf(field);
    return blob ? blob->get_SegmentSize() : 0;
}

void Write(I_Field* resultField, const smart_ptr<I_Value>& value) { resultField->put_Value(value); }

}  // namespace

bool IsBinaryBlobField(I_Field* field) { return BlobOf(field) != nullptr && field->get_Type() != kTypeText; }

u16 BuildSetOperationColumns(I_Table* left, I_Table* right, I_Table* result, SetOpFields& resultFields,
                             SetOpFields& leftFields, SetOpFields& rightFields) {
    const u16 count = left->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> l = left->get_Field(i);
        smart_ptr<I_Field> r = right->get_Field(i);
        if (!l || !r) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, String(std::to_string(i).c_str()).c_str());
        const bool lBlob = IsBinaryBlobField(l.get());
        if (lBlob != IsBinaryBlobField(r.get()))
            throw xFieldError(ERR_FIELD_CANT_BE_CREATED, String(std::to_string(i).c_str()).c_str());
        leftFields.AddItem(l.get());
        rightFields.AddItem(r.get());

        const u32 u = l->get_Type();
        const u32 v = r->get_Type();
        smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
        u32 t;
        bool enumKept = false;
        if ((u == kTypeDate && v == kTypeTime) || (u == kTypeTime && v == kTypeDate)) {
            t = kTypeDateTime;
        } else if (u == kTypeText || v == kTypeText) {
            t = kTypeText;
        } else if (lBlob && u != v) {
            t = kTypeBLOB;
        } else if (IsEnum(u)) {
            smart_ptr<I_Unknown> type = EnumTypeOf(l.get());
            if (v == u && type && type.get() == EnumTypeOf(r.get()).get()) {
                t = u;
                enumKept = true;
                auto* enumerated = QueryInterfaceAs<I_Type_Enumerated>(type.get(), iid::I_Type_Enumerated);
                properties->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Type_Enumerated>(enumerated))));
            } else {
                t = kTypeString;
            }
        } else if (IsEnum(v)) {
            t = kTypeString;
        } else {
            t = std::max(u, v);
        }
        if (!enumKept) {
            if (t == kTypeString || t == kTypeVarChar) {
                const u32 m = std::max(l->get_MaxLength(), r->get_MaxLength());
                if (m != 0) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(m)));
            } else if (t == kTypeFixedBinary || t == kTypeVarBinary) {
                properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(std::max(l->get_MaxLength(), r->get_MaxLength()))));
            } else if (t >= kTypeBLOB && t <= kTypeSound) {
                const u32 s = std::max(SegmentSizeOf(l.get()), SegmentSizeOf(r.get()));
                if (s != 0) properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(s)));
            }
        }
        u16 flags = 1;
        if (t == kTypeRecID) {
            t = kTypeULong;
            flags = 129;
        } else if (t == kTypeOID) {
            t = kTypeLLong;
        }
        smart_ptr<I_Field> made = result->CreateField(l->get_Name(), t, flags, properties);
        resultFields.AddItem(made.get());
    }
    return count;
}

int CompareFieldRows(const SetOpFields& fieldsA, const SetOpFields& fieldsB) {
    const u16 count = static_cast<u16>(fieldsA.get_Count());
    for (u16 i = 0; i < count; ++i) {
        const int c = SmartCompare(fieldsA[i]->get_Value(), fieldsB[i]->get_Value());
        if (c != 0) return c;
    }
    return 0;
}

int CompareFieldsWithValues(const SetOpFields& fields, const SetOpValues& values, bool nullIsUnknown) {
    if (values.get_IsEmpty()) return 1;
    const u32 count = std::min(fields.get_Count(), values.get_Count());
    for (u32 i = 0; i < count; ++i) {
        smart_ptr<I_Value> value = fields[i]->get_Value();
        if (nullIsUnknown && ((value && value->get_IsNull()) || !values[i] || values[i]->get_IsNull()))
            return kCompareUnknown;
        const int c = SmartCompare(value, smart_ptr<I_Value>(values[i]));
        if (c != 0) return c;
    }
    return 0;
}

int CompareValueRows(const SetOpValues& valuesA, const SetOpValues& valuesB, bool nullIsUnknown) {
    if (valuesB.get_IsEmpty()) return 1;
    const u32 count = std::min(valuesA.get_Count(), valuesB.get_Count());
    for (u32 i = 0; i < count; ++i) {
        I_Value* a = valuesA[i];
        I_Value* b = valuesB[i];
        if (nullIsUnknown && (!a || a->get_IsNull() || !b || b->get_IsNull())) return kCompareUnknown;
        const int c = SmartCompare(smart_ptr<I_Value>(a), smart_ptr<I_Value>(b));
        if (c != 0) return c;
    }
    return 0;
}

void AppendRowRememberingValues(I_Table* result, const SetOpFields& sourceFields, const SetOpFields& resultFields,
                                SetOpValues& lastValues) {
    result->SetBlank(2);
    const bool had = !lastValues.get_IsEmpty();
    const u16 count = static_cast<u16>(sourceFields.get_Count());
    for (u16 i = 0; i < count; ++i) {
        smart_ptr<I_Value> v = sourceFields[i]->get_Value();
        if (IsBinaryBlobField(resultFields[i]))
            CopyBlobValue(static_cast<u16>(i + 1), sourceFields, resultFields);
        else
            Write(resultFields[i], v);
        smart_ptr<I_Value> copy = v ? v->Clone(true) : nullptr;
        if (had && i < lastValues.get_Count()) {
            lastValues.RemoveItemAt(i);
            lastValues.InsertItem(i, copy.get());
        } else {
            lastValues.AddItem(copy.get());
        }
    }
    result->AddRecord();
}

void AppendRow(I_Table* result, const SetOpFields& sourceFields, const SetOpFields& resultFields) {
    result->SetBlank(2);
    const u16 count = static_cast<u16>(sourceFields.get_Count());
    for (u16 i = 0; i < count; ++i) {
        if (IsBinaryBlobField(resultFields[i]))
            CopyBlobValue(static_cast<u16>(i + 1), sourceFields, resultFields);
        else
            Write(resultFields[i], sourceFields[i]->get_Value());
    }
    result->AddRecord();
}

void AppendAllRows(I_Table* source, I_Table* result, const SetOpFields& sourceFields,
                   const SetOpFields& resultFields, u16 count) {
    if (!source->FirstRecord()) return;
    std::vector<smart_ptr<I_Value>> kept(count);
    std::vector<bool> blob(count, false);
    for (u16 i = 0; i < count; ++i) {
        blob[i] = IsBinaryBlobField(sourceFields[i]);
        if (!blob[i]) kept[i] = sourceFields[i]->get_Value();
    }
    do {
        result->SetBlank(2);
        for (u16 i = 0; i < count; ++i) {
            if (blob[i])
                CopyBlobValue(static_cast<u16>(i + 1), sourceFields, resultFields);
            else
                Write(resultFields[i], kept[i]);
        }
        result->AddRecord();
    } while (source->NextRecord());
}

void CopyBlobValue(u16 column, const SetOpFields& sourceFields, const SetOpFields& destinationFields) {
    I_FldBlob* source = BlobOf(sourceFields[column - 1u]);
    I_FldBlob* destination = BlobOf(destinationFields[column - 1u]);
    if (!source || !destination) return;
    smart_ptr<I_Value> value = sourceFields[column - 1u]->get_Value();
    if (!value || value->get_IsNull()) return;
    const u32 n = source->get_DataSize();
    if (n == 0) {
        destination->WriteData(nullptr, 0);
        return;
    }
    std::vector<char> buffer(n, 0);
    source->ReadData(buffer.data(), n);
    destination->WriteData(buffer.data(), n);
}

}  // namespace brik
