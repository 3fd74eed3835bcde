// Calculated fields: the method object the storage holds, its text, the values it computes for
// the index and the determinism warning of an index on it.
#include "Structure/Fields/Field_Imp.h"

#include "Base/Invariant.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Values/Value_Registry.h"
#include "Interfaces/I_Database.h"
#include "Locks/GlobalEngineLocker.h"
#include "Methods/Method.h"
#include "Nodes/Expressions/Base/ENode.h"
#include "Properties/Properties.h"
#include "Services/Logs/KernelLogs.h"
#include "Services/Seams/FieldReference.h"
#include "Services/WideStrings/WideStrings.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"

namespace brik {

String Field_Imp::get_MethodText() const {
    GlobalEngineLocker lock;
    I_Method* method = get_Method();
    return method ? method->get_Text() : String::sEmpty();
}

void Field_Imp::put_MethodText(const String& text) {
    GlobalEngineLocker lock;
    I_Method* method = get_Method();
    if (!method) return;
    CheckPersistWritable();
    method->put_Text(text);
}

void Field_Imp::RecompileMethodAndReindex() {
    I_Table* table = get_Table();
    I_Database* db = table ? table->get_Database() : nullptr;
    if (!db || !db->get_IsOpen() || get_IsLoading()) return;
    if (I_Method* method = get_Method()) method->Invalidate();
    Reindex();
}

void Field_Imp::CreateMethodFromProperties(I_PropertyContainer* properties) {
    if (!properties || !mStorage) return;
    smart_ptr<I_Method> method;
    // A tree wins over a text.
    if (smart_ptr<I_Property> tree = properties->get_Property(u"METHOD_TREE")) {
        smart_ptr<I_ENode> node(dynamic_cast<I_ENode*>(tree->get_I_Unknown().get()));
        smart_ptr<Method_SQL> sql(new Method_SQL(node, nullptr));
        sql->put_Table(get_Table());
        method = smart_ptr<I_Method>(sql.get());
    } else if (smart_ptr<I_Property> text = properties->get_Property(u"METHOD_TEXT")) {
        method = smart_ptr<I_Method>(CreateMethod(smart_ptr<I_Table>(get_Table()), text));
    }
    if (!method) return;
    method->put_Field(smart_ptr<I_Field>(this));
    mStorage->put_Method(method);
}

void Field_Imp::ComputeForIndex(REC_ID r, bool useOld) {
    I_Method* method = get_Method();
    if (!method) return;
    if (!useOld) {
        method->CalcValue(r, mValue.get());
        return;
    }
    method->put_ReadMode(true);
    struct ModeOff {
        I_Method* method;
        ~ModeOff() {
            IgnoreErrors("switching a formula's read mode off", [&] { method->put_ReadMode(false); });
        }
    } off{method};
    method->CalcValue(r, mOldValue.get());
}

String Field_Imp::DeterminismSentence(bool unique, String* node) const {
    I_Method* method = get_Method();
    if (!method) return String();
    const i32 level = method->get_Level();
    if (level >= I_Method::kImmutable) return String();
    String text("Calculated field ");
    if (I_Table* table = get_Table()) text.append(table->get_Name());
    text.append(".");
    text.append(mName);
    text.append(unique ? " should not be unique indexed because its deterministic level '"
                       : " should not be indexed because its deterministic level '");
    const char* name = GetDeterminismName(level);
    text.append(name ? name : "");
    text.append("' less than 'Immutable'\n");
    if (node) *node = method->get_Description(3);
    return text;
}

void Field_Imp::WarnDeterminism(bool unique) const {
    if (!get_IsMethod() || !WarningsOn()) return;
    String node;
    String text = DeterminismSentence(unique, &node);
    if (text.isEmpty()) return;
    if (!node.isEmpty()) {
        text.append(". See node: ");
        text.append(node);
        text.append("\n");
    }
    LogWarning(unique ? "Set unique indexed warning" : "Set indexed warning", text.c_str());
}

void Field_Imp::InitCloned(Field_Imp* source, I_Table* table) {
    GlobalEngineLocker lock;
    ZINVARIANT(source != nullptr, "6: a clone has a source");
    BindToTable(table);
    InitClonedValues(source, table);
    mStorage = source->mStorage;
    if (mStorage && get_IsMethod()) {
        const u32 type = source->get_Type();
        if (type == 28 || type == 29) {
            // The clone reads the source table's record ids (or object ids) through a formula of its own.
            const char* column = type == 28 ? "RecID" : "OID";
            I_Table* sourceTable = source->get_Table();
            FieldReferenceRequest request;
            if (sourceTable) request.qualifier = sourceTable->get_Name();
            request.name = String(column);
            smart_ptr<I_ENode> node = MakeFieldReferenceNode(request);
            const String text(column);
            smart_ptr<Method_SQL> method(new Method_SQL(node, text.c_str()));
            method->put_Table(sourceTable);
            mStorage->put_Method(smart_ptr<I_Method>(method.get()));
            if (type == 28) mStorage->SetFlags(kFldRecIDClone);
        }
    }
    CreateStorageMaster();
    mJoinColumnIndex = source->mJoinColumnIndex;
    mAlwaysNullable = source->mAlwaysNullable;
    mIsClone = 1;
}

void Field_Imp::InitClonedValues(Field_Imp* source, I_Table*) {
    const smart_ptr<I_Value> from = source->mValue;
    const u32 type = from ? from->get_Type() : 0;
    const u16 nullable = from && from->get_IsNullable() ? 1 : 0;
    if (type == 28 || type == 30) {
        mValue = smart_ptr<I_Value>(internal::CreateValue(9, nullable));
    } else if (type == 29) {
        mValue = smart_ptr<I_Value>(internal::CreateValue(10, nullable));
    } else {
        mValue = from ? from->Clone(true) : nullptr;
        mDefaultValue = source->mDefaultValue ? source->mDefaultValue->Clone(true) : nullptr;
    }
    if (!mValue) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Field value");
    mOldValue = mValue->Clone(true);
}

}  // namespace brik
