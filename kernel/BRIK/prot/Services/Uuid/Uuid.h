// Time-based identifiers in the RFC 4122 text form, version 1, random node and clock sequence.
#pragma once

#include "Base/Types.h"
#include "Strings/String.h"

namespace brik {

class UUID {
  public:
    UUID() = default;

    // Makes a new identifier and keeps its text.
    void Generate();
    // A new identifier on every call.
    const String& get_String();

  private:
    String mText;
};

namespace internal {
// The generator with an explicit clock (100 ns ticks since 1970), for tests. Generation is
// serialised by one process-wide mutex and never repeats a (time, clock sequence) pair.
String GenerateUuidText(u64 magicTimeStamp);
}  // namespace internal

}  // namespace brik
