#include "Nodes/Expressions/Fields/ENode_Field_Desc.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_DatabaseEx.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Locks/GlobalEngineLocker.h"
#include "Interfaces/I_Trigger.h"
#include "Interfaces/I_View.h"
#include "Nodes/Expressions/Environment/Environment.h"
#include "Nodes/Expressions/Fields/ENode_Pointed_Field.h"
#include "Nodes/Expressions/Fields/ENode_TypeField.h"
#include "Nodes/Expressions/Registries/NodeRegistry.h"
#include "Nodes/Expressions/Variables/VariableLookup.h"
#include "Nodes/Functions/ENode_Link.h"
#include "Services/Logs/KernelLogs.h"
#include "Interfaces/I_FldArray.h"
#include "Services/Seams/LinkServices.h"
#include "Services/Utilities/TableOrAlias.h"
#include "Interfaces/I_TableEx.h"
#include "Values/Value_Registry.h"

namespace brik {

namespace {

const char16_t* Text(const String& s) { return s.c_str() ? s.c_str() : u""; }

// Switches warnings off for one search and puts the mode back however it ends.
class WarningsOff {
  public:
    WarningsOff() : mSaved(gWarningsMode.get()) { gWarningsMode.set(0); }
    ~WarningsOff() { gWarningsMode.set(mSaved); }
    WarningsOff(const WarningsOff&) = delete;
    WarningsOff& operator=(const WarningsOff&) = delete;

  private:
    unsigned short mSaved;
};

// Identifiers compare under the database's rule; a database that does not say compares without case.
bool CaseSensitive(const Environment& env) {
    auto* ex = QueryInterfaceAs<I_DatabaseEx>(env.mDatabase, iid::I_DatabaseEx);
    if (!ex) return GetIdentifierCompareFlag(env);
    try {
        return ex->get_IdentsCaseSensitive();
    } catch (const xFeatureError&) {
        return GetIdentifierCompareFlag(env);
    }
}

const String& TableNameOf(I_Field* field) {
    static const String kEmpty;
    I_Table* table = field ? field->get_Table() : nullptr;
    return table ? table->get_Name() : kEmpty;
}

}  // namespace

I_Field* FindFieldInTable(I_Table* table, const String& name) {
    if (!table) return nullptr;
    if (auto* ex = QueryInterfaceAs<I_TableEx>(table, iid::I_TableEx)) {
        GlobalEngineLocker lock;
        return ex->FindFieldByName(name);
    }
    const u16 count = table->get_FieldCount();
    for (u16 i = 1; i <= count; ++i) {
        smart_ptr<I_Field> field = table->get_Field(i);
        if (field && StringCompare(field->get_Name(), name, false) == 0) return field.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- construction

ENode_Field_Desc::ENode_Field_Desc(const String& columnName)
    : ENode_Field(nullptr, nullptr, static_cast<u32>(kRef_Current)), mColumnName(columnName) {}

ENode_Field_Desc::ENode_Field_Desc(const String& qualifier, const String& columnName)
    : ENode_Field(nullptr, nullptr, qualifier), mQualifier(qualifier), mColumnName(columnName) {}

ENode_Field_Desc::ENode_Field_Desc(const String& columnName, bool isNew)
    : ENode_Field(nullptr, nullptr, static_cast<u32>(isNew ? kRef_New : kRef_Old)), mColumnName(columnName) {}

ENode_Field_Desc::ENode_Field_Desc(const ENode_Field_Desc& other)
    : I_Unknown(),
      ENode_Field(other),
      mQualifier(other.mQualifier),
      mColumnName(other.mColumnName),
      mColumnNumber(other.mColumnNumber),
      mDeletingTriggerRef(other.mDeletingTriggerRef),
      mRollupIndex(other.mRollupIndex),
      mItemIndexResolved(other.mItemIndexResolved) {
    if (other.mPath) {
        mPath = smart_ptr<NameArray>(new NameArray());
        for (u32 i = 0; i < other.mPath->get_Count(); ++i) mPath->AddItem((*other.mPath)[i]);
    }
    if (other.mpItemIndex) mpItemIndex = CloneShared<I_ENode>(other.mpItemIndex.get());
}

smart_ptr<I_Node> ENode_Field_Desc::Clone() const { return smart_ptr<I_Node>(new ENode_Field_Desc(*this)); }

void ENode_Field_Desc::Dump(I_OStream& out) const {
    if (mColumnName.isEmpty()) {
        PutIndentedLine(out, String(std::to_string(mColumnNumber).c_str()));
        return;
    }
    String line;
    if (!mQualifier.isEmpty()) {
        line.append(mQualifier);
        line.append(".");
    }
    line.append(mColumnName);
    for (u32 i = 0; i < PathCount(); ++i) {
        line.append("->");
        line.append((*mPath)[i]);
    }
    if (mRollupIndex != 0) {
        line.append(" mRollupIndex = ");
        line.append(std::to_string(mRollupIndex).c_str());
    }
    PutIndentedLine(out, line);
    if (mMode == kRef_New) PutIndentedLine(out, "TriggerReferencing - NEW");
    if (mMode == kRef_Old) PutIndentedLine(out, "TriggerReferencing - OLD");
}

i32 ENode_Field_Desc::get_DescTag() { return static_cast<i32>(mRollupIndex); }

u32 ENode_Field_Desc::PathCount() const { return mPath ? mPath->get_Count() : 0; }

u32 ENode_Field_Desc::StepCount() const { return PathCount() + (mRollupIndex != 0 ? 1 : 0); }

// ---------------------------------------------------------------- resolution

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess_alg(Environment& env) {
    Source source = FindSource(env);
    if (source.node) return source.node;
    if (source.field) return MakeFieldNode(source.field, source.joinIndex);
    return MakeLinkNode(source.link);
}

I_Field* ENode_Field_Desc::FindUnqualifiedField(Environment& env, u32& joinIndex) {
    joinIndex = 0;
    if (mMode == kRef_New || mMode == kRef_Old) {
        I_Trigger* trigger = env.mTrigger;
        if (!trigger) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "NEW or OLD referencing outside trigger body");
        if (!trigger->get_ForEachRow())
            throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, Text(trigger->get_Name()), u"NEW or OLD", u"for each statement");
        const u16 events = trigger->get_Events();
        if (mMode == kRef_Old && (events & kOnInsert))
            throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, Text(trigger->get_Name()), u"OLD", u"on insert");
        if (events & kOnDelete) {
            if (mMode == kRef_New)
                throw xTriggerError(ERR_TRIGGER_ALIAS_ERROR, Text(trigger->get_Name()), u"NEW", u"on delete");
            mDeletingTriggerRef = true;
        }
        I_Field* field = nullptr;
        if (trigger->get_SubjectKind() == kTriggerOnTable) {
            smart_ptr<I_Table> table = trigger->get_SubjectTable();
            field = FindFieldInTable(table.get(), mColumnName);
        } else if (trigger->get_SubjectKind() == kTriggerOnView) {
            smart_ptr<I_View> view = trigger->get_SubjectView();
            smart_ptr<I_Table> table = view ? view->get_Table() : nullptr;
            field = FindFieldInTable(table.get(), mColumnName);
        }
        if (field) trigger->AddReferencedField(field->get_ID(), static_cast<i32>(mMode));
        return field;
    }
    // Tables without the column say nothing about it.
    WarningsOff quiet;
    I_Field* found = nullptr;
    if (!env.mTables) return nullptr;
    for (u32 i = 0; i < env.mTables->get_Count(); ++i) {
        TableOrAlias* entry = (*env.mTables)[i];
        I_Table* table = entry ? entry->get_Table().get() : nullptr;
        I_Field* field = FindFieldInTable(table, mColumnName);
        if (!field) continue;
        if (found) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, Text(mColumnName));
        found = field;
        joinIndex = i + 1;
    }
    return found;
}

ENode_Field_Desc::Source ENode_Field_Desc::FindSource(Environment& env) {
    Source source;
    const LinkServices& links = GetLinkServices();
    if (mQualifier.isEmpty()) {
        source.field = FindUnqualifiedField(env, source.joinIndex);
        if (env.mTables) {
            for (u32 i = 0; i < env.mTables->get_Count() && !source.link; ++i) {
                TableOrAlias* entry = (*env.mTables)[i];
                if (entry && entry->get_Table()) source.link = links.findTableLink(entry->get_Table().get(), mColumnName);
            }
        }
        if (source.field && source.link)
            throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, Text(mColumnName), Text(TableNameOf(source.field)));
    } else {
        smart_ptr<I_Table> table;
        const bool caseSensitive = CaseSensitive(env);
        if (env.mTables && !env.mTables->get_IsEmpty()) {
            for (u32 i = 0; i < env.mTables->get_Count(); ++i) {
                TableOrAlias* entry = (*env.mTables)[i];
                if (!entry || StringCompare(entry->get_Name(), mQualifier, caseSensitive) != 0) continue;
                table = entry->get_Table();
                source.joinIndex = i + 1;
                break;
            }
        } else if (env.mDatabase) {
            table = env.mDatabase->get_Table(mQualifier);
        }
        if (table) source.field = FindFieldInTable(table.get(), mColumnName);
        if (!source.field) source.joinIndex = 0;
    }
    if (source.field || source.link) return source;

    if (mQualifier.isEmpty()) {
        source.node = smart_ptr<I_ENode>(FindVariable(env, mColumnName).get());
        if (!source.node) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, Text(mColumnName));
        return source;
    }
    String dotted(mQualifier);
    dotted.append(".");
    dotted.append(mColumnName);
    smart_ptr<ENode> variable = FindVariableInList(env.mQualifiedVariables.get(), dotted, CaseSensitive(env));
    if (!variable) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, Text(dotted));
    env.mUsesQualifiedVariables = 1;
    source.node = smart_ptr<I_ENode>(variable.get());
    return source;
}

smart_ptr<I_ENode> ENode_Field_Desc::MakeFieldNode(I_Field* field, u32 joinIndex) {
    if (StepCount() != 0) {
        smart_ptr<LinkPath> path = BuildLinkPath(field, nullptr);
        smart_ptr<ENode_Pointed_Field> node = MakeFinalFieldNode(path, (*mPath)[PathCount() - 1]);
        node->put_JoinPosition(joinIndex);
        return smart_ptr<I_ENode>(node.get());
    }
    smart_ptr<ENode_Field> node = CreateFieldNode(smart_ptr<ENode_Field_Desc>(this), field, mMode);
    node->put_JoinPosition(joinIndex);
    node->put_TableName(mQualifier);
    return smart_ptr<I_ENode>(node.get());
}

smart_ptr<I_ENode> ENode_Field_Desc::MakeLinkNode(const smart_ptr<I_Link>& link) {
    if (StepCount() != 0) {
        smart_ptr<LinkPath> path = BuildLinkPath(nullptr, link.get());
        return smart_ptr<I_ENode>(MakeFinalFieldNode(path, (*mPath)[PathCount() - 1]).get());
    }
    // A bare link name carries its link to the link functions.
    return smart_ptr<I_ENode>(new ENode_Link(link));
}

smart_ptr<ENode_Field> ENode_Field_Desc::ResolveInTable(Environment& env, smart_ptr<I_Table> table) {
    I_Field* field = FindFieldInTable(table.get(), mColumnName);
    if (!field) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, Text(mColumnName));
    smart_ptr<ENode_Field> node = CreateFieldNode(smart_ptr<ENode_Field_Desc>(this), field, mMode);
    node->put_TableName(mQualifier);
    if (mpItemIndex && !mItemIndexResolved) {
        if (!QueryInterfaceAs<I_FldArray>(field, iid::I_FldArray)) {
            const String typeName = TypeCode2String(field->get_Type(), "en_US");
            throw xFieldError(ERR_FIELD_WRONG_TYPE, Text(field->get_Name()), Text(typeName));
        }
        if (smart_ptr<I_ENode> resolved = mpItemIndex->Preprocess_alg(env)) mpItemIndex = resolved;
        mItemIndexResolved = true;
    }
    return node;
}

// ---------------------------------------------------------------- link paths

smart_ptr<LinkPath> ENode_Field_Desc::BuildLinkPath(I_Field* startField, I_Link* startLink) {
    const LinkServices& links = GetLinkServices();
    smart_ptr<LinkPath> path(new LinkPath());
    smart_ptr<I_Link> link = startField ? FieldToLink(startField) : smart_ptr<I_Link>(startLink);
    I_Table* table = links.linkTable(link.get(), 1);
    path->AddItem(link.get());
    const u32 steps = StepCount();
    for (u32 n = 1; n + 1 <= steps; ++n) {
        const String& name = (*mPath)[n - 1];
        if (!table) throw xFieldError(ERR_FIELD_NOT_FOUND, Text(name));
        I_Field* field = FindFieldInTable(table, name);
        smart_ptr<I_Link> named = links.findTableLink(table, name);
        if (field && named)
            throw xMethodError(ERR_METHOD_AMBIGUOUS_IDENTIFIER, Text(name), Text(table->get_Name()));
        if (field) named = FieldToLink(field);
        if (!named) throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, Text(name));
        table = links.linkTable(named.get(), 1);
        path->AddItem(named.get());
    }
    return path;
}

smart_ptr<ENode_Pointed_Field> ENode_Field_Desc::MakeFinalFieldNode(smart_ptr<LinkPath> path, const String& lastName) {
    I_Link* last = path && !path->get_IsEmpty() ? (*path)[path->get_Count() - 1] : nullptr;
    I_Table* table = last ? GetLinkServices().linkTable(last, 1) : nullptr;
    if (!table) throw xFieldError(ERR_FIELD_NOT_FOUND, Text(lastName));
    I_Field* field = FindFieldInTable(table, lastName);
    if (!field) throw xFieldError(ERR_FIELD_NOT_FOUND, Text(lastName));
    smart_ptr<ENode_Field> node = CreateFieldNode(smart_ptr<ENode_Field_Desc>(this), field, mMode);
    return smart_ptr<ENode_Pointed_Field>(new ENode_Pointed_Field(node, path));
}

smart_ptr<LinkPath> ENode_Field_Desc::BuildLinkPathInEnvironment(Environment& env) {
    mJoinIndex = 0;
    Source source = FindSource(env);
    mJoinIndex = source.joinIndex;
    if (source.field) return BuildLinkPath(source.field, nullptr);
    if (source.link) return BuildLinkPath(nullptr, source.link.get());
    // A variable cannot start a path.
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, Text(mColumnName));
}

smart_ptr<ENode_Pointed_Field> ENode_Field_Desc::MakePointedFieldNode(smart_ptr<LinkPath> path, I_Field* field) {
    smart_ptr<ENode_Field> node = CreateFieldNode(smart_ptr<ENode_Field_Desc>(this), field, mMode);
    smart_ptr<ENode_Pointed_Field> pointed(new ENode_Pointed_Field(node, std::move(path)));
    pointed->put_JoinPosition(mJoinIndex);
    return pointed;
}

// ---------------------------------------------------------------- column lists

void AddUniqueFieldNode(smart_ptr<I_ENode> node, u32 position, ColumnList& list, FieldArray& seen) {
    ENode_Field* fieldNode = AsFieldNode(node.get());
    if (!fieldNode || !fieldNode->get_Field()) {
        // Only a column can be a target: a variable, pointed field or link named here is no field.
        auto* desc = dynamic_cast<ENode_Field_Desc*>(list[position - 1]);
        const String name = desc ? desc->get_ColumnName() : String();
        throw xFieldError(ERR_FIELD_NOT_FOUND, Text(name));
    }
    I_Field* field = fieldNode->get_Field();
    for (u32 i = 0; i < seen.get_Count(); ++i)
        if (seen[i] == field) throw xInterruptError(ERR_DUPLICATE_COLUMN, Text(field->get_Name()));
    seen.AddItem(field);
    list.RemoveItemAt(position - 1);
    list.InsertItem(position - 1, node.get());
}

namespace {

template <class Resolve>
void ResolveColumns(ColumnList& list, Resolve&& resolve) {
    smart_ptr<FieldArray> seen(new FieldArray(list.get_Count()));
    for (u32 i = 1; i <= list.get_Count(); ++i) {
        I_ENode* column = list[i - 1];
        if (!column) continue;
        smart_ptr<I_ENode> resolved = resolve(*column);
        if (resolved) AddUniqueFieldNode(resolved, i, list, *seen);
    }
}

}  // namespace

void ResolveColumnList(Environment& env, ColumnList& list) {
    ResolveColumns(list, [&](I_ENode& column) { return column.Preprocess_alg(env); });
}

void ResolveColumnListInTable(Environment& env, ColumnList& list, smart_ptr<I_Table> table) {
    ResolveColumns(list, [&](I_ENode& column) -> smart_ptr<I_ENode> {
        ENode_Field* field = AsFieldNode(&column);
        if (!field) return nullptr;
        return smart_ptr<I_ENode>(field->ResolveInTable(env, table).get());
    });
}

}  // namespace brik
