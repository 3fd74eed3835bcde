// The timed explain steps of a statement run: one root for the query, one child step for every
// table scanned, index searched, join built or cursor filled, nested as the work was nested.
#pragma once

#include <vector>

#include "Base/Types.h"
#include "Base/smart_ptr.h"
#include "Nodes/Expressions/Base/Node.h"
#include "Strings/String.h"

namespace brik {

class Node_Explain : public Node {
  public:
    Node_Explain() = default;
    // Strings, times, counts and flags; the children are not copied (Clone copies them).
    Node_Explain(const Node_Explain& other);
    Node_Explain& operator=(const Node_Explain&) = delete;

    // A new empty step at the end of the children; the parent keeps one reference.
    smart_ptr<Node_Explain> AddChild();

    // One line for the step, then its children one indentation level deeper.
    void Dump(I_OStream& out) const override;
    // An independent copy whose children are copies of these, made through the clone registry.
    smart_ptr<I_Node> Clone() const override;

    // What the step works on ("SQL QUERY", "Table", "CompoundIndex", "CURSOR" ...).
    String mFor;
    // The name of that object.
    String mObject;
    // What was done; set by the step's owner.
    String mAction;
    // Milliseconds of the monotonic clock.
    i64 mStartTime = 0;
    // Set by the step's owner; left at 0 the step dumps a negative time.
    i64 mEndTime = 0;
    bool mUsesIndex = false;
    u32 mRowsToScan = 0;
    u32 mRows = 0;
    // In the order they were added.
    std::vector<smart_ptr<Node_Explain>> mSteps;
    bool mShowRows = false;
    bool mShowUsesIndex = false;
    bool mShowRowsToScan = false;
};

// Milliseconds of the clock the steps are timed with.
i64 ExplainNow();

// A child step of parent, started now, working on title / details. Null when parent is null:
// explain steps are optional and a routine given no parent records nothing.
smart_ptr<Node_Explain> StartStep(Node_Explain* parent, String title, String details);
smart_ptr<Node_Explain> StartStep(Node_Explain* parent);

// The root step of a statement run, "SQL QUERY" started now, when tunes are on (gTunesMode not 0);
// null otherwise.
smart_ptr<Node_Explain> StartQueryExplain();
// Ends the root of a statement run and reports it: its text appended to gTunes (mode bit 1) and
// written to the tunes log (mode bit 0). Nothing for a null root.
void FinishQueryExplain(Node_Explain* root);

// The tune report of the parsed-statement cache after looking sqlText up.
void ReportQueryPoolLookup(const String& sqlText, bool found);

}  // namespace brik
