// A view (interface id 2254) as the kernel's services see it: its name.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Exceptions/Exceptions.h"
#include "Strings/String.h"

namespace brik {

class String;
struct I_Table;
struct I_Trigger;

struct I_View : public I_Unknown {
    virtual const String& get_Name() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_Name"); }
    // A temporary view is never stored nor dumped.
    virtual bool get_IsTemporary() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_IsTemporary"); }
    // The table the view's rows are read from.
    virtual smart_ptr<I_Table> get_Table() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_Table"); }
    virtual u32 get_ID() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_ID"); }
    virtual void put_Name(const String& name) {
        (void)name;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::put_Name");
    }
    // The definition in its CREATE form.
    virtual String get_Text() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_Text"); }
    virtual void put_Text(const String& text) {
        (void)text;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::put_Text");
    }
    // INSTEAD OF triggers by event bit: 1 insert, 2 delete, 4 update; null for any other value.
    virtual u32 get_TriggerCount() const { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_TriggerCount"); }
    virtual smart_ptr<I_Trigger> get_Trigger(u32 event) const {
        (void)event;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::get_Trigger");
    }
    // Raises what keeps the trigger off the view.
    virtual void CheckTrigger(I_Trigger* trigger) const {
        (void)trigger;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::CheckTrigger");
    }
    virtual void AddTrigger(I_Trigger* trigger) {
        (void)trigger;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::AddTrigger");
    }
    virtual void RemoveTrigger(I_Trigger* trigger) {
        (void)trigger;
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "I_View::RemoveTrigger");
    }
};


}  // namespace brik
