// What the page cache needs from the journal that guards a cached file's pages. The file (an
// embedded file, a volume's segment map) answers for its volume's journal; the cache knows
// nothing else of volumes.
#pragma once

#include "Base/I_Unknown.h"

namespace brik {

struct I_PageJournal : public I_Unknown {
    // The page at offset is about to change for the first time since it was last written: the
    // journal keeps the page as it stands on disk. One that already holds it, or a page with
    // nothing stored under it, is ignored.
    virtual void HandOverOldImage(u64 offset) = 0;
    // Every image handed over so far reaches the disk before this returns.
    virtual void MakeJournalDurable() = 0;
    // The storage's page-write lock. The cache holds it across a page's write-back, from taking
    // the page's changes to writing them, and (flush = true) across a flush of the file, as the
    // storage's own flush does: a flush never ends while a write-back it could not see, because
    // the page was already clean, is still on its way to the disk. Answers what
    // UnlockPageWrites needs.
    virtual bool LockPageWrites(bool flush) = 0;
    virtual void UnlockPageWrites(bool flush, bool taken) = 0;
};

}  // namespace brik
