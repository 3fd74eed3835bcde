// The scoped converters' forms that take a String.
#include "Strings/String.h"
#include "Util_classes/StConverters.h"

namespace brik {

StFromUTF16::StFromUTF16(const String& text, const char* encoding) : ConverterBase(encoding) {
    ConvertUsingInternalBuffer(text.c_str(), text.length());
}

StFromUTF16::StFromUTF16(const String& text, I_Converter* converter) : ConverterBase(converter) {
    ConvertUsingInternalBuffer(text.c_str(), text.length());
}

void StFromUTF16::Convert(const String& text) {
    FreeResult();
    ConvertUsingInternalBuffer(text.c_str(), text.length());
}

StU2W::StU2W(const String& text) : mText(text.c_str()), mLength(text.length()) {}

}  // namespace brik
