#include "EncodingSignature/WriteEncodingSignature.h"

#include "Strings/String.h"
#include "Strings/TextEncodings.h"

namespace brik {

namespace {

struct SignatureName {
    const char* name;
    const u8* (*signature)(unsigned* length);
};

// The first match decides.
const SignatureName kNames[] = {
    {"UTF-16", Get_FileSignature_UTF_16},      {"UTF16", Get_FileSignature_UTF_16},
    {"UTF-32", Get_FileSignature_UTF_32},      {"UTF32", Get_FileSignature_UTF_32},
    {"UTF-8", Get_FileSignature_UTF_8},        {"UTF8", Get_FileSignature_UTF_8},
    {"UTF-7", Get_FileSignature_UTF_7},        {"UTF7", Get_FileSignature_UTF_7},
    {"SCSU", Get_FileSignature_UTF_SCCU},      {"BOCU-1", Get_FileSignature_UTF_BOCU_1},
    {"UTF-EBCDIC", Get_FileSignature_UTF_EBCDIC},
};

const u8* SignatureOf(const String& name, unsigned* length) {
    if (name.isEmpty()) return Get_FileSignature_UTF_16(length);
    for (const SignatureName& entry : kNames)
        if (name.caseCompare(entry.name, -1, 0) == 0) return entry.signature(length);
    return nullptr;
}

}  // namespace

u32 WriteEncodingSignature(const String& encodingName, smart_ptr<I_FileIterator> iterator) {
    unsigned length = 0;
    const u8* bytes = SignatureOf(encodingName, &length);
    if (!bytes || length == 0 || !iterator) return 0;
    iterator->Write(reinterpret_cast<const char*>(bytes), length);
    iterator->Flush();
    return length;
}

}  // namespace brik
