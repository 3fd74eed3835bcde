// The system localizables: settings that belong to no database, one shared by the process and one
// exclusive per thread (lent from a pool).
#pragma once

#include "Base/I_Unknown.h"
#include "Base/smart_ptr.h"
#include "Services/Localizable/Localizable_Imp.h"
#include "Util_classes/ObjectPool.h"

namespace brik {

class Localizable_Sys_Imp : public Localizable_Imp {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Localizable_Sys_Imp)
    BRIK_INTERFACE(I_Localizable, iid::I_Localizable)
    BRIK_INTERFACE_TABLE_END()

  public:
    bool get_NeedSwap() const override { return false; }

  protected:
    // Own ICU default locale and collator, a children list, the I/O converter of the system
    // encoding (gDefaultSysEncoding), no storage converter.
    explicit Localizable_Sys_Imp(bool shared);
};

class Localizable_Sys_Shared final : public Localizable_Sys_Imp {
  public:
    Localizable_Sys_Shared() : Localizable_Sys_Imp(true) {}
};

class Localizable_Sys_Exclusive final : public Localizable_Sys_Imp {
  public:
    Localizable_Sys_Exclusive() : Localizable_Sys_Imp(false) {}
};

// The process's shared system localizable, made on the first request and kept until exit.
smart_ptr<I_Localizable> GetLocalizableSys_Shared_Imp();
// The calling thread's exclusive one: the same object on every request until the thread gives it
// back (its last ZeloraThreadShutDown, or its end).
smart_ptr<I_Localizable> GetLocalizableSys_Exclusive_Imp();
// The pool of exclusive objects (for tests and diagnostics).
ObjectPool<I_Localizable>& GetSysLocalizablePool();

}  // namespace brik
