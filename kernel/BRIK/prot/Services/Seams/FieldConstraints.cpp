#include "Services/Seams/FieldConstraints.h"

#include <mutex>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Field.h"
#include "Properties/Properties.h"

namespace brik {

namespace {

std::mutex gHooksLock;
FieldConstraintHooks gConstraintHooks;

FieldConstraintHooks Hooks() {
    std::lock_guard<std::mutex> guard(gHooksLock);
    return gConstraintHooks;
}

}  // namespace

void SetFieldConstraintHooks(const FieldConstraintHooks* hooks) {
    std::lock_guard<std::mutex> guard(gHooksLock);
    gConstraintHooks = hooks ? *hooks : FieldConstraintHooks();
}

smart_ptr<I_Unknown> AddTableConstraint(I_Table* table, const String& name, u32 kind, i32 level, bool temporary,
                                        smart_ptr<I_PropertyContainer> properties) {
    const FieldConstraintHooks hooks = Hooks();
    if (!hooks.add) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Constraint factory");
    return hooks.add(table, name, kind, level, temporary, std::move(properties));
}

smart_ptr<I_Unknown> FindTableFieldConstraint(I_Table* table, I_Field* field, u32 kind) {
    const FieldConstraintHooks hooks = Hooks();
    return hooks.find ? hooks.find(table, field, kind) : nullptr;
}

void RemoveTableConstraint(I_Table* table, I_Unknown* constraint) {
    const FieldConstraintHooks hooks = Hooks();
    if (!hooks.remove) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Constraint factory");
    hooks.remove(table, constraint);
}

bool TableConstraintNameTaken(I_Table* table, const String& name) {
    const FieldConstraintHooks hooks = Hooks();
    return hooks.nameTaken ? hooks.nameTaken(table, name) : false;
}

smart_ptr<I_PropertyContainer> MakeFieldConstraintProperties(u32 kind, I_Field* field) {
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    const char16_t* name = kind == kConstraintUnique ? u"Unique" : u"Index";
    properties->Add(smart_ptr<I_Property>(new PropertyIUnknown(name, smart_ptr<I_Unknown>(field))));
    return smart_ptr<I_PropertyContainer>(properties.get());
}

}  // namespace brik
