// A unit of kernel work that a thread or a task manager runs.
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"

namespace brik {

class String;
// Declared only: the sets include the interfaces, so the interfaces must not include the sets.
struct I_RowSet;

struct I_Task : public I_Unknown {
    enum EState : u32 { kNotStarted = 0, kRunning = 1, kFinished = 2, kCancelled = 3 };

    virtual smart_ptr<I_RowSet> get_AffectedRecords() const = 0;
    virtual void put_AffectedRecords(smart_ptr<I_RowSet> records) = 0;
    virtual double get_Completion() const = 0;
    virtual i32 get_Error() const = 0;
    virtual void put_Error(i32 error) = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual EState get_State() const = 0;
    virtual void put_State(EState state) = 0;
    virtual void Run() = 0;
    virtual void Cancel() = 0;
};

}  // namespace brik
