#include "Resources/MessageTexts.h"

#include <string>

#include "Exceptions/Exceptions.h"
#include "Util_classes/StConverters.h"

namespace brik {

namespace {

const char* ActionText(ActionType action) {
    switch (action) {
        case kCreateActionType: return "kCreateActionType";
        case kDeleteActionType: return "kDeleteActionType";
        case kAlterActionType: return "kAlterActionType";
    }
    return "";
}

const char* ObjectText(ObjectType object) {
    static const char* const kTexts[] = {"kDatabaseObjectType", "kTableObjectType", "kViewObjectType",
                                         "kLinkObjectType",     "kTriggerObjectType", "kConstraintObjectType",
                                         "kSPObjectType",       "kFieldObjectType",   "kKeyValueObjectType",
                                         "kUDF_AggrObjectType"};
    const u32 n = static_cast<u32>(object);
    return n >= 1 && n <= 10 ? kTexts[n - 1] : "";
}

[[noreturn]] void ThrowAt(std::size_t position) {
    throw xExternalError(ERR_EXTERNAL_INVALID_PARAMETER, std::to_string(position));
}

// The bytes as read: a single-byte string as it is, any other as UTF-8.
std::string BytesOf(const String& text) {
    const char* bytes = text.isSingleByte() ? text.getBufferA(static_cast<const char*>(nullptr)) : text.getBufferUtf8();
    return bytes ? std::string(bytes) : std::string();
}

// One pass over the text. onRun(run, nameNext) sees every quoted run; the scan stops when
// keepGoing(inList) answers false.
template <class OnRun, class KeepGoing>
void Scan(const std::string& s, OnRun onRun, KeepGoing keepGoing) {
    if (s.empty()) ThrowAt(0);
    bool inList = false, nameNext = false;
    std::size_t pos = 0;
    while (pos < s.size() && keepGoing(inList)) {
        const char c = s[pos];
        if (c == '(') {
            inList = true;
        } else if (c == ')') {
            inList = false;
        } else if (c == ',') {
            if (!inList) nameNext = true;
        } else if (c == ':') {
            if (inList) ThrowAt(pos + 1);
        } else if (c == '\'') {
            const std::size_t end = s.find('\'', pos + 1);
            if (end == std::string::npos) ThrowAt(s.size());
            onRun(s.substr(pos + 1, end - pos - 1), nameNext);
            nameNext = false;
            pos = end;
        }
        ++pos;
    }
}

}  // namespace

String CreateMessage(ActionType action, ObjectType object, String name) {
    name.addJsonEncoding();
    String out("{ \"Action\": \"");
    out.append(ActionText(action));
    out.append("\", \"ObjectType\": \"");
    out.append(ObjectText(object));
    out.append("\", \"ObjectName\": \"");
    out.append(name);
    out.append("\" }");
    return out;
}

smart_ptr<ArrayOfClasses<String>> EnumType_GetLocales(const String& text) {
    smart_ptr<ArrayOfClasses<String>> result(new ArrayOfClasses<String>());
    result->AddItem(String("en"));
    Scan(
        BytesOf(text),
        [&result](const std::string& run, bool isName) {
            if (isName) result->AddItem(String(run.data(), static_cast<int>(run.size())));
        },
        [](bool) { return true; });
    return result;
}

smart_ptr<ArrayOfClasses<String>> EnumType_GetLocaleItems(const String& text, const String& locale) {
    smart_ptr<ArrayOfClasses<String>> result(new ArrayOfClasses<String>());
    const StFromUTF16 wanted8(locale);
    const std::string wanted =
        wanted8.c_str() ? std::string(wanted8.c_str(), static_cast<std::size_t>(wanted8.length())) : std::string();
    std::string current = "en";
    bool found = false;
    Scan(
        BytesOf(text),
        [&](const std::string& run, bool isName) {
            if (current == wanted) {
                result->AddItem(String(run.data(), static_cast<int>(run.size()), GetConverter_UTF8()));
                found = true;
            }
            if (isName) current = run;
        },
        // Right after the closing parenthesis of the wanted list the scan is over.
        [&found](bool inList) { return !found || inList; });
    return result;
}

}  // namespace brik
