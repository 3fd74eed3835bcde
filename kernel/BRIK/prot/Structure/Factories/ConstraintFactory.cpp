// CreateConstraint: which constraint class a kind and its properties make, the checks of the
// properties, and the wiring of field flags, compound indexes and foreign-key links.
#include "Structure/Factories/ConstraintFactory.h"

#include <atomic>
#include <vector>

#include "Exceptions/Exceptions.h"
#include "Indexes/Core/Index_Imp.h"
#include "Interfaces/I_Database.h"
#include "Locks/GlobalEngineLocker.h"
#include "Methods/Method.h"
#include "Properties/Properties.h"
#include "Services/Seams/ConstraintFactory.h"
#include "Structure/Database/Database.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure/Links/BinaryLink/LinkMaker.h"
#include "Structure/Tables/Constraints.h"
#include "Interfaces/I_Constraint.h"
#include "Structure/Tables/Table.h"

namespace brik {

namespace {

std::atomic<LinkFromPropertiesFn> gLinkMaker{nullptr};

smart_ptr<I_Link> DatabaseLink(I_Database* database, const String& name, ELinkKind kind,
                               smart_ptr<I_PropertyContainer> properties, bool registered, bool temporary) {
    auto* db = dynamic_cast<Database_imp*>(database);
    if (!db) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link from properties");
    return MakeNewLink(db, name, kind, std::move(properties), registered, temporary);
}

smart_ptr<I_Unknown> ObjectOf(const smart_ptr<I_Property>& p) { return p ? p->get_I_Unknown() : nullptr; }

[[noreturn]] void ThrowMissing(const char* property) {
    throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, property);
}

// The one field a "PrimaryKey", "Unique" or "Index" property names: a field, or an array of one.
I_Field* SingleFieldOf(const smart_ptr<I_Property>& p, const char* property, const char* expected,
                       const char* function) {
    smart_ptr<I_Unknown> object = ObjectOf(p);
    if (auto* field = object ? QueryInterfaceAs<I_FieldEx>(object.get(), iid::I_FieldEx) : nullptr)
        return dynamic_cast<I_Field*>(field);
    auto* fields = dynamic_cast<FieldArray*>(object.get());
    if (!fields) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, property, expected);
    if (fields->get_IsEmpty()) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, function, "inProperties");
    if (fields->get_Count() > 1) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
    I_Field* field = (*fields)[0];
    if (!field) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, property, expected);
    return field;
}

void ApplyIndexType(const I_PropertyContainer* properties, I_Field* field) {
    smart_ptr<I_Property> type = properties->get_Property(u"IndexType");
    auto* imp = dynamic_cast<Field_Imp*>(field);
    if (type && imp) imp->put_IndexHashed(type->get_Long() == 2);
}

// While a key or a foreign key is being made the table stores no new constraint (the index
// constraint a pointer field gets on the way among them); the switch goes off on every exit.
class ConstraintSwitch {
  public:
    explicit ConstraintSwitch(Table* table) : mTable(table) { mTable->put_SuspendStoring(true); }
    ~ConstraintSwitch() { mTable->put_SuspendStoring(false); }
    ConstraintSwitch(const ConstraintSwitch&) = delete;
    ConstraintSwitch& operator=(const ConstraintSwitch&) = delete;

  private:
    Table* mTable;
};

smart_ptr<I_Constraint> MakePrimaryKey(Table* table, const String& name, i32 level, bool temporary,
                                       const I_PropertyContainer* properties) {
    ConstraintSwitch on(table);
    smart_ptr<I_Property> p = properties->get_Property(u"PrimaryKey");
    if (!p) ThrowMissing("PrimaryKey");
    I_Field* field = SingleFieldOf(p, "PrimaryKey", "I_FieldEx or ArrayOfFields", "CreateConstraint_PrimaryKey");
    ApplyIndexType(properties, field);
    return smart_ptr<I_Constraint>(new Constraint_PrimaryKey_1(name, level, temporary, field));
}

smart_ptr<I_Constraint> MakeCompound(const String& name, bool temporary, const I_PropertyContainer* properties,
                                     bool unique) {
    smart_ptr<I_Property> dbProperty = properties->get_Property(u"Database");
    if (!dbProperty) ThrowMissing("Database");
    smart_ptr<I_Unknown> object = ObjectOf(dbProperty);
    auto* db = dynamic_cast<Database_imp*>(object.get());
    const String indexName = properties->get_Property(u"IndexName")->get_String();
    auto* index = db ? dynamic_cast<Index_Imp*>(db->get_Index(indexName)) : nullptr;
    I_Field* first = index && index->get_FieldCount() > 1 ? index->get_Field(1) : nullptr;
    auto* table = first ? dynamic_cast<Table*>(dynamic_cast<I_Field*>(first)->get_Table()) : nullptr;
    if (!table) ThrowMissing("Compound index name");
    if (unique) return smart_ptr<I_Constraint>(new Constraint_Unique_Compound(name, temporary, table, index));
    return smart_ptr<I_Constraint>(new Constraint_Index_Compound(name, temporary, table, index));
}

smart_ptr<I_Constraint> MakeUniqueOrIndex(const String& name, i32 level, bool temporary,
                                          const I_PropertyContainer* properties, bool unique) {
    if (properties->get_Property(u"IndexName")) return MakeCompound(name, temporary, properties, unique);
    const char16_t* key = unique ? u"Unique" : u"Index";
    smart_ptr<I_Property> p = properties->get_Property(key);
    if (!p) ThrowMissing(unique ? "Unique" : "Index");
    I_Field* field = SingleFieldOf(p, unique ? "Unique" : "Index", "I_FieldEx_Ptr or ArrayOfFields_Ptr",
                                   unique ? "CreateConstraint_Unique" : "CreateConstraint_Index");
    ApplyIndexType(properties, field);
    if (unique) return smart_ptr<I_Constraint>(new Constraint_Unique(name, level, temporary, field));
    return smart_ptr<I_Constraint>(new Constraint_Index(name, level, temporary, field));
}

smart_ptr<I_Constraint> MakeCheck(Table* table, const String& name, i32 level, bool temporary,
                                  const I_PropertyContainer* properties) {
    smart_ptr<I_Property> textProperty = properties->get_Property(u"METHOD_TEXT");
    if (!textProperty) ThrowMissing("METHOD_TEXT");
    const String text = textProperty->get_String();
    if (text.isEmpty()) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "Text", "String");
    smart_ptr<I_ENode> expression;
    std::vector<I_Unknown*> goods;
    if (smart_ptr<I_Property> given = properties->get_Property(u"CHECK")) {
        // A "CHECK" that holds no expression would leave the caller believing a rule is in force.
        smart_ptr<I_Unknown> object = ObjectOf(given);
        auto* node = object ? QueryInterfaceAs<I_ENode>(object.get(), iid::I_ENode) : nullptr;
        if (!node) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "CHECK", "I_ENode");
        expression = smart_ptr<I_ENode>(node);
    } else {
        if (!gMethodCompiler) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "The expression compiler is not available");
        expression = gMethodCompiler(text, static_cast<I_TableEx*>(table), &goods);
        if (!expression) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, "METHOD_TEXT", "expression");
    }
    std::vector<I_Field*> fields;
    for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
        smart_ptr<I_Field> f = table->get_Field(i);
        if (f && expression->UsesField(f)) fields.push_back(f.get());
    }
    smart_ptr<I_Constraint> made;
    I_Consumer* consumer = nullptr;
    if (fields.size() <= 1) {
        auto* check = new Constraint_Check(name, level, temporary, fields.empty() ? nullptr : fields[0], expression, text);
        made = smart_ptr<I_Constraint>(check);
        check->BindTable(table);
        consumer = check->get_Consumer();
    } else {
        auto* check = new Constraint_Check_N(name, level, temporary, fields, expression, text);
        made = smart_ptr<I_Constraint>(check);
        consumer = check->get_Consumer();
    }
    for (I_Unknown* object : goods)
        if (auto* g = object ? QueryInterfaceAs<I_Goods>(object, iid::I_Goods) : nullptr) consumer->AddGoods(g);
    return made;
}

I_Field* FieldProperty(const I_PropertyContainer* properties, const char16_t* key, const char* property) {
    smart_ptr<I_Unknown> object = ObjectOf(properties->get_Property(key));
    auto* field = object ? QueryInterfaceAs<I_Field>(object.get(), iid::I_Field) : nullptr;
    if (!field) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, property, "I_Field or I_FieldEx");
    return field;
}

smart_ptr<I_Constraint> MakeForeignKey(Table* table, const String& name, i32 level, bool temporary,
                                       const I_PropertyContainer* properties) {
    ConstraintSwitch on(table);
    if (!properties->get_Property(u"Key") || !properties->get_Property(u"Ptr"))
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Multiple field based constraint");
    I_Field* key = FieldProperty(properties, u"Key", "Key");
    I_Field* ptr = FieldProperty(properties, u"Ptr", "Ptr");
    if (auto* imp = dynamic_cast<Field_Imp*>(ptr)) imp->put_Indexed(true);
    I_Table* keyTable = key->get_Table();
    auto* constrainable = keyTable ? QueryInterfaceAs<I_Constrainable>(keyTable, iid::I_Constrainable) : nullptr;
    Constraint_Key_1* referenced = nullptr;
    for (u16 i = 1; constrainable && i <= constrainable->get_ConstraintCount() && !referenced; ++i) {
        smart_ptr<I_Constraint> c = constrainable->get_Constraint(i);
        if (c && (c->get_Kind() == 0 || c->get_Kind() == 1) && !c->get_IsCompound() && c->get_FieldCount() == 1)
            referenced = dynamic_cast<Constraint_Key_1*>(c.get());
    }
    if (!referenced)
        throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, keyTable ? keyTable->get_Name().c_str() : u"",
                               name.c_str());
    LinkFromPropertiesFn maker = gLinkMaker.load();
    smart_ptr<I_Link> link = (maker ? maker : &DatabaseLink)(
        keyTable->get_Database(), name, kRdbLink,
        smart_ptr<I_PropertyContainer>(const_cast<I_PropertyContainer*>(properties)), true, temporary);
    return smart_ptr<I_Constraint>(new Constraint_ForeignKey(name, level, temporary, ptr, link.get(), referenced));
}

smart_ptr<I_Constraint> SeamMaker(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                  smart_ptr<I_PropertyContainer> properties) {
    return CreateConstraint(table, name, kind, level, temporary, properties.get());
}

}  // namespace

void SetLinkFromPropertiesMaker(LinkFromPropertiesFn maker) { gLinkMaker.store(maker); }

smart_ptr<I_Constraint> CreateConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                         const I_PropertyContainer* properties) {
    GlobalEngineLocker lock;
    if (kind > 4) return nullptr;
    auto* owner = dynamic_cast<Table*>(table);
    auto* constrainable = table ? QueryInterfaceAs<I_Constrainable>(table, iid::I_Constrainable) : nullptr;
    if (!owner || !constrainable) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Constraint on this table");
    smart_ptr<PropertyContainer> none;
    if (!properties) {
        none = smart_ptr<PropertyContainer>(new PropertyContainer());
        properties = none.get();
    }
    smart_ptr<I_Constraint> made;
    switch (kind) {
        case 0: made = MakePrimaryKey(owner, name, level, temporary, properties); break;
        case 1: made = MakeUniqueOrIndex(name, level, temporary, properties, true); break;
        case 2: made = MakeCheck(owner, name, level, temporary, properties); break;
        case 3: made = MakeForeignKey(owner, name, level, temporary, properties); break;
        default: made = MakeUniqueOrIndex(name, level, temporary, properties, false); break;
    }
    constrainable->AddConstraint(made.get());
    return made;
}

void InstallConstraintFactory() { SetConstraintMaker(&SeamMaker); }

}  // namespace brik
