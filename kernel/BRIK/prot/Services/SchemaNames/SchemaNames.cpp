#include "Services/SchemaNames/SchemaNames.h"

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Database.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Services/Logs/KernelLogs.h"

namespace brik {

namespace {

constexpr u32 ERR_SEQUENCE_NAME_NOT_UNIQUE = 0x52502;
constexpr u32 ERR_SEQUENCE_BOUNDARY_ERROR = 0x52505;
constexpr u32 ERR_SEQUENCE_BAD_START_VALUE = 0x52506;
constexpr u32 ERR_SEQUENCE_BAD_INCREMENT_VALUE = 0x52507;
constexpr u32 ERR_SP_NAME_NOT_UNIQUE = 0x92502;
constexpr u32 ERR_LINK_NAME_IS_TAKEN = 0x81501;

// The look-up runs with warnings off; the caller throws after they are back on.
template <class Lookup>
bool FoundQuietly(Lookup lookup) {
    WarningsModeSaver quiet(0);
    return lookup();
}

bool HasSequence(I_Database* database, const String& name) {
    return FoundQuietly([&] { return database->get_Sequence(name) != nullptr; });
}

}  // namespace

WarningsModeSaver::WarningsModeSaver(unsigned short mode) : mSaved(gWarningsMode.get()) {
    gWarningsMode.set(mode);
}

WarningsModeSaver::~WarningsModeSaver() { gWarningsMode.set(mSaved); }

void CheckNewSequenceName(I_Database* database, const String& name) {
    if (database && HasSequence(database, name))
        throw xSequenceError(ERR_SEQUENCE_NAME_NOT_UNIQUE, name.c_str());
}

void CheckSequenceParameters(const String& name, i64 minimum, i64 maximum, i64 increment, i64 start) {
    if (increment == 0) throw xSequenceError(ERR_SEQUENCE_BAD_INCREMENT_VALUE, name.c_str(), u"0");
    if (minimum > maximum) throw xSequenceError(ERR_SEQUENCE_BOUNDARY_ERROR, name.c_str());
    if (start < minimum || start > maximum) {
        String text;
        text.addLLong(start);
        throw xSequenceError(ERR_SEQUENCE_BAD_START_VALUE, name.c_str(), text.c_str());
    }
}

String MakeSequenceName(I_Database* database, i64 number) {
    String name("Sequence_");
    name.addLLong(number);
    while (database && HasSequence(database, name)) name.addLLong(number);
    return name;
}

void CheckNewProcedureName(I_Database* database, const String& name) {
    if (database && FoundQuietly([&] { return database->get_StoredProcedure(name) != nullptr; }))
        throw xStoredProcedureError(ERR_SP_NAME_NOT_UNIQUE, name.c_str());
}

void CheckNewLinkName(I_Database* database, const String& name) {
    if (!database) return;
    if (FoundQuietly([&] { return database->get_Table(name) != nullptr || database->get_Link(name) != nullptr; }))
        throw xLinkError(ERR_LINK_NAME_IS_TAKEN, name.c_str());
}

}  // namespace brik
