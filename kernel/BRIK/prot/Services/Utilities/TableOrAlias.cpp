#include "Services/Utilities/TableOrAlias.h"

namespace brik {

const String& TableOrAlias::get_Name() const {
    if (!mAlias.isEmpty() || !mTable) return mAlias;
    return mTable->get_Name();
}

}  // namespace brik
