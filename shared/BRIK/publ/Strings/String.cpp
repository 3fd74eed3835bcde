#include "Strings/String.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace brik {

// A handle is one pointer: it is embedded in many records and passed by value everywhere.
static_assert(sizeof(String) == sizeof(void*));

I_StringFactory* String::sFactory = nullptr;
int String::sFactoryConsumersCount = 0;

namespace {

std::atomic<String*> gEmptyString{nullptr};

std::mutex& EmptyStringMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

I_StringFactory& String::Factory() {
    // Exceptions need String themselves, so a missing factory can only be a logic_error.
    if (!sFactory) throw std::logic_error("no string factory installed");
    return *sFactory;
}

// A moved-from handle gets a fresh empty object rather than a null dereference.
I_String& String::Obj() const {
    if (!mObject) mObject = Factory().CreateFromText(nullptr);
    return *mObject;
}

const String& String::sEmpty() {
    String* s = gEmptyString.load(std::memory_order_acquire);
    if (s) return *s;
    std::lock_guard<std::mutex> lock(EmptyStringMutex());
    s = gEmptyString.load(std::memory_order_relaxed);
    if (!s) {
        s = new String();
        gEmptyString.store(s, std::memory_order_release);
    }
    return *s;
}

void String::Cleanup() {
    std::lock_guard<std::mutex> lock(EmptyStringMutex());
    String* s = gEmptyString.exchange(nullptr, std::memory_order_acq_rel);
    delete s;  // the destructor only forgets the object when no factory is left
}

String::String() : mObject(Factory().CreateFromText(nullptr)) {}

String::String(const String& other) : mObject(other.Obj().Clone()) {}

String::String(String&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }

String::String(const char16_t* text, int length) : mObject(Factory().CreateFromUnits(text, length)) {}

String::String(const char16_t* first, const char16_t* last)
    : mObject(Factory().CreateFromRange(first, last)) {}

String::String(const char* text, int length, const char* encoding, EStringImpType)
    : mObject(Factory().CreateFromBytes(text, length, encoding)) {}

String::String(const char* text, int length, I_Converter* converter, EStringImpType)
    : mObject(Factory().CreateFromBytes(text, length, converter)) {}

String::String(int capacity, char fill, int count) : mObject(Factory().CreateFilled(capacity, fill, count)) {}

String::String(int capacity, char16_t fill, int count)
    : mObject(Factory().CreateFilled(capacity, fill, count)) {}

String::~String() {
    // Without a factory the object's code may be gone: forget it, never call into it.
    if (sFactory && mObject) delete mObject;
    mObject = nullptr;
}

String& String::operator=(const String& other) {
    if (this != &other) Obj().setTo(other.Obj());
    return *this;
}

String& String::operator=(String&& other) noexcept {
    std::swap(mObject, other.mObject);
    return *this;
}

String& String::operator=(const char16_t* text) {
    if (!mObject)
        mObject = Factory().CreateFromText(text);
    else
        mObject->setTo(text, -1);
    return *this;
}

String& String::operator=(const char* text) {
    Obj().setTo(text, -1);
    return *this;
}

String& String::setTo(const char* text, i32 length) {
    Obj().setTo(text, length);
    return *this;
}
String& String::setTo(const char16_t* text, i32 length) {
    Obj().setTo(text, length);
    return *this;
}
String& String::setTo(const String& other) {
    if (this != &other) Obj().setTo(other.Obj());
    return *this;
}

i32 String::compare(const char* text, i32 length) const { return Obj().compare(text, length); }
i32 String::compare(const char16_t* text, i32 length) const { return Obj().compare(text, length); }
i32 String::compare(const String& other) const { return Obj().compare(other.Obj()); }
i32 String::caseCompare(const char* text, i32 length, u32 options) const {
    return Obj().caseCompare(text, length, options);
}
i32 String::caseCompare(const char16_t* text, i32 length, u32 options) const {
    return Obj().caseCompare(text, length, options);
}
i32 String::caseCompare(const String& other, u32 options) const {
    return Obj().caseCompare(other.Obj(), options);
}
bool String::startsWith(const String& other) const { return Obj().startsWith(other.Obj()); }
bool String::endsWith(const String& other) const { return Obj().endsWith(other.Obj()); }

i32 String::getCapacity() const { return Obj().getCapacity(); }
i32 String::length() const { return Obj().length(); }
bool String::isEmpty() const { return mObject ? mObject->isEmpty() : true; }
const char16_t* String::c_str() const { return Obj().c_str(); }
const char16_t* String::end() const {
    const char16_t* p = c_str();
    return p ? p + length() : nullptr;
}
char16_t* String::getBuffer(i32 minUnits) { return Obj().getBuffer(minUnits); }
String& String::releaseBuffer(i32 length) {
    Obj().releaseBuffer(length);
    return *this;
}
char16_t* String::getBufferOwnership() { return Obj().getBufferOwnership(); }
const char* String::getBufferA(const char* encoding) const { return Obj().getBufferA(encoding); }
char* String::getBufferA(i32 minBytes) { return Obj().getBufferA(minBytes); }
i32 String::releaseBufferA(i32 length) { return Obj().releaseBufferA(length); }
char* String::getBufferOwnershipA() { return Obj().getBufferOwnershipA(); }

#define BRIK_STRING_FORWARD(method, Type)     \
    String& String::method(Type value) {      \
        Obj().method(value);                  \
        return *this;                         \
    }
BRIK_STRING_FORWARD(setInt, i32)
BRIK_STRING_FORWARD(setUInt, u32)
BRIK_STRING_FORWARD(setLLong, i64)
BRIK_STRING_FORWARD(setULLong, u64)
BRIK_STRING_FORWARD(setIntAsHex, i32)
BRIK_STRING_FORWARD(setLLongAsHex, i64)
BRIK_STRING_FORWARD(setDouble, double)
BRIK_STRING_FORWARD(addInt, i32)
BRIK_STRING_FORWARD(addUInt, u32)
BRIK_STRING_FORWARD(addLLong, i64)
BRIK_STRING_FORWARD(addULLong, u64)
BRIK_STRING_FORWARD(addDouble, double)
BRIK_STRING_FORWARD(append, char16_t)
BRIK_STRING_FORWARD(escape, char16_t)
#undef BRIK_STRING_FORWARD

i32 String::parseInt() const { return Obj().parseInt(); }
u32 String::parseUInt() const { return Obj().parseUInt(); }
i64 String::parseLLong() const { return Obj().parseLLong(); }
u64 String::parseULLong() const { return Obj().parseULLong(); }
double String::parseDouble() const { return Obj().parseDouble(); }

String& String::append(const char* text, i32 length) {
    Obj().append(text, length);
    return *this;
}
String& String::append(const char16_t* text, i32 length) {
    Obj().append(text, length);
    return *this;
}
String& String::append(const String& other) {
    if (this == &other) {
        // Appending to itself: the source would change under the object's feet.
        String copy(other);
        Obj().append(copy.Obj());
    } else {
        Obj().append(other.Obj());
    }
    return *this;
}

String String::mid(i32 start, i32 count) const { return String(Obj().mid(start, count), AdoptTag{}); }
String String::left(i32 count) const { return String(Obj().left(count), AdoptTag{}); }
String String::right(i32 count) const { return String(Obj().right(count), AdoptTag{}); }

String& String::insert(i32 position, const String& other) {
    if (this == &other) {
        String copy(other);
        Obj().insert(position, copy.Obj());
    } else {
        Obj().insert(position, other.Obj());
    }
    return *this;
}
String& String::remove(i32 start, i32 count) {
    Obj().remove(start, count);
    return *this;
}
String& String::clear() {
    Obj().clear();
    return *this;
}
String& String::reverse() {
    Obj().reverse();
    return *this;
}
bool String::truncate(i32 length) { return Obj().truncate(length); }
String& String::trim() {
    Obj().trim();
    return *this;
}
String& String::replace(i32 start, i32 count, const String& other) {
    if (this == &other) {
        String copy(other);
        Obj().replace(start, count, copy.Obj());
    } else {
        Obj().replace(start, count, other.Obj());
    }
    return *this;
}
String& String::toUpper() {
    Obj().toUpper();
    return *this;
}
String& String::toLower() {
    Obj().toLower();
    return *this;
}

i32 String::find(const char16_t* text, i32 start) const { return Obj().find(text, start); }
i32 String::find(char16_t unit, i32 start) const { return Obj().find(unit, start); }
i32 String::reverseFind(char16_t unit) const { return Obj().reverseFind(unit); }
i32 String::findOneOf(const char* set, i32 start) const { return Obj().findOneOf(set, start); }
i32 String::findOneOf(const char16_t* set, i32 start) const { return Obj().findOneOf(set, start); }
i32 String::indexOf(const String& other) const { return Obj().indexOf(other.Obj()); }
char16_t String::charAt(i32 index) const { return Obj().charAt(index); }
void String::setCharAt(i32 index, char ch) { Obj().setCharAt(index, ch); }
void String::setCharAt(i32 index, char16_t unit) { Obj().setCharAt(index, unit); }

String& String::addXmlEncoding() {
    Obj().addXmlEncoding();
    return *this;
}
String& String::removeXmlEncoding() {
    Obj().removeXmlEncoding();
    return *this;
}
String& String::addJsonEncoding() {
    Obj().addJsonEncoding();
    return *this;
}

bool String::isSingleByte() const { return Obj().isSingleByte(); }

void c2pstrcpy(const char* source, unsigned char* destination, u16 limit) {
    if (!source || !destination) return;
    const unsigned max = std::min<unsigned>(limit, 255);
    unsigned n = 0;
    while (n < max && source[n] != 0) {
        destination[n + 1] = static_cast<unsigned char>(source[n]);
        ++n;
    }
    destination[0] = static_cast<unsigned char>(n);
}

void p2cstrcpy(const unsigned char* source, char* destination, u16 limit) {
    if (!source || !destination) return;
    const unsigned n = std::min<unsigned>(source[0], limit);
    if (n) std::memcpy(destination, source + 1, n);
    destination[n] = 0;
}

namespace {
// Objects may answer unit differences up to 0xFFFF; cutting those to 16 bits could flip the sign.
i16 Sign16(i32 r) { return static_cast<i16>(r < 0 ? -1 : (r > 0 ? 1 : 0)); }
}  // namespace

i16 StringCompare(const String& a, const String& b, bool caseSensitive) {
    return Sign16(caseSensitive ? a.compare(b) : a.caseCompare(b, 0));
}

i16 StringCompare(const String& a, const char16_t* text, int length, bool caseSensitive) {
    return Sign16(caseSensitive ? a.compare(text, length) : a.caseCompare(text, length, 0));
}

}  // namespace brik
