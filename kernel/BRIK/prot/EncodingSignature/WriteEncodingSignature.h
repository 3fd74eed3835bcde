// The byte-order signature at the start of a text file, chosen by the text's encoding name.
#pragma once

#include "Base/smart_ptr.h"
#include "FileIterators/I_FileIterator.h"

namespace brik {

class String;

// Writes the signature of encodingName (compared without regard to case; an empty name means
// UTF-16) at the iterator's position and flushes it; answers the bytes written, 0 for a name
// without a signature. A null iterator writes nothing.
u32 WriteEncodingSignature(const String& encodingName, smart_ptr<I_FileIterator> iterator);

}  // namespace brik
