// Name checks and default names of sequences and stored procedures, and the guard that silences
// warnings around lookups that are expected to find nothing.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

struct I_Database;

// Sets the calling thread's warnings mode for the scope and restores it on every exit.
class WarningsModeSaver {
  public:
    explicit WarningsModeSaver(unsigned short mode);
    WarningsModeSaver(const WarningsModeSaver&) = delete;
    WarningsModeSaver& operator=(const WarningsModeSaver&) = delete;
    ~WarningsModeSaver();

  private:
    unsigned short mSaved;
};

// xSequenceError 0x52502 when the database has a sequence of that name.
void CheckNewSequenceName(I_Database* database, const String& name);
// In this order: increment 0 (0x52507), minimum above maximum (0x52505), start outside the range
// (0x52506); all xSequenceError.
void CheckSequenceParameters(const String& name, i64 minimum, i64 maximum, i64 increment, i64 start);
// "Sequence_" and the number; while that name is taken the number is appended again.
String MakeSequenceName(I_Database* database, i64 number);
// xStoredProcedureError 0x92502 when the database has a procedure of that name.
void CheckNewProcedureName(I_Database* database, const String& name);

}  // namespace brik
