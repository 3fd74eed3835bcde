// The table on expression trees: columns typed by the first row's nodes, rows evaluated on reading.
#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Type_Enumerated.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_ENode.h"
#include "Nodes/Expressions/Constants/ENode_Enum.h"
#include "Properties/Properties.h"
#include "Nodes/Expressions/Utilities/ValueUtilities.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Tables/TableOnValues.h"

namespace brik {

namespace {

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode* node) {
    if (auto* constant = dynamic_cast<ENode_Enum*>(node)) return constant->get_EnumType();
    smart_ptr<I_Unknown> bound = node->get_BoundObject();
    return smart_ptr<I_Type_Enumerated>(QueryInterfaceAs<I_Type_Enumerated>(bound.get(), iid::I_Type_Enumerated));
}

smart_ptr<I_PropertyContainer> OneProperty(I_Property* property) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(property));
    return properties;
}

bool IsStringColumn(u32 type) { return type == kTypeString || type == kTypeVarChar; }

// The column type of a node's value kind (0: no column), with the properties the type needs.
u32 ColumnTypeOfNode(I_ENode* node, smart_ptr<I_PropertyContainer>& properties) {
    switch (node->get_Type()) {
        case kExpr_NULL: return kTypeLong;
        case kExpr_INT: return kTypeLLong;
        case kExpr_DOUBLE: return kTypeDouble;
        case kExpr_STRING:
            if (node->get_LengthClass() != kLength_Fixed) return kTypeText;
            properties = OneProperty(new Prop_MaxLen(std::max(1u, node->get_StringLength(0))));
            return kTypeString;
        case kExpr_DATETIME: return kTypeDateTime;
        case kExpr_DATE: return kTypeDate;
        case kExpr_TIME: return kTypeTime;
        case kExpr_ENUM: {
            smart_ptr<I_Type_Enumerated> type = EnumTypeOf(node);
            const u32 maximum = type ? type->get_MaxIdentCount() : 0;
            if (maximum != 255 && maximum != 65535) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not enum8 or enum16");
            properties = OneProperty(new Prop_EnumType(type));
            return maximum == 255 ? kTypeEnum8 : kTypeEnum16;
        }
        case kExpr_MONEY: return kTypeMoney;
        case kExpr_ARRAY:
            properties = OneProperty(new Prop_ArrayItemType(static_cast<u32>(node->get_ItemValueType())));
            properties->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(node->get_ItemCount())));
            return kTypeArray;
        case kExpr_VARIANT: return kTypeVariant;
        default: return 0;  // pointers and unknown kinds make no column
    }
}

}  // namespace

TableOnENodes::TableOnENodes(I_Database* database, String name, std::vector<String> columnNames, std::vector<Row> rows)
    : TableOnValues_imp(database, std::move(name), std::move(columnNames)), mRows(std::move(rows)) {
    FinishRows(static_cast<u32>(mRows.size()));
}

TableOnENodes::~TableOnENodes() = default;

void TableOnENodes::MakeColumns() {
    if (mRows.empty()) return;
    const Row& first = mRows.front();
    for (u32 i = 0; i < first.size(); ++i) {
        I_ENode* node = first[i].get();
        if (!node) continue;
        smart_ptr<I_PropertyContainer> properties;
        const u32 type = ColumnTypeOfNode(node, properties);
        if (type == 0) continue;
        smart_ptr<I_FieldEx> field = MakeColumn(i + 1, type, properties);
        mNodePositions.push_back(i);
        if (node->get_SpecialTag() == kTag_Default) {
            smart_ptr<I_Value> current = field->get_Value();
            field->put_DefaultValue(current ? current->Clone(true) : nullptr);
        }
    }
}

void TableOnENodes::LoadCurrentRow() {
    const i32 current = CurrentRow();
    if (current < 1 || static_cast<size_t>(current) > mRows.size()) return;
    const Row& row = mRows[static_cast<size_t>(current - 1)];
    const u16 count = get_FieldCount();
    for (u16 f = 1; f <= count && f <= mNodePositions.size(); ++f) {
        I_Field* field = FindFieldByIndex(f);
        const u32 position = mNodePositions[f - 1u];
        I_ENode* node = position < row.size() ? row[position].get() : nullptr;
        if (!node) {
            field->get_Value()->put_IsNull(true);
            continue;
        }
        if (IsStringColumn(field->get_Type())) {
            const u32 needed = node->get_StringLength(0);
            auto* imp = dynamic_cast<Field_Imp*>(field);
            // A later row may be longer than the first: the column grows rather than cut it.
            if (imp && imp->get_MaxLength() < needed) imp->put_MaxLength(needed);
        }
        AssignFieldValueToValue(field->get_Value().get(), node, 0, true);
    }
}

smart_ptr<TableOnENodes> MakeTableOnENodes(I_Database* database, const String& name, std::vector<String> columnNames,
                                           std::vector<TableOnENodes::Row> rows) {
    GlobalEngineLocker lock;
    return smart_ptr<TableOnENodes>(new TableOnENodes(database, name, std::move(columnNames), std::move(rows)));
}

}  // namespace brik
