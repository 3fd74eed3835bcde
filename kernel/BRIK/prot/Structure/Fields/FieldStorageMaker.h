// The storage maker of the field classes, apart from Field_Imp.h so that the header needs neither the
// table nor the field storage classes.
#pragma once

#include "Interfaces/I_Table.h"
#include "Structure/Fields/Field_Imp.h"
#include "Structure_Storage/FieldStorage/FldStorage.h"
#include "Interfaces/I_TableStorage.h"

namespace brik {

template <class S, class... Extra>
void Field_Imp::MakeFldStorage(u16 flags, Extra... extra) {
    if (mStorage) return;
    I_Table* table = get_Table();
    smart_ptr<I_TableStorage> ts(table ? table->get_TableStorage() : nullptr);
    mStorage = smart_ptr<FldStorage>(new S(smart_ptr<I_Field>(this), ts, flags, extra...));
}

}  // namespace brik
