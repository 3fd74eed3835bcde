#include "IndexCreation/IndexCreation.h"

#include <vector>

#include "Base/InterfaceIds.h"
#include "Indexes/Compound/Index_Compound.h"
#include "Indexes/NotUnique/Index_NotUnique.h"
#include "Indexes/Unique/Index_Unique.h"

namespace brik {

namespace {

// Borrowed extended faces, one per field (null for a field without one).
std::vector<I_FieldEx*> FieldFaces(const ArrayOfFields* fields) {
    std::vector<I_FieldEx*> faces;
    if (!fields) return faces;
    faces.reserve(fields->get_Count());
    for (I_Field* field : *fields)
        faces.push_back(field ? static_cast<I_FieldEx*>(field->QueryInterface(iid::I_FieldEx)) : nullptr);
    return faces;
}

}  // namespace

smart_ptr<Value_Compound> MakeCompoundKeyValue(smart_ptr<ArrayOfFields> fields) {
    const u32 n = fields ? fields->get_Count() : 0;
    smart_ptr<ValueParts> parts(new ValueParts(n ? n : 1));
    for (u32 i = 0; i < n; ++i) {
        I_Field* field = (*fields)[i];
        smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
        if (!value) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MakeCompoundKeyValue: a field without a value");
        parts->AddItem(value->Clone(false).get());
    }
    return smart_ptr<Value_Compound>(new Value_Compound(parts));
}

I_Index* MakeIndexObject(bool unique, smart_ptr<I_ValueCompound> key, smart_ptr<ArrayOfFields> fields,
                         smart_ptr<I_File> file, u32 id, const String& name, void* extra) {
    (void)extra;
    if (!key) return nullptr;
    const auto* value = static_cast<const I_Value*>(key->QueryInterface(iid::I_Value));
    std::vector<I_FieldEx*> faces = FieldFaces(fields.get());
    if (key->get_IsVariableLength())
        return new Index_Compound(value, std::move(faces), std::move(file), id, name, unique);
    if (unique) return new Index_Unique(value, std::move(faces), std::move(file), id, name);
    return new Index_NotUnique(value, std::move(faces), std::move(file), id, name);
}

I_Index* MakeCompoundIndex(bool unique, smart_ptr<ArrayOfFields> fields, smart_ptr<I_File> file, u32 id,
                           const String& name) {
    smart_ptr<Value_Compound> key = MakeCompoundKeyValue(fields);
    return MakeIndexObject(unique, smart_ptr<I_ValueCompound>(static_cast<I_ValueCompound*>(key.get())), fields,
                           std::move(file), id, name, nullptr);
}

}  // namespace brik
