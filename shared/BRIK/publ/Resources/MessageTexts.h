// The one-line JSON text that announces a schema change, and the reading of a localized
// enumeration's text form ('red','green'), 'de':('rot','grün'). Stateless; safe from any thread.
#pragma once

#include "Arrays/Array.h"
#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

enum ActionType : u32 { kCreateActionType = 1, kDeleteActionType = 2, kAlterActionType = 3 };

enum ObjectType : u32 {
    kDatabaseObjectType = 1,
    kTableObjectType = 2,
    kViewObjectType = 3,
    kLinkObjectType = 4,
    kTriggerObjectType = 5,
    kConstraintObjectType = 6,
    kSPObjectType = 7,
    kFieldObjectType = 8,
    kKeyValueObjectType = 9,
    kUDF_AggrObjectType = 10
};

// { "Action": "...", "ObjectType": "...", "ObjectName": "<name, JSON-escaped>" }
String CreateMessage(ActionType action, ObjectType object, String name);

// "en", then every locale the text names, in order. Raises xExternalError 0x54501 (the byte
// position where reading stopped) for an empty text, a colon inside a list or an unclosed quote.
smart_ptr<ArrayOfClasses<String>> EnumType_GetLocales(const String& text);
// The items of locale's list (exact name); empty when the text has no such locale. Fails as above.
smart_ptr<ArrayOfClasses<String>> EnumType_GetLocaleItems(const String& text, const String& locale);

}  // namespace brik
