// A field whose type changes keeps the foreign key over it only when its link on values can take the
// new field as its key field (with a copy of the new field's value holder). Links on values do not
// offer that yet: until their owner installs it, no such link can be re-keyed and a conversion that
// would need it is refused before anything changes.
#pragma once

namespace brik {

struct I_Field;
struct I_Link;

using ValueLinkRekeyer = void (*)(I_Link* link, I_Field* oldField, I_Field* newField);

// Null brings back the default (nothing can be re-keyed).
void SetValueLinkRekeyer(ValueLinkRekeyer rekeyer);
bool get_CanRekeyValueLinks();
// xFeatureError 0xA000 "Value link key field" until installed.
void RekeyValueLink(I_Link* link, I_Field* oldField, I_Field* newField);

}  // namespace brik
