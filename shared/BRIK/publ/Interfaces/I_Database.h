// A database as the foundation sees it: it makes and drops schema types and keeps the
// date/time format of its values.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
struct I_Type;
struct DTFormat;

// Type categories of CreateType.
inline constexpr u32 kTypeCategoryEnumerated = 11;

struct I_Database : public I_Unknown {
    virtual smart_ptr<I_Type> CreateType(const String& name, u32 category) = 0;
    virtual void DropType(smart_ptr<I_Type> type) = 0;
    // Owned by the database for as long as it exists.
    virtual DTFormat* get_DTFormat() = 0;
};

}  // namespace brik
