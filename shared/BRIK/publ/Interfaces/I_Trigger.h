// A trigger (interface id 2057): what it reacts to, when, and on which object.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

class String;
struct I_Database;
struct I_Link;
struct I_Table;
struct I_View;

// Bits of a trigger's event set.
enum ETriggerEvent : u16 {
    kOnInsert = 0x0001,
    kOnDelete = 0x0002,
    kOnUpdate = 0x0004,
    kOnDB_StartUp = 0x0008,
    kOnDB_Shutdown = 0x0010,
    kOnDB_Logon = 0x0020,
    kOnDB_Logoff = 0x0040,
    kOnDDL_Alter = 0x0080,
    kOnDDL_Create = 0x0100,
    kOnDDL_Drop = 0x0200,
    kOnDDL_Grant = 0x0400,
    kOnLink = 0x0800,
    kOnUnLink = 0x1000
};

enum ETriggerTime : u16 { kTimeUnknown = 0, kBefore = 1, kAfter = 2, kInsteadOf = 3 };

// What a trigger is defined on.
enum ETriggerObjectKind : u16 {
    kTriggerOnUnknown = 0,
    kTriggerOnTable = 1,
    kTriggerOnView = 2,
    kTriggerOnDatabase = 3,
    kTriggerOnLink = 4
};

struct I_Trigger : public I_Unknown {
    virtual const String& get_Name() const = 0;
    virtual u16 get_Events() const = 0;
    virtual u16 get_ActionTime() const = 0;
    virtual bool get_ForEachRow() const = 0;
    virtual u16 get_SubjectKind() const = 0;
    // The object of the subject kind; null for the other kinds.
    virtual smart_ptr<I_Table> get_SubjectTable() const = 0;
    virtual smart_ptr<I_View> get_SubjectView() const = 0;
    virtual smart_ptr<I_Database> get_SubjectDatabase() const = 0;
    virtual smart_ptr<I_Link> get_SubjectLink() const = 0;
    // Records a field read through NEW (mode 1) or OLD (mode 2); other modes do nothing.
    virtual void AddReferencedField(u16 fieldNumber, i32 mode) {
        (void)fieldNumber;
        (void)mode;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::AddReferencedField");
    }
    // What a table asks of the triggers in its slots.
    virtual void put_IsEnabled(bool enabled) {
        (void)enabled;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_IsEnabled");
    }
    // Runs the trigger for the record (0: the statement); flag 0 after the trigger's fields were loaded.
    virtual void Fire(REC_ID r, i32 flag) {
        (void)r;
        (void)flag;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::Fire");
    }
    virtual void Prepare() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::Prepare"); }
    // What the database sets on a trigger it makes (each setter writes its property when the trigger
    // is stored) and the run-time switch of Close and dump loading (not stored).
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::get_ID"); }
    virtual void put_ForEachRow(bool rowLevel) {
        (void)rowLevel;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_ForEachRow");
    }
    virtual void put_Text(const String& text) {
        (void)text;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_Text");
    }
    virtual void put_ActionTime(u16 time) {
        (void)time;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_ActionTime");
    }
    virtual void put_Events(u16 events) {
        (void)events;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_Events");
    }
    // The target: a table, a view, the database or another object, by ETriggerObjectKind.
    virtual void put_Subject(u16 kind, I_Unknown* subject) {
        (void)kind;
        (void)subject;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_Subject");
    }
    virtual void put_IsAllowed(bool allowed) {
        (void)allowed;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::put_IsAllowed");
    }
    // ---- appended: what a clone reads back of a trigger.
    virtual String get_Text() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::get_Text"); }
    virtual bool get_IsEnabled() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_Trigger::get_IsEnabled"); }
};


}  // namespace brik
